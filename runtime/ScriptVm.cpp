#include "runtime/ScriptVm.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <utility>

// Lua reports errors with longjmp. Every function below that may raise a Lua
// error keeps no object with a destructor alive across the raising call, and
// no C++ exception ever crosses a Lua frame: host calls catch at their edge.

namespace rt {

struct ScriptVmAccess {
    static ScriptVm& Of(lua_State* L) {
        void* ud = nullptr;
        lua_getallocf(L, &ud);
        return *static_cast<ScriptVm*>(ud);
    }
    static std::size_t& Memory(ScriptVm& vm) { return vm.m_memoryInUse; }
    static std::uint64_t& Instructions(ScriptVm& vm) { return vm.m_instructionsRun; }
    static const ScriptLimits& Limits(ScriptVm& vm) { return vm.m_limits; }
    static const ScriptVm::LibrarySource& Source(ScriptVm& vm) { return vm.m_librarySource; }
};

namespace {

constexpr int kHookEvery = 1000;  // instructions between budget checks
constexpr const char* kHostFunctionType = "vesk.HostFunction";
constexpr const char* kPreloadKey = "vesk.preload";  // registry: name -> compiled library
constexpr const char* kLoadedKey = "vesk.loaded";    // registry: name -> require result
constexpr const char* kHostTable = "host";

void* Allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    ScriptVm& vm = *static_cast<ScriptVm*>(ud);
    std::size_t& used = ScriptVmAccess::Memory(vm);
    const std::size_t oldSize = ptr != nullptr ? osize : 0;  // without a block osize is a type tag
    if (nsize == 0) {
        std::free(ptr);
        used -= oldSize;
        return nullptr;
    }
    if (nsize > oldSize && used - oldSize + nsize > ScriptVmAccess::Limits(vm).memoryBytes) {
        return nullptr;  // Lua raises a memory error in the chunk
    }
    void* block = std::realloc(ptr, nsize);
    if (block != nullptr) {
        used = used - oldSize + nsize;
    }
    return block;
}

void CountInstructions(lua_State* L, lua_Debug* /*ar*/) {
    ScriptVm& vm = ScriptVmAccess::Of(L);
    const std::uint64_t budget = ScriptVmAccess::Limits(vm).instructionsPerCall;
    std::uint64_t& run = ScriptVmAccess::Instructions(vm);
    run += kHookEvery;
    if (budget != 0 && run > budget) {
        luaL_error(L, "instruction budget of %I exceeded", static_cast<lua_Integer>(budget));
    }
}

// The message handler of every protected call: the message with a traceback.
int Traceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (message == nullptr) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
            return 1;
        }
        message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, message, 1);
    return 1;
}

using HostCall = ScriptVm::HostFunction;

// host functions and callbacks: a full userdata holding a std::function,
// callable from Lua, destroyed by its __gc.
int CallHost(lua_State* L) {
    auto* function = static_cast<HostCall*>(luaL_checkudata(L, 1, kHostFunctionType));
    size_t length = 0;
    const char* text = lua_gettop(L) >= 2 ? luaL_tolstring(L, 2, &length) : "";
    bool failed = false;
    try {
        (*function)(std::string_view(text, length));
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
        failed = true;
    } catch (...) {
        lua_pushliteral(L, "host function failed");
        failed = true;
    }
    if (failed) {
        return lua_error(L);  // outside the try: no C++ frame is skipped
    }
    return 0;
}

int CollectHost(lua_State* L) {
    auto* function = static_cast<HostCall*>(luaL_checkudata(L, 1, kHostFunctionType));
    function->~HostCall();
    return 0;
}

// Pushes a callable userdata holding make(). May raise a memory error; the
// function is made only once its memory is there, so nothing with a
// destructor lives across the raising call.
template <typename Make>
void PushHostFunction(lua_State* L, const Make& make) {
    void* memory = lua_newuserdatauv(L, sizeof(HostCall), 0);
    new (memory) HostCall(make());
    luaL_setmetatable(L, kHostFunctionType);
}

// The one-argument form of a callback without arguments.
struct IgnoreArgument {
    std::function<void()> callback;
    void operator()(std::string_view) const { callback(); }
};

