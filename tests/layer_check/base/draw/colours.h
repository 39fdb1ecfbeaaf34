/*
 * Declares colours(), which records() and the draw panel source depend on.
 */
#pragma once
int colours();
