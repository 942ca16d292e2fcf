#include "runtime/ScriptVm.h"

#include "runtime/ScriptLibraryBounds.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

// Lua reports errors with longjmp. Every function below that may raise a Lua
// error keeps no object with a destructor alive across the raising call, and
// no C++ exception ever crosses a Lua frame: host calls catch at their edge.

namespace rt {

namespace {

// Instructions between budget checks: few enough that a run of calls into
// costly library functions between two checks stays short.
constexpr int kHookEvery = 250;
// Work the instruction count does not see is charged as instructions:
// allocation growth per byte, and what the bounded library functions report.
constexpr std::size_t kBytesPerInstruction = 16;
// Once the budget is spent, growth beyond this fails: a library function
// building a large result stops, while the error and its traceback still fit.
constexpr std::size_t kGrowthWhenSpent = 4096;

}  // namespace

struct ScriptVmAccess {
    static ScriptVm& Of(lua_State* L) {
        void* ud = nullptr;
        lua_getallocf(L, &ud);
        return *static_cast<ScriptVm*>(ud);
    }
    static std::size_t& Memory(ScriptVm& vm) { return vm.m_memoryInUse; }
    static std::size_t& PeakMemory(ScriptVm& vm) { return vm.m_peakMemory; }
    static const ScriptLimits& Limits(ScriptVm& vm) { return vm.m_limits; }
    static std::shared_ptr<ScriptFunction> MakeFunction(ScriptVm& vm, int index) {
        return std::shared_ptr<ScriptFunction>(new ScriptFunction(&vm, vm.m_alive, index));
    }
    static int IndexOf(const ScriptFunction& function) { return function.m_index; }
    static const ScriptVm* VmOf(const ScriptFunction& function) { return function.m_vm; }
    static const ScriptVm::LibrarySource& Source(ScriptVm& vm) { return vm.m_librarySource; }

    // Counts `instructions` more for the running call; true, with the
    // message, when its budget is spent (and from then on until it returns).
    static bool CountAndCheck(ScriptVm& vm, std::uint64_t instructions, char* message,
                              std::size_t size) {
        vm.m_instructionsRun += instructions;
        if (!vm.m_quitSeen && vm.m_clock.quitRequested && vm.m_clock.quitRequested()) {
            vm.m_quitSeen = true;
            const std::uint64_t grace = vm.m_instructionsRun + vm.m_limits.instructionsAfterQuit;
            if (grace < vm.m_callLimit) {
                vm.m_callLimit = grace;
                vm.m_limitKind = ScriptVm::Spent::Quit;
            }
        }
        if (vm.m_spent == ScriptVm::Spent::No && vm.m_instructionsRun > vm.m_callLimit) {
            vm.m_spent = vm.m_limitKind;
        }
        return SpentMessage(vm, message, size);
    }
    // Charges allocation growth to the running call; false when the growth
    // must fail because the call's budget is spent.
    static bool ChargeGrowth(ScriptVm& vm, std::size_t bytes) {
        if (vm.m_callDepth == 0) {
            return true;  // set-up and tear-down, outside any call
        }
        vm.m_instructionsRun += bytes / kBytesPerInstruction;
        if (vm.m_spent == ScriptVm::Spent::No && vm.m_instructionsRun > vm.m_callLimit) {
            vm.m_spent = vm.m_limitKind;
        }
        return vm.m_spent == ScriptVm::Spent::No || bytes <= kGrowthWhenSpent;
    }
    static bool SpentMessage(const ScriptVm& vm, char* message, std::size_t size) {
        switch (vm.m_spent) {
            case ScriptVm::Spent::No:
                return false;
            case ScriptVm::Spent::Call:
                std::snprintf(message, size, "instruction budget of %llu exceeded",
                              static_cast<unsigned long long>(vm.m_limits.instructionsPerCall));
                return true;
            case ScriptVm::Spent::Frame:
                std::snprintf(message, size, "instruction budget of the frame (%llu) exceeded",
                              static_cast<unsigned long long>(vm.m_limits.instructionsPerFrame));
                return true;
            case ScriptVm::Spent::Quit:
                std::snprintf(message, size, "the application is quitting");
                return true;
        }
        return false;
    }
};

namespace {

constexpr const char* kHostFunctionType = "vesk.HostFunction";
constexpr const char* kHostCallType = "vesk.HostCall";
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
    if (nsize > oldSize && !ScriptVmAccess::ChargeGrowth(vm, nsize - oldSize)) {
        return nullptr;  // raised as a memory error; the catching wrappers raise the budget
    }
    void* block = std::realloc(ptr, nsize);
    if (block != nullptr) {
        used = used - oldSize + nsize;
        std::size_t& peak = ScriptVmAccess::PeakMemory(vm);
        peak = std::max(peak, used);
    }
    return block;
}

void CountInstructions(lua_State* L, lua_Debug* /*ar*/) {
    ScriptVm& vm = ScriptVmAccess::Of(L);
    char message[128];
    if (ScriptVmAccess::CountAndCheck(vm, kHookEvery, message, sizeof message)) {
        luaL_error(L, "%s", message);
    }
}

// Raises the spent budget again: a protected call, a resume or a load that
// caught it must not let the code go on.
void RaiseIfSpent(lua_State* L) {
    ScriptVm& vm = ScriptVmAccess::Of(L);
    char message[128];
    if (ScriptVmAccess::SpentMessage(vm, message, sizeof message)) {
        luaL_error(L, "%s", message);
    }
}

}  // namespace

