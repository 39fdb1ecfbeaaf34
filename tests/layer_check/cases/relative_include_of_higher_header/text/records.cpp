/*
 * Defines records() as the base does, plus a relative include climbing to client/seams.h.
 */
#include "text/records.h"
#include "../client/seams.h"
int records() { return colours(); }
