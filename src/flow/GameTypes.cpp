#include "flow/GameTypes.h"