void ChargeWork(lua_State* L, double work) {
    ScriptVm& vm = ScriptVmAccess::Of(L);
    const double capped = std::min(work, 1e18);
    char message[128];
    if (ScriptVmAccess::CountAndCheck(vm, static_cast<std::uint64_t>(std::max(capped, 0.0)),
                                      message, sizeof message)) {
        luaL_error(L, "%s", message);
    }
}

namespace {

// The continuation (and the plain return) of the catching wrappers below:
// the wrapped function's results, unless the budget was spent meanwhile.
int ReturnUnlessSpent(lua_State* L, int /*status*/, lua_KContext /*context*/) {
    RaiseIfSpent(L);
    return lua_gettop(L);
}

// pcall, xpcall, coroutine.resume, coroutine.close and load with the spent
// budget raised again. lua_callk keeps pcall and xpcall yieldable, as the
// originals are.
int CallCatching(lua_State* L) {
    RaiseIfSpent(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_callk(L, lua_gettop(L) - 1, LUA_MULTRET, 0, ReturnUnlessSpent);
    return ReturnUnlessSpent(L, LUA_OK, 0);
}

void WrapCatching(lua_State* L, const char* table, const char* name) {
    if (table != nullptr) {
        lua_getglobal(L, table);
    } else {
        lua_pushglobaltable(L);
    }
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, CallCatching, 1);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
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

using TextHostCall = ScriptVm::HostFunction;

// host functions and callbacks: a full userdata holding a std::function,
// callable from Lua, destroyed by its __gc.
int CallHost(lua_State* L) {
    auto* function = static_cast<TextHostCall*>(luaL_checkudata(L, 1, kHostFunctionType));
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
    auto* function = static_cast<TextHostCall*>(luaL_checkudata(L, 1, kHostFunctionType));
    function->~TextHostCall();
    return 0;
}

// Pushes a callable userdata holding make(). May raise a memory error; the
// function is made only once its memory is there, so nothing with a
// destructor lives across the raising call.
template <typename Make>
void PushHostFunction(lua_State* L, const Make& make) {
    void* memory = lua_newuserdatauv(L, sizeof(TextHostCall), 0);
    new (memory) TextHostCall(make());
    luaL_setmetatable(L, kHostFunctionType);
}

// --- host calls with values ---
//
// A Lua function argument is referenced before any C++ object exists (luaL_ref
// may raise) and stands in the stack as a light userdata carrying its
// reference; game code cannot make light userdata, so nothing else looks alike.

void* RefToPointer(int ref) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(ref) + 1);
}
int PointerToRef(const void* pointer) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(pointer) - 1);
}

