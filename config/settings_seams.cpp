/*
 * Holds the two installed interface objects in file-local pointers. The setters replace them, and
 * the getters return them, null until set.
 */
#include "config/settings_seams.h"

namespace {

settings_fonts* installed_fonts = nullptr;
settings_window* installed_window = nullptr;

}  // namespace

void set_settings_fonts(settings_fonts* fonts) { installed_fonts = fonts; }
void set_settings_window(settings_window* window) { installed_window = window; }
settings_fonts* get_settings_fonts() { return installed_fonts; }
settings_window* get_settings_window() { return installed_window; }
