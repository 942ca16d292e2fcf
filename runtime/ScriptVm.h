// ScriptVm: the engine's code interpreter, one Lua 5.4 state in a sandbox.
//
// What a chunk can reach: the base functions (without dofile and loadfile;
// load accepts text only), coroutine, math, string (without string.dump),
// table, utf8, os.time and os.clock, a require that finds only the libraries
// added through AddLibrary, and the "host" table of functions the embedder
// sets. setmetatable refuses a metatable with __gc: Lua runs finalizers with
// hooks off, so one that never returns could not be stopped. There is no io, no debug, no package
// (so no loadlib and no search of the file system) and no binary chunk anywhere: Lua does not
// verify bytecode, so a binary chunk could corrupt the process.
//
// Bounds on a hostile chunk: the state's allocator refuses to grow past
// ScriptLimits::memoryBytes (the chunk gets a memory error, the process is
// untouched), and each call from C++ may run at most
// ScriptLimits::instructionsPerCall virtual-machine instructions before it
// fails. With a frame source (SetClock), all calls of one frame together may
// run at most instructionsPerFrame; code that spends the frame's budget in
// framesOverBudgetToStop frames in a row is stopped: every later call fails
// at once (IsStopped). Once a call's budget is spent it stays spent until
// that call returns to C++: pcall, xpcall, coroutine.resume, coroutine.close
// and load raise it again instead of catching it. When the clock says the
// application is quitting, the running call and every later one get at most
// instructionsAfterQuit more, so a looping call ends within milliseconds.
// Library functions whose work is not counted in instructions are bounded
// (ScriptLibraryBounds.h): string.rep, table.insert/remove/move and the
// pattern functions on long subjects.
//
// Every call from C++ into Lua is protected: a failure comes back as an
// rt::Status whose message carries the Lua traceback; nothing throws
// and nothing aborts. Host functions called from Lua that throw become Lua
// errors.
//
// Host calls (SetHostCall) take and return ScriptValues: nil, integers,
// numbers, booleans, texts, tables (as JSON: a table whose keys are exactly
// 1..n is an array, any other an object with its integer keys in decimal;
// an empty table is an empty object; at most kMaxTableDepth tables deep and
// kMaxTableEntries entries in all)
// and, as arguments, Lua functions (ScriptFunction). The argument
// conversion itself never raises: a Lua error unwinds no C++ object.
//
// Thread rule: one thread at a time (the main thread in the product).
// Ownership: the VM owns the Lua state; ScriptRef values are indices into
// it, valid until released or until the VM is destroyed. Host functions and
// callbacks handed to Lua are owned by the state and destroyed with it. A
// ScriptFunction is owned by the host; it keeps its Lua function alive until
// it is destroyed, and reads as gone once the VM is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Status.h"

struct lua_State;

namespace rt {

struct ScriptLimits {
    std::size_t memoryBytes = 64u << 20;                // the state's whole heap
    std::uint64_t instructionsPerCall = 1'000'000'000;  // per call from C++; 0: no limit
    // All calls of one frame together (with a frame source); 0: no limit.
    std::uint64_t instructionsPerFrame = 200'000'000;
    // Frames in a row whose budget was spent before the code is stopped.
    int framesOverBudgetToStop = 2;
    // What a call may still run once the application is quitting.
    std::uint64_t instructionsAfterQuit = 10'000'000;
};

// What the VM asks its embedder between instructions. Both may be empty.
struct ScriptClock {
    // True once the application is asked to end (a quit request or signal).
    std::function<bool()> quitRequested;
    // The number of the running frame; empty: no frame budget.
    std::function<std::int64_t()> frame;
};

// A value held by the VM (a table the code returned, an object it created).
struct ScriptRef {
    int index = -1;  // registry reference; -1: none
    bool IsSet() const { return index >= 0; }
};

// One argument of a method call: nothing, a number, a flag or a callback
// (a Lua-callable function without arguments).
using ScriptArg = std::variant<std::monostate, double, bool, std::function<void()>>;

class ScriptVm;
class ScriptFunction;

// A value of a host call (see the header comment). REQUIRES: a ScriptFunction
// result belongs to the VM it is returned to.
using ScriptValue = std::variant<std::monostate, std::int64_t, double, bool, std::string,
                                 nlohmann::json, std::shared_ptr<ScriptFunction>>;
using ScriptValues = std::vector<ScriptValue>;

// A Lua function the host keeps (a callback handed to a host call).
class ScriptFunction {
public:
    ~ScriptFunction();
    ScriptFunction(const ScriptFunction&) = delete;
    ScriptFunction& operator=(const ScriptFunction&) = delete;

    // False once the VM that made it is destroyed.
    bool IsAlive() const { return !m_alive.expired(); }
    // Calls it protected, like every call from C++; a failure carries the
    // traceback. Fails without calling when the VM is gone.
    Status Call(const ScriptValues& args = {}) const;

private:
    friend class ScriptVm;
    friend struct ScriptVmAccess;
    ScriptFunction(ScriptVm* vm, std::weak_ptr<const int> alive, int index)
        : m_vm(vm), m_alive(std::move(alive)), m_index(index) {}

    ScriptVm* m_vm;
    std::weak_ptr<const int> m_alive;
    int m_index;
};

class ScriptVm {
public:
    // Called with the first argument converted by tostring (empty when none).
    using HostFunction = std::function<void(std::string_view)>;

