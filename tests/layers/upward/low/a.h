#pragma once
// reaches up
#include "high/b.h"
