// UniqueFd: the runtime's move-only descriptor owner, under the name the file
// helpers have always used.
#pragma once

#include "runtime/UniqueFd.h"

namespace Engine::Framework {

using UniqueFd = rt::UniqueFd;

}  // namespace Engine::Framework