    explicit ScriptVm(ScriptLimits limits = {});
    ~ScriptVm();
    ScriptVm(const ScriptVm&) = delete;
    ScriptVm& operator=(const ScriptVm&) = delete;

    // False when the state could not be set up (out of memory); every call
    // then fails.
    bool IsUsable() const { return m_state != nullptr; }

    // Registers a library text chunk for require(name). The chunk is compiled
    // now (a syntax error or a binary chunk fails here) and runs at the first
    // require; a later AddLibrary of the same name replaces it.
    Status AddLibrary(const std::string& name, std::string_view text);
    // Where require looks for a name that no AddLibrary registered: the
    // source returns the library's text (nullopt: not there). The text is
    // compiled like AddLibrary's (text only) and its result cached. The
    // embedder answers only from verified code (signed packages).
    using LibrarySource = std::function<std::optional<std::string>(std::string_view name)>;
    void SetLibrarySource(LibrarySource source) { m_librarySource = std::move(source); }
    // Compiles and runs the code module text chunk; it must return a table.
    Status LoadModule(const std::string& chunkName, std::string_view text, ScriptRef* module);
    // Looks up fullTypeName ("A.B.C") in the table `module`, calls its new()
    // and keeps the result, which must be a table or a userdata.
    Status CreateObject(ScriptRef module, const std::string& fullTypeName, ScriptRef* object);
    // Whether object[name] is a function (a failing lookup reads false).
    bool HasMethod(ScriptRef object, const char* name);
    // object:name(arg). A missing method is not an error.
    Status CallMethod(ScriptRef object, const char* name, const ScriptArg& arg = {});
    // Drops a reference; the value is collected once Lua holds it no more.
    void Release(ScriptRef& ref);

    // Sets host[name] for the code. print() goes to host.log when set.
    void SetHostFunction(const std::string& name, HostFunction function);

    // A host call: Lua's arguments in, results out. An exception it throws
    // becomes a Lua error with its message.
    using HostCall = std::function<ScriptValues(const ScriptValues& args)>;
    static constexpr int kMaxTableDepth = 32;
    // Entries of all the tables of one host call's arguments together.
    static constexpr std::size_t kMaxTableEntries = 100'000;
    // Sets host.<path> for the code; "timer.after" sets host.timer.after,
    // making host.timer when missing.
    void SetHostCall(const std::string& path, HostCall call);

    std::size_t MemoryInUse() const { return m_memoryInUse; }
    std::size_t PeakMemory() const { return m_peakMemory; }
    const ScriptLimits& Limits() const { return m_limits; }

    void SetClock(ScriptClock clock) { m_clock = std::move(clock); }
    // True once the code spent the frame budget framesOverBudgetToStop frames
    // in a row; every call then fails without running. StopReason says why.
    bool IsStopped() const { return m_stopped; }
    const std::string& StopReason() const { return m_stopReason; }
    // The most instructions the code ran in one frame (with a frame source)
    // and in one outermost call, for the documented headroom.
    std::uint64_t PeakFrameInstructions() const { return m_peakFrame; }
    std::uint64_t PeakCallInstructions() const { return m_peakCall; }

private:
    friend struct ScriptVmAccess;
    friend struct ScriptVmBodyRunner;
    friend class ScriptFunction;
    Status CallFunction(int index, const ScriptValues& args);
    // A call to run protected, without a std::function: a frame's calls
    // allocate nothing on the host side.
    struct Body {
        void* context;
        void (*run)(void* context, lua_State* L);
    };

    // Runs body(L) under lua_pcall with the traceback handler and the
    // instruction budget reset.
    template <typename F>
    Status Protected(F&& body) {
        using Callable = std::remove_reference_t<F>;
        return RunProtected(
            Body{const_cast<void*>(static_cast<const void*>(&body)),
                 [](void* context, lua_State* L) { (*static_cast<Callable*>(context))(L); }});
    }
    Status RunProtected(const Body& body);
    // The budget of an outermost call: the call's, the frame's remainder and,
    // when quitting, the grace. False when nothing is left to run.
    bool BeginOutermostCall();
    void EndOutermostCall();

    // Why the running outermost call may run no further.
    enum class Spent { No, Call, Frame, Quit };

    ScriptLimits m_limits;
    ScriptClock m_clock;
    std::size_t m_memoryInUse = 0;
    std::size_t m_peakMemory = 0;
    std::uint64_t m_instructionsRun = 0;
    std::uint64_t m_callLimit = 0;    // instructions the running outermost call may reach
    Spent m_limitKind = Spent::Call;  // what m_callLimit stands for
    Spent m_spent = Spent::No;        // sticky until the outermost call returns
    bool m_quitSeen = false;
    std::int64_t m_frame = -1;
    std::uint64_t m_frameUsed = 0;
    int m_framesOverInARow = 0;
    bool m_frameOver = false;
    bool m_stopped = false;
    std::string m_stopReason;
    std::uint64_t m_peakFrame = 0;
    std::uint64_t m_peakCall = 0;
    int m_callDepth = 0;  // protected calls in progress; only the outermost resets the budget
    lua_State* m_state = nullptr;
    // Expires when the VM is destroyed, so ScriptFunctions read as gone.
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
    LibrarySource m_librarySource;
};

}  // namespace rt
