#pragma once
// Foundation's own subfolder and a system library's header, both named like
// the client folder.
#include "client/names.h"
#include <client/version.h>
int words();
