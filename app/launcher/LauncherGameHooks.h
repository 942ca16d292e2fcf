// The launcher's side of the game module's host hooks: closing the patch
// window, the one-time migration of legacy player records, the debug
// console, the fall-back to the shipped code (MakeShippedFallBack over the
// launcher's patch clear and resource reload), the failure that ends the
// process, and what the launch report learns about the code that runs.
// The host builds the game module as
//   GameModule(resources, MakeLauncherGameHooks())
// in ILauncherServices::CreateGameModule.
//
// Thread rule: main thread only (every hook runs inside GameModule::Init).
#pragma once

#include "app/game/GameModule.h"

GameModuleHooks MakeLauncherGameHooks();
