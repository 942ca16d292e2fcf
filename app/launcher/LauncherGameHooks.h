// The launcher's side of the game module's host hooks: closing the patch
// window, the fall-back to the shipped code, the failure that ends the
// process, and what the launch report learns about the code that runs.
// The host builds the game module as
//   GameModule(resources, MakeLauncherGameHooks())
// in ILauncherServices::CreateGameModule.
//
// Thread rule: main thread only (every hook runs inside GameModule::Init).
#pragma once

#include "app/GameModule.h"

GameModuleHooks MakeLauncherGameHooks();
