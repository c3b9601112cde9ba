#include "players/player.h"

// The character's behaviour lives here once it moves; the flags need no code.