// load() for text only, whatever mode the caller asks for.
int LoadTextOnly(lua_State* L) {
    if (lua_gettop(L) < 3) {
        lua_settop(L, 3);
    }
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// setmetatable without finalizers: Lua runs __gc with hooks off, so a
// finalizer that never returns would hang the process beyond any budget.
// An object is marked for finalization only when its metatable has __gc at
// this call, so a __gc added later never runs.
int SetMetatableWithoutFinalizer(lua_State* L) {
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        if (lua_rawget(L, 2) != LUA_TNIL) {
            return luaL_error(L, "finalizers (__gc) are not available to game code");
        }
        lua_pop(L, 1);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// Pushes the compiled library the embedder's source has for `name`; false
// (nothing pushed) when it has none. C++ objects live only in the inner
// block, which raises no Lua error (lua_load reports by status), so a
// longjmp never skips their destructors.
bool CompileFromSource(lua_State* L, const char* name) {
    const ScriptVm::LibrarySource& source = ScriptVmAccess::Source(ScriptVmAccess::Of(L));
    if (!source) {
        return false;
    }
    char chunkName[256];
    std::snprintf(chunkName, sizeof chunkName, "=%s", name);
    int status = LUA_OK;
    bool found = false;
    bool failed = false;
    {
        try {
            const std::optional<std::string> text = source(name);
            if (text) {
                found = true;
                status = luaL_loadbufferx(L, text->data(), text->size(), chunkName, "t");
            }
        } catch (...) {
            failed = true;
        }
    }
    if (failed) {
        luaL_error(L, "module '%s': the library source failed", name);
    }
    if (found && status != LUA_OK) {
        lua_error(L);
    }
    return found;
}

// require(name): what AddLibrary registered first, then the embedder's
// library source; no search anywhere else.
int Require(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, kLoadedKey);  // 2
    if (lua_getfield(L, 2, name) != LUA_TNIL) {
        return 1;
    }
    lua_pop(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, kPreloadKey);  // 3
    if (lua_getfield(L, 3, name) != LUA_TFUNCTION) {
        lua_pop(L, 1);
        if (!CompileFromSource(L, name)) {
            return luaL_error(L, "module '%s' not found among the registered libraries", name);
        }
    }
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushboolean(L, 1);
    }
    lua_pushvalue(L, -1);
    lua_setfield(L, 2, name);
    return 1;
}

// print(...) to host.log (dropped when the host has no log).
int Print(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    for (int i = 1; i <= n; ++i) {
        luaL_tolstring(L, i, nullptr);
        if (i > 1) {
            luaL_addchar(&buffer, '\t');
        }
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
    lua_getglobal(L, kHostTable);
    if (lua_type(L, -1) == LUA_TTABLE && lua_getfield(L, -1, "log") != LUA_TNIL) {
        lua_pushvalue(L, -3);
        lua_call(L, 1, 0);
    }
    return 0;
}

void OpenLibrary(lua_State* L, const char* name, lua_CFunction open) {
    luaL_requiref(L, name, open, 1);
    lua_pop(L, 1);
}

void RemoveField(lua_State* L, const char* table, const char* field) {
    lua_getglobal(L, table);
    lua_pushnil(L);
    lua_setfield(L, -2, field);
    lua_pop(L, 1);
}

// Builds the sandbox; runs protected.
int SetUpSandbox(lua_State* L) {
    OpenLibrary(L, LUA_GNAME, luaopen_base);
    OpenLibrary(L, LUA_COLIBNAME, luaopen_coroutine);
    OpenLibrary(L, LUA_MATHLIBNAME, luaopen_math);
    OpenLibrary(L, LUA_STRLIBNAME, luaopen_string);
    OpenLibrary(L, LUA_TABLIBNAME, luaopen_table);
    OpenLibrary(L, LUA_UTF8LIBNAME, luaopen_utf8);

    // os: time and clock only. The full library stays out of every table.
    luaopen_os(L);
    lua_createtable(L, 0, 2);
    lua_getfield(L, -2, "time");
    lua_setfield(L, -2, "time");
    lua_getfield(L, -2, "clock");
    lua_setfield(L, -2, "clock");
    lua_setglobal(L, LUA_OSLIBNAME);
    lua_pop(L, 1);

    lua_pushnil(L);
    lua_setglobal(L, "dofile");
    lua_pushnil(L);
    lua_setglobal(L, "loadfile");
    lua_getglobal(L, "load");
    lua_pushcclosure(L, LoadTextOnly, 1);
    lua_setglobal(L, "load");
    lua_getglobal(L, "setmetatable");
    lua_pushcclosure(L, SetMetatableWithoutFinalizer, 1);
    lua_setglobal(L, "setmetatable");
    RemoveField(L, LUA_STRLIBNAME, "dump");
    lua_pushcfunction(L, Require);
    lua_setglobal(L, "require");
    lua_pushcfunction(L, Print);
    lua_setglobal(L, "print");
    lua_newtable(L);
    lua_setglobal(L, kHostTable);

    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kPreloadKey);
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kLoadedKey);

    luaL_newmetatable(L, kHostFunctionType);
    lua_pushcfunction(L, CallHost);
    lua_setfield(L, -2, "__call");
    lua_pushcfunction(L, CollectHost);
    lua_setfield(L, -2, "__gc");
    lua_pushliteral(L, "host function");
    lua_setfield(L, -2, "__metatable");  // getmetatable cannot reach __gc
    lua_pop(L, 1);
    return 0;
}

}  // namespace

