#include "PatchString.h"
