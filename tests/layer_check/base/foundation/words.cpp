/*
 * Defines words() to return zero, depending only on its own header.
 */
#include "foundation/words.h"
int words() { return 0; }
