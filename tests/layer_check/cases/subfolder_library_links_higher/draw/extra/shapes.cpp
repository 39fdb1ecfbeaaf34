#include "draw/colours.h"
