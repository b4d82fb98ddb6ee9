#include "flow/CharacterFeaturesToPlay.h"