// Converts without raising: only calls that never raise on these types.
bool TableToJson(lua_State* L, int index, int depth, nlohmann::json& out, std::string& error,
                 std::size_t& entries);

bool ToJsonValue(lua_State* L, int index, int depth, nlohmann::json& out, std::string& error,
                 std::size_t& entries) {
    switch (lua_type(L, index)) {
        case LUA_TNIL:
            out = nullptr;
            return true;
        case LUA_TBOOLEAN:
            out = lua_toboolean(L, index) != 0;
            return true;
        case LUA_TNUMBER:
            if (lua_isinteger(L, index)) {
                out = static_cast<std::int64_t>(lua_tointeger(L, index));
            } else {
                out = static_cast<double>(lua_tonumber(L, index));
            }
            return true;
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);  // a string: no conversion
            out = std::string(text, length);
            return true;
        }
        case LUA_TTABLE:
            return TableToJson(L, index, depth + 1, out, error, entries);
        default:
            error = std::string("a ") + lua_typename(L, lua_type(L, index)) +
                    " cannot travel inside a table";
            return false;
    }
}

bool TableToJson(lua_State* L, int index, int depth, nlohmann::json& out, std::string& error,
                 std::size_t& entries) {
    if (depth > ScriptVm::kMaxTableDepth) {
        error = "tables nested deeper than " + std::to_string(ScriptVm::kMaxTableDepth);
        return false;
    }
    if (!lua_checkstack(L, 4)) {
        error = "stack overflow while reading a table";
        return false;
    }
    index = lua_absindex(L, index);
    const lua_Unsigned length = lua_rawlen(L, index);
    lua_Unsigned keys = 0;
    bool sequence = true;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        ++keys;
        // The copy lives outside the script heap: bound it by count too.
        if (++entries > ScriptVm::kMaxTableEntries) {
            error = "tables with more than " + std::to_string(ScriptVm::kMaxTableEntries) +
                    " entries in all";
            lua_pop(L, 2);
            return false;
        }
        if (!lua_isinteger(L, -2) || lua_tointeger(L, -2) < 1 ||
            static_cast<lua_Unsigned>(lua_tointeger(L, -2)) > length) {
            sequence = false;
        }
        lua_pop(L, 1);
    }
    if (sequence && keys == length && length > 0) {
        out = nlohmann::json::array();
        for (lua_Unsigned i = 1; i <= length; ++i) {
            lua_rawgeti(L, index, static_cast<lua_Integer>(i));
            nlohmann::json item;
            const bool ok = ToJsonValue(L, -1, depth, item, error, entries);
            lua_pop(L, 1);
            if (!ok) {
                return false;
            }
            out.push_back(std::move(item));
        }
        return true;
    }
    out = nlohmann::json::object();
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        std::string key;
        if (lua_type(L, -2) == LUA_TSTRING) {
            size_t size = 0;
            const char* text = lua_tolstring(L, -2, &size);  // a string key: lua_next stays valid
            key.assign(text, size);
        } else if (lua_isinteger(L, -2)) {
            key = std::to_string(lua_tointeger(L, -2));
        } else {
            error = std::string("a table key must be a text or an integer, not a ") +
                    luaL_typename(L, -2);
            lua_pop(L, 2);
            return false;
        }
        nlohmann::json item;
        if (!ToJsonValue(L, -1, depth, item, error, entries)) {
            lua_pop(L, 2);
            return false;
        }
        out[key] = std::move(item);
        lua_pop(L, 1);
    }
    return true;
}

