// The hooks of a real run: the Hooks base binds the routines that are built.
// Tests derive from DefaultHooks to replace one of them.
#pragma once

#include "driver/hooks.h"

namespace rivula::driver {

using DefaultHooks = Hooks;

}  // namespace rivula::driver
