#include "flow/GeneralGameData.h"
