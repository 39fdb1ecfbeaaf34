#include "client/seams.h"
#include "text/view.h"
#include <wx/frame.h>
