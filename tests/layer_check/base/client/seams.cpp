#include "client/seams.h"
#include "text/records.h"
