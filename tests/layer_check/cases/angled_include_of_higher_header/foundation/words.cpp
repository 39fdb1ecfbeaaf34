/*
 * Same words() as the base, plus an angle-bracket include of the client seams header.
 */
#include "foundation/words.h"
#include <client/seams.h>
int words() { return 0; }
