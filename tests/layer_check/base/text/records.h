/*
 * Declares records() and pulls in the draw colours header for callers.
 */
#pragma once
#include "draw/colours.h"
int records();
