#pragma once
/// The lookups the match shares with the characters live below both.
#include "match_state/scene_lookup.h"