// May raise (memory): call only where no C++ object with a destructor lives
// in the frames a Lua error would skip.
void PushJson(lua_State* L, const nlohmann::json& value) {
    luaL_checkstack(L, 3, "host value too deep");
    switch (value.type()) {
        case nlohmann::json::value_t::boolean:
            lua_pushboolean(L, value.get<bool>() ? 1 : 0);
            return;
        case nlohmann::json::value_t::number_integer:
            lua_pushinteger(L, static_cast<lua_Integer>(value.get<std::int64_t>()));
            return;
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float:
            if (value.is_number_unsigned() &&
                value.get<std::uint64_t>() <= static_cast<std::uint64_t>(LUA_MAXINTEGER)) {
                lua_pushinteger(L, static_cast<lua_Integer>(value.get<std::uint64_t>()));
            } else {
                lua_pushnumber(L, static_cast<lua_Number>(value.get<double>()));
            }
            return;
        case nlohmann::json::value_t::string: {
            const std::string& text = value.get_ref<const std::string&>();
            lua_pushlstring(L, text.data(), text.size());
            return;
        }
        case nlohmann::json::value_t::array: {
            lua_createtable(L, static_cast<int>(value.size()), 0);
            lua_Integer i = 0;
            for (const nlohmann::json& item : value) {
                ++i;
                PushJson(L, item);
                lua_rawseti(L, -2, i);  // a null leaves a hole
            }
            return;
        }
        case nlohmann::json::value_t::object: {
            lua_createtable(L, 0, static_cast<int>(value.size()));
            for (auto it = value.begin(); it != value.end(); ++it) {
                lua_pushlstring(L, it.key().data(), it.key().size());
                PushJson(L, it.value());
                lua_rawset(L, -3);
            }
            return;
        }
        default:
            lua_pushnil(L);
            return;
    }
}

void PushValue(lua_State* L, const ScriptValue& value) {
    luaL_checkstack(L, 2, "too many host values");
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        lua_pushinteger(L, static_cast<lua_Integer>(*integer));
    } else if (const auto* number = std::get_if<double>(&value)) {
        lua_pushnumber(L, *number);
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        lua_pushboolean(L, *flag ? 1 : 0);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        lua_pushlstring(L, text->data(), text->size());
    } else if (const auto* json = std::get_if<nlohmann::json>(&value)) {
        PushJson(L, *json);
    } else if (const auto* function = std::get_if<std::shared_ptr<ScriptFunction>>(&value);
               function != nullptr && *function && (*function)->IsAlive() &&
               ScriptVmAccess::VmOf(**function) == &ScriptVmAccess::Of(L)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ScriptVmAccess::IndexOf(**function));
    } else {
        lua_pushnil(L);
    }
}

int PushValuesBody(lua_State* L) {
    const auto* values = static_cast<const ScriptValues*>(lua_touserdata(L, 1));
    lua_pop(L, 1);
    for (const ScriptValue& value : *values) {
        PushValue(L, value);
    }
    return static_cast<int>(values->size());
}

void CopyError(char* error, std::size_t size, std::string_view text) {
    const std::size_t n = std::min(size - 1, text.size());
    std::memcpy(error, text.data(), n);
    error[n] = '\0';
}

constexpr std::size_t kErrorSize = 512;

