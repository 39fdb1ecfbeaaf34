/*
 * Defines records() by returning colours(), which it reaches through its own header.
 */
#include "text/records.h"
#include <string>
int records() { return colours(); }
