// GameResources: the product side of the game module's resource seam. Each
// operation goes to the resource manager as the game module's load sequence
// asks: priority Default, kept for the whole game (PersistGame), loaded
// synchronously, and a text asset's bytes handed on (anything else reads as
// none).
//
// Thread rule: main thread only.
#pragma once

#include <memory>

#include "app/game/IGameResources.h"

std::shared_ptr<IGameResources> MakeGameResources();