// Every C++ object of a host call lives in this frame and is gone before the
// caller raises. Returns the number of results, or -1 with `error` set.
int RunHostCall(lua_State* L, const ScriptVm::HostCall& call, int top, char* error) {
    try {
        ScriptVm& vm = ScriptVmAccess::Of(L);
        ScriptValues args;
        args.reserve(static_cast<std::size_t>(top - 1));
        std::string conversionError;
        std::size_t entries = 0;
        for (int i = 2; i <= top; ++i) {
            if (lua_type(L, i) == LUA_TLIGHTUSERDATA) {
                args.emplace_back(
                    ScriptVmAccess::MakeFunction(vm, PointerToRef(lua_touserdata(L, i))));
                continue;
            }
            if (lua_type(L, i) == LUA_TTABLE) {
                nlohmann::json table;
                if (conversionError.empty() &&
                    !TableToJson(L, i, 1, table, conversionError, entries)) {
                    conversionError = "argument " + std::to_string(i - 1) + ": " + conversionError;
                }
                args.emplace_back(std::move(table));
                continue;
            }
            nlohmann::json plain;
            if (!ToJsonValue(L, i, 0, plain, conversionError, entries)) {
                conversionError = "argument " + std::to_string(i - 1) + ": " + conversionError;
                args.emplace_back(std::monostate{});
            } else if (plain.is_null()) {
                args.emplace_back(std::monostate{});
            } else if (plain.is_boolean()) {
                args.emplace_back(plain.get<bool>());
            } else if (plain.is_number_integer()) {
                args.emplace_back(plain.get<std::int64_t>());
            } else if (plain.is_number()) {
                args.emplace_back(plain.get<double>());
            } else {
                args.emplace_back(plain.get<std::string>());
            }
        }
        if (!conversionError.empty()) {
            CopyError(error, kErrorSize, conversionError);
            return -1;
        }
        const ScriptValues results = call(args);
        args.clear();
        if (!lua_checkstack(L, 3)) {
            CopyError(error, kErrorSize, "stack overflow");
            return -1;
        }
        const int base = lua_gettop(L);
        lua_pushcfunction(L, PushValuesBody);
        lua_pushlightuserdata(L, const_cast<ScriptValues*>(&results));
        if (lua_pcall(L, 1, LUA_MULTRET, 0) != LUA_OK) {
            const char* message = lua_tostring(L, -1);
            CopyError(error, kErrorSize, message != nullptr ? message : "not enough memory");
            lua_settop(L, base);
            return -1;
        }
        return lua_gettop(L) - base;
    } catch (const std::exception& e) {
        CopyError(error, kErrorSize, e.what());
    } catch (...) {
        CopyError(error, kErrorSize, "host call failed");
    }
    return -1;
}

int CallHostValues(lua_State* L) {
    auto* call = static_cast<ScriptVm::HostCall*>(luaL_checkudata(L, 1, kHostCallType));
    const int top = lua_gettop(L);
    for (int i = 2; i <= top; ++i) {
        if (lua_type(L, i) == LUA_TLIGHTUSERDATA) {
            return luaL_error(L, "argument %d: a light userdata cannot reach the host", i - 1);
        }
    }
    for (int i = 2; i <= top; ++i) {
        if (lua_type(L, i) == LUA_TFUNCTION) {
            lua_pushvalue(L, i);
            const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
            lua_pushlightuserdata(L, RefToPointer(ref));
            lua_replace(L, i);
        }
    }
    char error[kErrorSize];
    const int results = RunHostCall(L, *call, top, error);
    if (results < 0) {
        return luaL_error(L, "%s", error);
    }
    return results;
}