// Runs the body handed as a light userdata.
struct ScriptVmBodyRunner {
    static int Run(lua_State* L) {
        const auto* body = static_cast<const ScriptVm::Body*>(lua_touserdata(L, 1));
        lua_remove(L, 1);
        body->run(body->context, L);
        return 0;
    }
};

namespace {

// Pushes registry[ref]; a missing reference pushes nil.
void PushRef(lua_State* L, ScriptRef ref) {
    if (ref.IsSet()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref.index);
    } else {
        lua_pushnil(L);
    }
}

void CompileText(lua_State* L, std::string_view text, const char* chunkName) {
    if (luaL_loadbufferx(L, text.data(), text.size(), chunkName, "t") != LUA_OK) {
        lua_error(L);
    }
}

}  // namespace

ScriptVm::ScriptVm(ScriptLimits limits) : m_limits(limits) {
    lua_State* L = lua_newstate(Allocate, this);
    if (L == nullptr) {
        return;
    }
    lua_pushcfunction(L, SetUpSandbox);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
        lua_close(L);
        return;
    }
    lua_sethook(L, CountInstructions, LUA_MASKCOUNT, kHookEvery);
    m_state = L;
}

ScriptVm::~ScriptVm() {
    if (m_state != nullptr) {
        // Finalizers run here; their errors become (switched-off) warnings.
        m_instructionsRun = 0;
        lua_close(m_state);
    }
}

ScriptStatus ScriptVm::RunProtected(const Body& body) {
    if (m_state == nullptr) {
        return ScriptStatus::Failure("the script interpreter is not available (out of memory)");
    }
    lua_State* L = m_state;
    const int base = lua_gettop(L);
    // Light values only: pushing them allocates nothing outside protection.
    lua_pushcfunction(L, Traceback);
    lua_pushcfunction(L, ScriptVmBodyRunner::Run);
    lua_pushlightuserdata(L, const_cast<Body*>(&body));
    m_instructionsRun = 0;
    const int result = lua_pcall(L, 1, 0, base + 1);
    ScriptStatus status;
    if (result != LUA_OK) {
        const char* message = lua_tostring(L, -1);
        status = ScriptStatus::Failure(
            result == LUA_ERRMEM ? "not enough memory (the script memory limit was reached)"
            : message != nullptr ? message
                                 : "unknown script error");
    }
    lua_settop(L, base);
    return status;
}

ScriptStatus ScriptVm::AddLibrary(const std::string& name, std::string_view text) {
    const std::string chunkName = "=" + name;
    return Protected([&](lua_State* L) {
        lua_getfield(L, LUA_REGISTRYINDEX, kPreloadKey);
        CompileText(L, text, chunkName.c_str());
        lua_setfield(L, -2, name.c_str());
        lua_getfield(L, LUA_REGISTRYINDEX, kLoadedKey);
        lua_pushnil(L);
        lua_setfield(L, -2, name.c_str());
    });
}

