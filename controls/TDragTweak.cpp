#include "TDragTweak.h"
