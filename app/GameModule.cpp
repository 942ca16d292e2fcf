/*
 * Stores the resources and hooks it is given; Init takes a callback but ignores it.
 */
#include "app/GameModule.h"

#include <utility>

GameModule::GameModule(std::shared_ptr<IGameResources> resources, GameModuleHooks hooks)
    : m_resources(std::move(resources)), m_hooks(std::move(hooks)) {}

GameModule::~GameModule() = default;

void GameModule::Init(std::function<void()> /*onChangeFinishEvent*/) {}