ScriptStatus ScriptVm::LoadModule(const std::string& chunkName, std::string_view text,
                                  ScriptRef* module) {
    *module = {};
    const std::string name = "=" + chunkName;
    int index = -1;
    ScriptStatus status = Protected([&](lua_State* L) {
        CompileText(L, text, name.c_str());
        lua_call(L, 0, 1);
        if (!lua_istable(L, -1)) {
            luaL_error(L, "the code module returned %s, not a table", luaL_typename(L, -1));
        }
        index = luaL_ref(L, LUA_REGISTRYINDEX);
    });
    if (status.ok) {
        module->index = index;
    }
    return status;
}

ScriptStatus ScriptVm::CreateObject(ScriptRef module, const std::string& fullTypeName,
                                    ScriptRef* object) {
    *object = {};
    int index = -1;
    ScriptStatus status = Protected([&](lua_State* L) {
        PushRef(L, module);
        const char* name = fullTypeName.c_str();
        // Walk "A.B.C" one segment at a time.
        for (const char* part = name;;) {
            const char* dot = part;
            while (*dot != '\0' && *dot != '.') {
                ++dot;
            }
            if (!lua_istable(L, -1)) {
                luaL_error(L, "type '%s' not found in the code module", name);
            }
            lua_pushlstring(L, part, static_cast<size_t>(dot - part));
            lua_gettable(L, -2);
            lua_remove(L, -2);
            if (*dot == '\0') {
                break;
            }
            part = dot + 1;
        }
        if (!lua_istable(L, -1)) {
            luaL_error(L, "type '%s' not found in the code module", name);
        }
        if (lua_getfield(L, -1, "new") != LUA_TFUNCTION) {
            luaL_error(L, "type '%s' has no new()", name);
        }
        lua_call(L, 0, 1);
        if (!lua_istable(L, -1) && !lua_isuserdata(L, -1)) {
            luaL_error(L, "%s.new() returned %s, not an object", name, luaL_typename(L, -1));
        }
        index = luaL_ref(L, LUA_REGISTRYINDEX);
    });
    if (status.ok) {
        object->index = index;
    }
    return status;
}

bool ScriptVm::HasMethod(ScriptRef object, const char* name) {
    bool found = false;
    const ScriptStatus status = Protected([&](lua_State* L) {
        PushRef(L, object);
        if (lua_istable(L, -1) || lua_isuserdata(L, -1)) {
            lua_getfield(L, -1, name);
            found = lua_isfunction(L, -1) || luaL_getmetafield(L, -1, "__call") != LUA_TNIL;
        }
    });
    return status.ok && found;
}

ScriptStatus ScriptVm::CallMethod(ScriptRef object, const char* name, const ScriptArg& arg) {
    return Protected([&](lua_State* L) {
        PushRef(L, object);
        if (lua_getfield(L, -1, name) == LUA_TNIL) {
            return;
        }
        lua_pushvalue(L, -2);
        int nargs = 1;
        if (const auto* number = std::get_if<double>(&arg)) {
            lua_pushnumber(L, *number);
            ++nargs;
        } else if (const auto* flag = std::get_if<bool>(&arg)) {
            lua_pushboolean(L, *flag ? 1 : 0);
            ++nargs;
        } else if (const auto* callback = std::get_if<std::function<void()>>(&arg)) {
            if (*callback) {
                PushHostFunction(L, [&] { return HostCall(IgnoreArgument{*callback}); });
            } else {
                lua_pushnil(L);
            }
            ++nargs;
        }
        lua_call(L, nargs, 0);
    });
}

void ScriptVm::Release(ScriptRef& ref) {
    if (m_state != nullptr && ref.IsSet()) {
        luaL_unref(m_state, LUA_REGISTRYINDEX, ref.index);
    }
    ref = {};
}

void ScriptVm::SetHostFunction(const std::string& name, HostFunction function) {
    // Protected: creating the userdata may meet the memory limit.
    (void)Protected([&](lua_State* L) {
        lua_getglobal(L, kHostTable);
        if (!lua_istable(L, -1)) {
            return;  // the code replaced it; it keeps what it made
        }
        PushHostFunction(L, [&] { return std::move(function); });
        lua_setfield(L, -2, name.c_str());
    });
}

}  // namespace rt
