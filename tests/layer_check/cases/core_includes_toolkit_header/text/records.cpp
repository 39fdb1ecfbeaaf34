/*
 * Defines records() as the base does, but includes the wxWidgets window header directly.
 */
#include "text/records.h"
#include <wx/window.h>
int records() { return colours(); }
