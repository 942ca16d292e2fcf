// GameArgs: the arguments the host hands to the game code
// (vesk-launcher --game-arg KEY=VALUE, repeatable; the code reads them with
// host.arg and host.args). A later KEY replaces an earlier one.
//
// Thread rule: set by the host before the first frame; read on the main thread.
#pragma once

#include <map>
#include <string>
#include <string_view>

struct GameArgs {
    static inline std::map<std::string, std::string> values;

    // Adds "KEY=VALUE" (the value may be empty and may hold '='). False, and
    // nothing added, when there is no '=' or the key is empty.
    static bool Add(std::string_view keyValue) {
        const std::size_t equals = keyValue.find('=');
        if (equals == std::string_view::npos || equals == 0) {
            return false;
        }
        values[std::string(keyValue.substr(0, equals))] = std::string(keyValue.substr(equals + 1));
        return true;
    }
};
