#include "players/ai.h"

// The opponent's decision rules live here once it plays; the flags need no code.
