#pragma once

#include "draw/font.h"

// The global button fonts at the application's sizes (7 and 10 points), for
// window tests that draw buttons without the application's start-up.
inline void make_button_fonts() {
    if (!global_button_small_font)
        global_button_small_font = new vask_font(7, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                                                 false, wxEmptyString, wxFONTENCODING_DEFAULT);
    if (!global_button_large_font)
        global_button_large_font = new vask_font(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                                                 false, wxEmptyString, wxFONTENCODING_DEFAULT);
}
