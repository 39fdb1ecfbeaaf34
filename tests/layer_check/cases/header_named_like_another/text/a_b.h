#pragma once
#include "client/seams.h"
