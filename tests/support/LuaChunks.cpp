/*
 * Builds Lua bytecode, keys and signatures for tests, turning failures into std::runtime_error. A
 * source passes through a throwaway Lua state that compiles and dumps it without running it;
 * signing goes to the framework's CodeSignature, and a fresh key comes from the openssl tool.
 */
#include "tests/support/LuaChunks.h"

#include <lua.hpp>

#include <stdexcept>

#include "framework/data/CodeSignature.h"
#include "tests/support/Shell.h"

namespace vesk::test {

namespace {

// lua_dump hands the chunk over in pieces, so each call appends; returning 0 tells it to go on.
int AppendChunk(lua_State*, const void* bytes, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    return 0;
}

}  // namespace

std::string CompileToBinaryChunk(std::string_view source) {
    lua_State* L = luaL_newstate();
    if (L == nullptr) {
        throw std::runtime_error("no Lua state");
    }
    std::string chunk;
    // Mode "t" accepts source text only, so input that is already binary fails here.
    const bool compiled =
        luaL_loadbufferx(L, source.data(), source.size(), "=binary", "t") == LUA_OK;
    if (compiled) {
        lua_dump(L, AppendChunk, &chunk, 0);
    }
    // Closed before the throw below, so a failed compile does not leak the state.
    lua_close(L);
    if (!compiled || chunk.empty()) {
        throw std::runtime_error("the source does not compile");
    }
    return chunk;
}

std::string DevelopmentKeyPath() {
    return VESK_SOURCE_DIR "/samples/signing/development.key";
}

std::string MakeOtherKeyPem() {
    const CommandResult result = RunCommand("openssl genpkey -algorithm ed25519");
    if (result.exitCode != 0 || result.output.find("PRIVATE KEY") == std::string::npos) {
        throw std::runtime_error("openssl genpkey failed");
    }
    return result.output;
}

std::string SignWithKey(std::string_view keyPem, std::string_view data) {
    std::string error;
    auto signature = Engine::Framework::CodeSignature::Sign(keyPem, data, &error);
    if (!signature) {
        throw std::runtime_error(error);
    }
    return *signature;
}

std::string SignCodeWithKey(std::string_view keyPem, std::string_view version,
                            std::string_view data) {
    std::string error;
    auto signature = Engine::Framework::CodeSignature::SignCode(keyPem, version, data, &error);
    if (!signature) {
        throw std::runtime_error(error);
    }
    return *signature;
}

}  // namespace vesk::test
