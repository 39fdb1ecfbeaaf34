/*
 * Defines colours() by forwarding to words() from the foundation folder.
 */
#include "draw/colours.h"
#include "foundation/words.h"
int colours() { return words(); }
