#include "draw/panel.h"
#include "draw/colours.h"
