/*
 * Declares records() but includes the draw panel header, which includes wxWidgets.
 */
#pragma once
#include "draw/panel.h"
int records();