int CollectHostValues(lua_State* L) {
    using Call = ScriptVm::HostCall;
    auto* call = static_cast<Call*>(luaL_checkudata(L, 1, kHostCallType));
    call->~Call();
    return 0;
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

// The metatable of a callable host userdata.
void NewHostMetatable(lua_State* L, const char* type, lua_CFunction call, lua_CFunction collect) {
    luaL_newmetatable(L, type);
    lua_pushcfunction(L, call);
    lua_setfield(L, -2, "__call");
    lua_pushcfunction(L, collect);
    lua_setfield(L, -2, "__gc");
    lua_pushliteral(L, "host function");
    lua_setfield(L, -2, "__metatable");  // getmetatable cannot reach __gc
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
    WrapCatching(L, nullptr, "pcall");
    WrapCatching(L, nullptr, "xpcall");
    WrapCatching(L, nullptr, "load");
    WrapCatching(L, LUA_COLIBNAME, "resume");
    WrapCatching(L, LUA_COLIBNAME, "close");
    InstallLibraryBounds(L, ScriptVmAccess::Limits(ScriptVmAccess::Of(L)).memoryBytes);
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

    NewHostMetatable(L, kHostFunctionType, CallHost, CollectHost);
    NewHostMetatable(L, kHostCallType, CallHostValues, CollectHostValues);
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
    m_alive.reset();  // ScriptFunctions destroyed from here on leave the state alone
    if (m_state != nullptr) {
        // Finalizers run here; their errors become (switched-off) warnings.
        m_instructionsRun = 0;
        lua_close(m_state);
    }
}

bool ScriptVm::BeginOutermostCall() {
    m_instructionsRun = 0;
    m_spent = Spent::No;
    m_callLimit = m_limits.instructionsPerCall != 0 ? m_limits.instructionsPerCall : UINT64_MAX;
    m_limitKind = Spent::Call;
    if (m_clock.frame && m_limits.instructionsPerFrame != 0) {
        const std::int64_t frame = m_clock.frame();
        if (frame != m_frame) {
            // A frame in which the code was given no call breaks the row.
            if (!m_frameOver || frame != m_frame + 1) {
                m_framesOverInARow = 0;
            }
            m_frame = frame;
            m_frameUsed = 0;
            m_frameOver = false;
        }
        const std::uint64_t left =
            m_limits.instructionsPerFrame - std::min(m_frameUsed, m_limits.instructionsPerFrame);
        if (left <= m_callLimit) {
            m_callLimit = left;
            m_limitKind = Spent::Frame;
        }
    }
    if (!m_quitSeen && m_clock.quitRequested && m_clock.quitRequested()) {
        m_quitSeen = true;
    }
    if (m_quitSeen && m_limits.instructionsAfterQuit < m_callLimit) {
        m_callLimit = m_limits.instructionsAfterQuit;
        m_limitKind = Spent::Quit;
    }
    if (m_callLimit == 0) {
        m_spent = m_limitKind;
        return false;
    }
    return true;
}

void ScriptVm::EndOutermostCall() {
    m_peakCall = std::max(m_peakCall, m_instructionsRun);
    if (!m_clock.frame || m_limits.instructionsPerFrame == 0) {
        return;
    }
    m_frameUsed += std::min(m_instructionsRun, m_limits.instructionsPerFrame);
    m_peakFrame = std::max(m_peakFrame, std::min(m_frameUsed, m_limits.instructionsPerFrame));
    if (m_spent != Spent::Frame || m_frameOver) {
        return;
    }
    m_frameOver = true;
    ++m_framesOverInARow;
    if (m_framesOverInARow >= std::max(1, m_limits.framesOverBudgetToStop) && !m_stopped) {
        m_stopped = true;
        m_stopReason = "the game code spent the instruction budget of the frame (" +
                       std::to_string(m_limits.instructionsPerFrame) + ") in " +
                       std::to_string(m_framesOverInARow) + " frames in a row and was stopped";
    }
}

Status ScriptVm::RunProtected(const Body& body) {
    if (m_state == nullptr) {
        return Status::Error("the script interpreter is not available (out of memory)");
    }
    if (m_stopped) {
        return Status::Error(m_stopReason);
    }
    char spentMessage[128];
    // A call made from inside a host call (a callback run by the host) shares
    // the budget of the call that is running, and a spent one stays spent.
    if (m_callDepth == 0 && !BeginOutermostCall()) {
        (void)ScriptVmAccess::SpentMessage(*this, spentMessage, sizeof spentMessage);
        EndOutermostCall();
        return Status::Error(spentMessage);
    }
    if (m_callDepth > 0 && ScriptVmAccess::SpentMessage(*this, spentMessage, sizeof spentMessage)) {
        return Status::Error(spentMessage);
    }
    lua_State* L = m_state;
    const int base = lua_gettop(L);
    // Light values only: pushing them allocates nothing outside protection.
    lua_pushcfunction(L, Traceback);
    lua_pushcfunction(L, ScriptVmBodyRunner::Run);
    lua_pushlightuserdata(L, const_cast<Body*>(&body));
    ++m_callDepth;
    const int result = lua_pcall(L, 1, 0, base + 1);
    --m_callDepth;
    Status status = Status::Ok();
    if (result != LUA_OK) {
        const char* message = lua_tostring(L, -1);
        if (result == LUA_ERRMEM &&
            ScriptVmAccess::SpentMessage(*this, spentMessage, sizeof spentMessage)) {
            status = Status::Error(spentMessage);  // growth refused as the budget ran out
        } else {
            status = Status::Error(result == LUA_ERRMEM
                                       ? "not enough memory (the script memory limit was reached)"
                                   : message != nullptr ? message
                                                        : "unknown script error");
        }
    }
    lua_settop(L, base);
    if (m_callDepth == 0) {
        EndOutermostCall();
    }
    return status;
}

Status ScriptVm::AddLibrary(const std::string& name, std::string_view text) {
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

Status ScriptVm::LoadModule(const std::string& chunkName, std::string_view text,
                            ScriptRef* module) {
    *module = {};
    const std::string name = "=" + chunkName;
    int index = -1;
    Status status = Protected([&](lua_State* L) {
        CompileText(L, text, name.c_str());
        lua_call(L, 0, 1);
        if (!lua_istable(L, -1)) {
            luaL_error(L, "the code module returned %s, not a table", luaL_typename(L, -1));
        }
        index = luaL_ref(L, LUA_REGISTRYINDEX);
    });
    if (status.ok()) {
        module->index = index;
    }
    return status;
}

Status ScriptVm::CreateObject(ScriptRef module, const std::string& fullTypeName,
                              ScriptRef* object) {
    *object = {};
    int index = -1;
    Status status = Protected([&](lua_State* L) {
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
    if (status.ok()) {
        object->index = index;
    }
    return status;
}

bool ScriptVm::HasMethod(ScriptRef object, const char* name) {
    bool found = false;
    const Status status = Protected([&](lua_State* L) {
        PushRef(L, object);
        if (lua_istable(L, -1) || lua_isuserdata(L, -1)) {
            lua_getfield(L, -1, name);
            found = lua_isfunction(L, -1) || luaL_getmetafield(L, -1, "__call") != LUA_TNIL;
        }
    });
    return status.ok() && found;
}

Status ScriptVm::CallMethod(ScriptRef object, const char* name, const ScriptArg& arg) {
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
                PushHostFunction(L, [&] { return TextHostCall(IgnoreArgument{*callback}); });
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

void ScriptVm::SetHostCall(const std::string& path, HostCall call) {
    // Split first: no std::string may live in the protected body, which a
    // memory error leaves by longjmp.
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = path.find('.', start);
        parts.push_back(path.substr(start, dot == std::string::npos ? dot : dot - start));
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    (void)Protected([&](lua_State* L) {
        lua_getglobal(L, kHostTable);
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            if (!lua_istable(L, -1)) {
                return;
            }
            if (lua_getfield(L, -1, parts[i].c_str()) == LUA_TNIL) {
                lua_pop(L, 1);
                lua_newtable(L);
                lua_pushvalue(L, -1);
                lua_setfield(L, -3, parts[i].c_str());
            }
            lua_remove(L, -2);
        }
        if (!lua_istable(L, -1)) {
            return;  // the code replaced it; it keeps what it made
        }
        void* memory = lua_newuserdatauv(L, sizeof(HostCall), 0);
        new (memory) HostCall(std::move(call));
        luaL_setmetatable(L, kHostCallType);
        lua_setfield(L, -2, parts.back().c_str());
    });
}

Status ScriptVm::CallFunction(int index, const ScriptValues& args) {
    return Protected([&](lua_State* L) {
        luaL_checkstack(L, static_cast<int>(args.size()) + 2, "too many callback arguments");
        lua_rawgeti(L, LUA_REGISTRYINDEX, index);
        for (const ScriptValue& value : args) {
            PushValue(L, value);
        }
        lua_call(L, static_cast<int>(args.size()), 0);
    });
}

ScriptFunction::~ScriptFunction() {
    if (IsAlive() && m_vm->m_state != nullptr) {
        luaL_unref(m_vm->m_state, LUA_REGISTRYINDEX, m_index);
    }
}

Status ScriptFunction::Call(const ScriptValues& args) const {
    if (!IsAlive()) {
        return Status::Error("the script interpreter of this callback is gone");
    }
    return m_vm->CallFunction(m_index, args);
}

}  // namespace rt
