#include "text/records.h"
#include "draw/panel.h"
