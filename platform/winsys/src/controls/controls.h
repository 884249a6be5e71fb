// What the standard controls share: their parent notifications, the colours
// the parent chooses, and the state each keeps with its window.
#pragma once

#include "core/world.h"

namespace ws {

}  // namespace ws
