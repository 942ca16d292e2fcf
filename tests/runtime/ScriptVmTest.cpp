// The sandboxed interpreter: what a chunk can reach, the bounds on a hostile
// one, and how failures come back (never a throw or an abort, always a
// message with the Lua traceback).
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/ScriptVm.h"
#include "tests/support/LuaChunks.h"

namespace {

using rt::ScriptRef;
using rt::ScriptVm;
using rt::Status;

bool Has(const std::string& text, const std::string& fragment) {
    return text.find(fragment) != std::string::npos;
}

// Loads the code as a module and releases it again, so what remains in the interpreter is what the
// code left in globals. A module has to return a table, which is why chunks meant to succeed end
// with "return {}". Release is called after a failed load too, with a reference that was not set.
Status RunChunk(ScriptVm& vm, const std::string& code) {
    ScriptRef module;
    Status status = vm.LoadModule("test.lua", code, &module);
    vm.Release(module);
    return status;
}

struct EscapeCase {
    const char* name;
    std::string code;           // run as a code module; must fail
    const char* errorFragment;  // in the error text
};

std::vector<EscapeCase> EscapeCases() {
    const std::string binary = vesk::test::CompileToBinaryChunk("return 1");
    // A Lua long string cannot hold every byte; hand the chunk over through load's reader.
    std::string escaped;
    // Writes each byte as a decimal escape, so byte 27 becomes \27. Every escape is followed by a
    // backslash or the closing quote, so a short one cannot swallow a digit of the next. The
    // unsigned type matters: a negative char would produce an invalid escape such as \-1.
    for (unsigned char c : binary) {
        escaped += "\\" + std::to_string(c);
    }
    // The fragment tells which way a call is refused. "global 'io'" means the whole library is
    // absent, while "field 'execute'" means that os is there without that function. A case that
    // failed for some other reason, such as a typo in its code, would not match.
    return {
        {"io.open", "io.open('/etc/passwd')", "global 'io'"},
        {"io.popen", "io.popen('id')", "global 'io'"},
        {"os.execute", "os.execute('true')", "field 'execute'"},
        {"os.remove", "os.remove('/tmp/x')", "field 'remove'"},
        {"os.getenv", "os.getenv('HOME')", "field 'getenv'"},
        {"os.exit", "os.exit(3)", "field 'exit'"},
        {"package.loadlib", "package.loadlib('libc.so.6', 'system')", "global 'package'"},
        {"require of a system library", "require('io')", "not found"},
        {"require of a C module", "require('socket.core')", "not found"},
        {"dofile", "dofile('/etc/passwd')", "global 'dofile'"},
        {"loadfile", "loadfile('/etc/passwd')", "global 'loadfile'"},
        {"load of a binary chunk", "assert(load('" + escaped + "'))", "binary chunk"},
        {"load of a binary chunk with mode b", "assert(load('" + escaped + "', 'x', 'b'))",
         "binary chunk"},
        {"load of a binary chunk through a reader",
         "local done = false\nassert(load(function() if done then return nil end done = true "
         "return '" +
             escaped + "' end))",
         "binary chunk"},
        {"string.dump then load", "assert(load(string.dump(function() return 1 end)))",
         "field 'dump'"},
        {"dump through the string metatable", "local s = ''\nassert(load(s.dump(print)))",
         "field 'dump'"},
        {"a finalizer, which would run beyond the instruction budget",
         "setmetatable({}, { __gc = function() while true do end end })", "finalizers"},
        {"debug.getinfo", "debug.getinfo(1)", "global 'debug'"},
        {"debug.sethook", "debug.sethook()", "global 'debug'"},
        {"collecting a host function by hand", "getmetatable(host).__gc()", "a nil value"},
        {"the host function's metatable", "local m = getmetatable(print_host) m.__gc(print_host)",
         "field '__gc'"},
    };
}

TEST(ScriptVmSandbox, EveryEscapeIsRefused) {
    for (const EscapeCase& c : EscapeCases()) {
        // A fresh interpreter for each case, so that nothing one case leaves behind can make the
        // next one pass or fail.
        ScriptVm vm;
        vm.SetHostFunction("log", [](std::string_view) {});
        // Globals outlive the chunk that set them, so the case run next can reach the host
        // function as print_host.
        ASSERT_TRUE(RunChunk(vm, "print_host = host.log return {}").ok());
        const Status status = RunChunk(vm, c.code);
        EXPECT_FALSE(status.ok()) << c.name;
        EXPECT_TRUE(Has(status.message(), c.errorFragment)) << c.name << ": " << status.message();
        // A refused call must not leave the interpreter broken: the same one has to load an
        // ordinary module right after.
        EXPECT_TRUE(RunChunk(vm, "return {}").ok()) << c.name << ": the interpreter stays usable";
    }
}

TEST(ScriptVmSandbox, BinaryChunksAreRefusedAsModuleAndAsLibrary) {
    const std::string binary = vesk::test::CompileToBinaryChunk("return { x = 1 }");
    ScriptVm vm;
    ScriptRef module;
    const Status asModule = vm.LoadModule("game.lua", binary, &module);
    EXPECT_FALSE(asModule.ok());
    EXPECT_TRUE(Has(asModule.message(), "binary chunk")) << asModule.message();
    // A failed load leaves the reference unset, so the caller has nothing to use by mistake.
    EXPECT_FALSE(module.IsSet());
    // A library is checked when it is added, not at its first require.
    const Status asLibrary = vm.AddLibrary("lib", binary);
    EXPECT_FALSE(asLibrary.ok());
    EXPECT_TRUE(Has(asLibrary.message(), "binary chunk")) << asLibrary.message();
}

TEST(ScriptVmSandbox, WhatTheGameMayUseWorks) {
    ScriptVm vm;
    std::vector<std::string> logged;
    vm.SetHostFunction("log", [&](std::string_view text) { logged.emplace_back(text); });
    // Each assert inside the chunk turns into a failed Status, whose message is printed below.
    // Among other things it shows that load still accepts source text, though binary chunks are
    // refused.
    const Status status = RunChunk(vm, R"(
        assert(type(os.time()) == "number" and type(os.clock()) == "number")
        assert(math.floor(2.5) == 2 and string.format("%03d", 7) == "007")
        assert(table.concat({1, 2}, ",") == "1,2" and utf8.char(72) == "H")
        local co = coroutine.wrap(function() coroutine.yield(5) end)
        assert(co() == 5)
        assert(load("return 1 + 1")() == 2)
        print("printed", 1, nil)
        host.log("direct")
        return {}
    )");
    ASSERT_TRUE(status.ok()) << status.message();
    // print ends up in the host's log function, its arguments turned to text and joined by tabs,
    // nil included; it arrives in order with direct calls.
    EXPECT_EQ(logged, (std::vector<std::string>{"printed\t1\tnil", "direct"}));
}

TEST(ScriptVmLimits, MemoryBombIsBoundedAndTheStateRecovers) {
    // An instruction limit of 0 means none, so the memory limit alone has to end these loops. 8u
    // << 20 is 8,388,608 bytes.
    ScriptVm vm({.memoryBytes = 8u << 20, .instructionsPerCall = 0});
    struct Bomb {
        const char* name;
        const char* code;
    };
    // The cases reach the limit in different ways: many small allocations, one request of 1 GiB, a
    // string that doubles until it no longer fits, and code that first runs inside require. The
    // null code marks the last one.
    const Bomb bombs[] = {
        {"growing table", "local t = {} while true do t[#t + 1] = string.rep('x', 1000) .. #t end"},
        {"one huge string", "local s = string.rep('x', 1 << 30)"},
        {"string doubling", "local s = 'x' while true do s = s .. s end"},
        {"library at require", nullptr},
    };
    for (const Bomb& bomb : bombs) {
        Status status = Status::Ok();
        if (bomb.code != nullptr) {
            status = RunChunk(vm, bomb.code);
        } else {
            // Adding succeeds although the code would never end: a library is compiled here and
            // run by the first require.
            ASSERT_TRUE(
                vm.AddLibrary("bomb", "local t = {} while true do t[#t + 1] = {} end").ok());
            status = RunChunk(vm, "require('bomb')");
        }
        EXPECT_FALSE(status.ok()) << bomb.name;
        EXPECT_TRUE(Has(status.message(), "memory")) << bomb.name << ": " << status.message();
        // Checked right after the failure, so the limit has to hold even while the bomb's garbage
        // may still be around.
        EXPECT_LE(vm.MemoryInUse(), vm.Limits().memoryBytes) << bomb.name;
        // The same interpreter goes on to the next bomb, so each failure has to give back enough
        // memory for ordinary work.
        const Status after = RunChunk(vm, "local t = {} for i = 1, 1000 do t[i] = i end return t");
        EXPECT_TRUE(after.ok()) << bomb.name << ": " << after.message();
    }
}

TEST(ScriptVmLimits, EndlessLoopRunsOutOfInstructionsPerCall) {
    ScriptVm vm({.memoryBytes = 8u << 20, .instructionsPerCall = 2'000'000});
    // A plain loop, a chain of tail calls, which does not grow the stack and so meets no other
    // limit, and a loop inside a coroutine, which runs on a Lua thread of its own.
    for (const char* loop : {"while true do end", "local function f() return f() end f()",
                             "local co = coroutine.wrap(function() while true do end end) co()"}) {
        const Status status = RunChunk(vm, loop);
        EXPECT_FALSE(status.ok()) << loop;
        EXPECT_TRUE(Has(status.message(), "instruction budget"))
            << loop << ": " << status.message();
    }
    // The budget is per call: many calls of modest work each pass.
    ScriptRef module;
    ASSERT_TRUE(vm.LoadModule("m.lua", R"(
        local M = { T = {} }
        function M.T.new() return { Work = function() for i = 1, 100000 do end end } end
        return M)",
                              &module)
                    .ok());
    ScriptRef object;
    // Calls M.T.new() and keeps what it returns; the object's Work function then serves as the
    // repeated call.
    ASSERT_TRUE(vm.CreateObject(module, "T", &object).ok());
    // 50 calls of 100,000 rounds are 5 million rounds, well over the budget of 2 million
    // instructions. They pass only because each call starts with a full budget.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(vm.CallMethod(object, "Work").ok()) << i;
    }
}

TEST(ScriptVmErrors, FailuresCarryTheLuaTraceback) {
    ScriptVm vm;
    const Status status = RunChunk(vm,
                                   "local function inner()\n  error('broken rule')\nend\n"
                                   "local function outer() inner() end\nouter()\n");
    ASSERT_FALSE(status.ok());
    // The error is raised on the second line of the chunk. The module name given to LoadModule and
    // that line number have to survive into the message.
    EXPECT_TRUE(Has(status.message(), "test.lua:2: broken rule")) << status.message();
    EXPECT_TRUE(Has(status.message(), "stack traceback:")) << status.message();
    // Lua may describe the function as an upvalue, as a local or in some other way, so its quoted
    // name is enough.
    EXPECT_TRUE(Has(status.message(), "in upvalue 'inner'") ||
                Has(status.message(), "in local 'inner'") || Has(status.message(), "'inner'"))
        << status.message();
    // Any Lua value can be thrown. One without a text form is described by its type, so the
    // message is not empty.
    const Status table = RunChunk(vm, "error({})");
    EXPECT_TRUE(Has(table.message(), "error object is a table value")) << table.message();
    // A syntax error is found before anything runs, yet it carries the module name and line as
    // well.
    const Status syntax = RunChunk(vm, "return {");
    EXPECT_FALSE(syntax.ok());
    EXPECT_TRUE(Has(syntax.message(), "test.lua:1:")) << syntax.message();
    // The chunk itself runs without error here; it is the returned value that makes the load fail.
    const Status notTable = RunChunk(vm, "return 42");
    EXPECT_TRUE(Has(notTable.message(), "returned number, not a table")) << notTable.message();
}

// A C++ exception must not pass through the interpreter's own frames. It is turned into a Lua
// error, which pcall can catch like any other and which otherwise ends the call with a failed
// Status.
TEST(ScriptVmErrors, HostFunctionThatThrowsBecomesALuaError) {
    ScriptVm vm;
    vm.SetHostFunction("explode",
                       [](std::string_view) { throw std::runtime_error("host side broke"); });
    const Status caught = RunChunk(vm, R"(
        local ok, err = pcall(host.explode)
        assert(not ok and err:find("host side broke"))
        return {})");
    EXPECT_TRUE(caught.ok()) << caught.message();
    const Status uncaught = RunChunk(vm, "host.explode()");
    EXPECT_TRUE(Has(uncaught.message(), "host side broke")) << uncaught.message();
}

TEST(ScriptVmObjects, TypesAreFoundByDottedNameAndCreatedByNew) {
    ScriptVm vm;
    ScriptRef module;
    // Entry is a usual Lua class with methods found through __index. Take stores the text of its
    // argument, so even nil leaves an entry and the list has no holes. The types next to it each
    // break one rule: new() that throws, new() that returns a number, and no new() at all.
    ASSERT_TRUE(vm.LoadModule("m.lua", R"(
        local Entry = {}
        Entry.__index = Entry
        function Entry.new() return setmetatable({ seen = {} }, Entry) end
        function Entry:Take(v) self.seen[#self.seen + 1] = tostring(v) end
        function Entry:TakeCallback(cb) cb() cb() end
        function Entry:Report() host.report(table.concat(self.seen, ",")) end
        return {
          Game = { Deep = { Entry = Entry }, Throws = { new = function() error("no object today") end },
                   Number = { new = function() return 3 end }, NoNew = {} },
        })",
                              &module)
                    .ok());
    struct Lookup {
        const char* name;
        const char* errorFragment;  // nullptr: created
    };
    // The dotted name is followed one table at a time. "Game.Deep.Entry.Too.Far" runs off the end
    // at Too, and that has to be reported as not found, not raised as an error for indexing nil.
    // The empty name is treated as not found too.
    for (const Lookup& lookup :
         {Lookup{"Game.Deep.Entry", nullptr}, Lookup{"Game.Missing", "not found"},
          Lookup{"Game.Deep.Entry.Too.Far", "not found"}, Lookup{"", "not found"},
          Lookup{"Game.Throws", "no object today"}, Lookup{"Game.Number", "not an object"},
          Lookup{"Game.NoNew", "has no new()"}}) {
        ScriptRef object;
        const Status status = vm.CreateObject(module, lookup.name, &object);
        if (lookup.errorFragment == nullptr) {
            EXPECT_TRUE(status.ok()) << lookup.name << ": " << status.message();
            EXPECT_TRUE(object.IsSet());
        } else {
            EXPECT_FALSE(status.ok()) << lookup.name;
            // The reference stays unset on every failing path, also when new() ran and returned
            // something that is not an object.
            EXPECT_FALSE(object.IsSet()) << lookup.name;
            EXPECT_TRUE(Has(status.message(), lookup.errorFragment))
                << lookup.name << ": " << status.message();
        }
        vm.Release(object);
    }

    ScriptRef object;
    ASSERT_TRUE(vm.CreateObject(module, "Game.Deep.Entry", &object).ok());
    std::string report;
    // Set after the module was loaded. That works because Report looks up host.report when it is
    // called, not when it is defined.
    vm.SetHostFunction("report", [&](std::string_view text) { report = text; });
    int callbacks = 0;
    EXPECT_TRUE(vm.CallMethod(object, "Take", 0.5).ok());
    EXPECT_TRUE(vm.CallMethod(object, "Take", true).ok());
    // An empty ScriptArg reaches the method as nil.
    EXPECT_TRUE(vm.CallMethod(object, "Take", rt::ScriptArg{}).ok());
    EXPECT_TRUE(
        vm.CallMethod(object, "TakeCallback", std::function<void()>([&] { ++callbacks; })).ok());
    // Calling a method that the object lacks counts as success, so a host can call optional
    // methods without asking first. HasMethod below is the way to tell the difference.
    EXPECT_TRUE(vm.CallMethod(object, "NotDefined", 1.0).ok()) << "a missing method is skipped";
    EXPECT_TRUE(vm.CallMethod(object, "Report").ok());
    EXPECT_EQ(report, "0.5,true,nil");
    // The Lua method calls the C++ function twice within one CallMethod.
    EXPECT_EQ(callbacks, 2);
    EXPECT_TRUE(vm.HasMethod(object, "Take"));
    EXPECT_FALSE(vm.HasMethod(object, "NotDefined"));
    vm.Release(object);
    vm.Release(module);
}

TEST(ScriptVmLibraries, RequireFindsOnlyRegisteredLibrariesAndRunsEachOnce) {
    ScriptVm vm;
    int runs = 0;
    vm.SetHostFunction("ran", [&](std::string_view) { ++runs; });
    ASSERT_TRUE(vm.AddLibrary("util.text", "host.ran() return { Upper = string.upper }").ok());
    // This library returns nothing, so require yields true for it, as in standard Lua.
    ASSERT_TRUE(vm.AddLibrary("flag", "host.ran()").ok());
    const Status status = RunChunk(vm, R"(
        local a = require("util.text")
        local b = require("util.text")
        assert(a == b and a.Upper("x") == "X")
        assert(require("flag") == true)
        return {})");
    EXPECT_TRUE(status.ok()) << status.message();
    // One run for each of the two libraries: the second require of util.text gets the table from
    // the first, which is also why a == b holds in the chunk.
    EXPECT_EQ(runs, 2);
    const Status syntax = vm.AddLibrary("broken", "return {");
    EXPECT_FALSE(syntax.ok());
    EXPECT_TRUE(Has(syntax.message(), "broken:1:")) << syntax.message();
    // A library that failed to compile is not registered, so a later require finds nothing.
    EXPECT_TRUE(Has(RunChunk(vm, "require('broken')").message(), "not found"));
}

// The embedder's library source answers what no AddLibrary registered:
// registered libraries win, each source text runs once, binary chunks and
// a throwing source are refused as Lua errors.
TEST(ScriptVmLibraries, LibrarySourceIsSearchedAfterTheRegisteredLibraries) {
    ScriptVm vm;
    std::vector<std::string> asked;
    const std::string binary = vesk::test::CompileToBinaryChunk("return 1");
    vm.SetLibrarySource([&](std::string_view name) -> std::optional<std::string> {
        // Records each question put to the source, which shows later when it was not asked.
        asked.emplace_back(name);
        if (name == "ui.panel" || name == "both") {
            return std::string("return { from = 'source' }");
        }
        if (name == "binary") {
            return binary;
        }
        if (name == "throws") {
            throw std::runtime_error("disk gone");
        }
        return std::nullopt;
    });
    ASSERT_TRUE(vm.AddLibrary("both", "return { from = 'registered' }").ok());
    const Status status = RunChunk(vm, R"(
        assert(require("both").from == "registered")
        local p = require("ui.panel")
        assert(p.from == "source" and require("ui.panel") == p)
        return {})");
    EXPECT_TRUE(status.ok()) << status.message();
    // Only one question in all: "both" was answered by the registered library, and the second
    // require of ui.panel by the result of the first.
    EXPECT_EQ(asked, std::vector<std::string>{"ui.panel"});
    // Nothing returned means not found, the same answer as without a source.
    EXPECT_TRUE(Has(RunChunk(vm, "require('absent')").message(), "not found"));
    EXPECT_TRUE(Has(RunChunk(vm, "require('binary')").message(), "binary"));
    // The exception from the callback is turned into a Lua error, and the message says where it
    // came from.
    EXPECT_TRUE(Has(RunChunk(vm, "require('throws')").message(), "the library source failed"));
}

// Lua marks an object for finalization only if its metatable has __gc at the moment setmetatable
// is called. Adding the field later has no effect on the object, so a check made in setmetatable
// is enough.
TEST(ScriptVmLifetime, AFinalizerAddedAfterSetmetatableNeverRuns) {
    // Held by pointer so that the test can close the interpreter itself, at a chosen point. One
    // object is unreachable and goes in collectgarbage(); the other stays in a global until
    // closing.
    auto vm = std::make_unique<ScriptVm>(
        rt::ScriptLimits{.memoryBytes = 8u << 20, .instructionsPerCall = 1'000'000});
    ASSERT_TRUE(RunChunk(*vm, R"(
        local mt = {}
        keep = setmetatable({}, mt)
        setmetatable({}, mt)
        mt.__gc = function() while true do end end
        collectgarbage()
        return {})")
                    .ok());
    vm.reset();  // closing must not hang in a finalizer
    SUCCEED();
}

}  // namespace

namespace {

// host.echo(...) returns its arguments; host.capture(...) keeps them.
struct HostCallFixture {
    // Passing limits is optional. The arguments come back from echo unchanged, so one Lua line
    // tests both directions of the conversion.
    explicit HostCallFixture(rt::ScriptLimits limits = {}) : vm(limits) {
        vm.SetHostCall("echo", [](const rt::ScriptValues& args) { return args; });
        // The dot in the name makes a nested table: scripts call host.deep.capture. The lambda
        // holds this, so the fixture must not be moved or copied while the interpreter lives.
        vm.SetHostCall("deep.capture", [this](const rt::ScriptValues& args) {
            captured = args;
            return rt::ScriptValues{};
        });
    }
    ScriptVm vm;
    rt::ScriptValues captured;
};

}  // namespace

TEST(ScriptVmHostCalls, ValuesTravelBothWaysWithTheirTypes) {
    HostCallFixture f;
    // Compares the message with an empty text instead of asking ok(), so a failing assert prints
    // its Lua error. The chunk checks that integer and float stay apart, that a string keeps its
    // zero byte (length 3), and that a trailing nil is accepted.
    ASSERT_EQ(RunChunk(f.vm, R"(
        local a, b, c, d, e, n = host.echo(7, 2.5, true, "a\0b", { 1, 2, { x = 1 } }, nil)
        assert(math.type(a) == "integer" and a == 7)
        assert(math.type(b) == "float" and b == 2.5)
        assert(c == true and d == "a\0b" and #d == 3)
        assert(e[1] == 1 and e[3].x == 1 and n == nil)
        host.deep.capture({ [1] = "one", [3] = "three" }, {}, { name = "x", list = { "p", "q" } })
        return {})")
                  .message(),
              "");
    ASSERT_EQ(f.captured.size(), 3u);
    EXPECT_EQ(std::get<nlohmann::json>(f.captured[0]),
              nlohmann::json({{"1", "one"}, {"3", "three"}}))
        << "a table with holes is an object keyed by decimal text";
    // An empty table could be a list or a map; it arrives as an object.
    EXPECT_EQ(std::get<nlohmann::json>(f.captured[1]), nlohmann::json::object());
    // nlohmann reads a brace list as an object only if each element is a pair that starts with a
    // string. {"p", "q"} holds plain strings, so it stands for an array, as the Lua list should.
    EXPECT_EQ(std::get<nlohmann::json>(f.captured[2]),
              nlohmann::json({{"name", "x"}, {"list", {"p", "q"}}}));
}

// The 16 MiB string is built in C++, outside the script's memory. It is copying it into an
// interpreter limited to 8 MiB that fails, and this has to surface as an error in the calling
// script, not as a crash in the host.
TEST(ScriptVmHostCalls, ResultsPastTheMemoryLimitFailInTheCallerAndTheStateRecovers) {
    HostCallFixture f(rt::ScriptLimits{8u << 20, 0});
    f.vm.SetHostCall("huge", [](const rt::ScriptValues&) {
        return rt::ScriptValues{std::string(16u << 20, 'x')};
    });
    const Status status = RunChunk(f.vm, "local s = host.huge() return {}");
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(Has(status.message(), "not enough memory")) << status.message();
    EXPECT_EQ(RunChunk(f.vm, "assert(host.echo('fine') == 'fine') return {}").message(), "");
}

TEST(ScriptVmHostCalls, ACallbackRunByAHostCallSharesTheBudgetOfTheRunningCall) {
    HostCallFixture f(rt::ScriptLimits{64u << 20, 2'000'000});
    f.vm.SetHostCall("now", [](const rt::ScriptValues& args) {
        // std::get throws if the argument is not a function, and at() throws if there is none.
        const auto& callback = std::get<std::shared_ptr<rt::ScriptFunction>>(args.at(0));
        // Enters the interpreter again while the outer chunk is still waiting for this host call
        // to return.
        const Status status = callback->Call();
        if (!status.ok()) {
            // Call reports a failure as a Status, so it has to be thrown on for the outer chunk to
            // see it. Dropped here, the error would be lost and the outer call would go on.
            throw std::runtime_error(status.message());
        }
        return rt::ScriptValues{};
    });
    // Each loop alone fits the budget; both in one call from C++ do not.
    const std::string spin = "local n = 0 for i = 1, 800000 do n = n + i end ";
    // A round takes about two instructions, so one loop costs some 1.6 million of the 2 million;
    // two would need 3.2 million. The empty callback shows that calling back is fine in itself.
    EXPECT_EQ(RunChunk(f.vm, spin + "host.now(function() end) return {}").message(), "");
    const Status status = RunChunk(f.vm, spin + "host.now(function() " + spin + " end) return {}");
    EXPECT_TRUE(Has(status.message(), "instruction budget of 2000000 exceeded"))
        << status.message();
}

namespace {

// The looping call fails with the budget's message however the code tries
// to catch it, and the state is usable again for the next call.
void ExpectUncatchable(ScriptVm& vm, const std::string& fragment) {
    // Each entry puts the endless loop inside something that normally swallows a Lua error, and
    // most repeat this in an outer loop. If the limit's error could be caught, such a chunk would
    // go on for ever, so a regression here shows as a hanging test. The __tostring entry is
    // different: it loops while its error is being turned into a message.
    const struct {
        const char* name;
        const char* code;
    } catchers[] = {
        {"pcall in a loop", "while true do pcall(function() while true do end end) end"},
        {"xpcall with a handler",
         "while true do xpcall(function() while true do end end, function(e) return e end) end"},
        {"an error object whose __tostring loops",
         "error(setmetatable({}, {__tostring = function() while true do end end}))"},
        {"load with a looping reader", "while true do load(function() while true do end end) end"},
        {"coroutine.resume",
         "while true do coroutine.resume(coroutine.create(function() while true do end end)) end"},
        {"a wrapped coroutine under pcall",
         "while true do pcall(coroutine.wrap(function() while true do end end)) end"},
        {"coroutine.close running a looping __close",
         "while true do local co = coroutine.create(function() local x <close> = "
         "setmetatable({}, {__close = function() while true do end end}) coroutine.yield() end) "
         "coroutine.resume(co) coroutine.close(co) end"},
    };
    for (const auto& c : catchers) {
        // One interpreter runs them all in turn, so each entry also shows that the one before left
        // it usable.
        const Status status = RunChunk(vm, c.code);
        EXPECT_FALSE(status.ok()) << c.name;
        EXPECT_TRUE(Has(status.message(), fragment)) << c.name << ": " << status.message();
    }
}

}  // namespace

TEST(ScriptVmLimits, ASpentBudgetCannotBeCaught) {
    ScriptVm vm({.memoryBytes = 8u << 20, .instructionsPerCall = 2'000'000});
    // A separate interpreter and a separate reason follow in the quit test; the fragment is a
    // parameter because both limits must be equally impossible to catch.
    ExpectUncatchable(vm, "instruction budget of 2000000 exceeded");
    // What the code catches of its own still works, yields inside pcall included.
    EXPECT_EQ(RunChunk(vm, R"(
        assert(not pcall(error, "mine"))
        local co = coroutine.wrap(function() pcall(coroutine.yield, 1) return 2 end)
        assert(co() == 1 and co() == 2)
        assert(select(2, coroutine.resume(coroutine.create(function() error("x", 0) end))) == "x")
        return {})")
                  .message(),
              "");
}

TEST(ScriptVmLimits, AQuitEndsALoopingCallWithinTheGrace) {
    bool quitting = false;
    // With no limit per call, only the quit can end a loop. From then on a call may use 1,000,000
    // instructions.
    ScriptVm vm({.instructionsPerCall = 0, .instructionsAfterQuit = 1'000'000});
    // The callback reads the flag afresh each time, so a change made in the middle of a call is
    // noticed.
    vm.SetClock({.quitRequested = [&] { return quitting; }});
    vm.SetHostFunction("quitNow", [&](std::string_view) { quitting = true; });
    // The script itself triggers the quit, so the flag changes while this very call is running.
    const Status looping = RunChunk(vm, "host.quitNow() while true do end");
    EXPECT_TRUE(Has(looping.message(), "the application is quitting")) << looping.message();
    // The flag stays set, so here each call starts with the quit already requested.
    ExpectUncatchable(vm, "the application is quitting");
    // A short call (a module's Release) still runs once quitting.
    EXPECT_EQ(RunChunk(vm, "local n = 0 for i = 1, 1000 do n = n + i end return {}").message(), "");
}

TEST(ScriptVmLimits, AllCallsOfAFrameShareItsBudgetAndCodeOverItTwiceInARowIsStopped) {
    std::int64_t frame = 1;
    // No limit per call, so only the sum over a frame can stop anything here.
    ScriptVm vm({.instructionsPerCall = 0, .instructionsPerFrame = 3'000'000});
    // The frame number comes from the test; a changed number is what starts a new budget.
    vm.SetClock({.frame = [&] { return frame; }});
    // 600,000 rounds of about two instructions cost some 1.2 million. Two calls make 2.4 million
    // of the 3 million, and a third would need 3.6 million.
    const std::string spin = "local n = 0 for i = 1, 600000 do n = n + i end return {}";
    // Two calls fit one frame; a third does not.
    EXPECT_EQ(RunChunk(vm, spin).message(), "");
    EXPECT_EQ(RunChunk(vm, spin).message(), "");
    EXPECT_TRUE(Has(RunChunk(vm, spin).message(), "instruction budget of the frame (3000000)"));
    ++frame;  // a frame within its budget breaks the row
    EXPECT_EQ(RunChunk(vm, spin).message(), "");
    EXPECT_FALSE(vm.IsStopped());
    ++frame;
    // The first overrun of a new row: frame 1 was over as well, but frame 2 stayed within its
    // budget.
    EXPECT_FALSE(RunChunk(vm, "while true do end").ok());
    EXPECT_FALSE(vm.IsStopped()) << "one frame over its budget is not yet stopped";
    ++frame;
    // The second frame in a row over its budget, this time with code that tries to catch the
    // error.
    EXPECT_FALSE(RunChunk(vm, "while true do pcall(function() while true do end end) end").ok());
    EXPECT_TRUE(vm.IsStopped());
    EXPECT_TRUE(Has(vm.StopReason(), "in 2 frames in a row")) << vm.StopReason();
    ++frame;
    const Status after = RunChunk(vm, "return {}");
    // A new frame does not revive a stopped interpreter: even an empty module is refused, with the
    // stored reason as its message.
    EXPECT_EQ(after.message(), vm.StopReason()) << "a stopped state runs nothing";
    // The overrunning frames count as exactly the limit, so the peak does not go beyond the
    // budget.
    EXPECT_EQ(vm.PeakFrameInstructions(), 3'000'000u);
}

TEST(ScriptVmLimits, LibraryFunctionsThatWouldRunForEverAreBounded) {
    ScriptVm vm;
    // In these cases the time would be spent inside a single library call, where the interpreter
    // executes no instructions that could be counted, so each function needs a bound of its own.
    // The %b() case, for example, would scan to the end of the text from each of 100,000
    // positions, some 5 billion steps. The first and last cases make sure that harmless calls with
    // large numbers and ordinary work still pass.
    const struct {
        const char* name;
        const char* code;
        const char* error;  // nullptr: must succeed
    } cases[] = {
        {"an empty string repeated 1e15 times is empty",
         "assert(string.rep('', 1e15) == '' and string.rep('', 1e15, '') == '')", nullptr},
        {"a repetition larger than the heap", "string.rep('ab', 1e15)",
         "does not fit in the script memory"},
        {"a separator alone larger than the heap", "string.rep('', 1e12, ',')",
         "does not fit in the script memory"},
        {"table.move over 1e15 slots", "table.move({}, 1, 1e15, 2)", "too many elements to move"},
        {"table.insert under a lying __len",
         "table.insert(setmetatable({}, {__len = function() return 1e15 end}), 1, 'x')",
         "too many elements to move"},
        {"table.remove under a lying __len",
         "table.remove(setmetatable({}, {__len = function() return math.maxinteger end}), 1)",
         "too many elements to move"},
        {"a backtracking find on 5000 characters", "string.find(('a'):rep(5000), '.-.-.-.-b')",
         "too long for this pattern"},
        {"a backtracking match on 3000 characters", "('a'):rep(3000):match('a-a-a-b')",
         "too long for this pattern"},
        {"gsub with nested quantifiers", "string.gsub(('ab'):rep(2000), '(.-)(.-)(.-)x', '')",
         "too long for this pattern"},
        {"gmatch with a balance over a long subject",
         "for _ in string.gmatch(('('):rep(100000), '%b()') do end", "too long for this pattern"},
        {"a plain find of a long needle in a long text",
         "string.find(('a'):rep(4000000), ('a'):rep(2000000) .. 'b', 1, true)",
         "too long for this pattern"},
        {"what a game does with patterns and tables", R"(
            local text = {}
            for i = 1, 5000 do text[#text + 1] = 'line ' .. i .. ' key' .. i .. '=value' .. i end
            local joined = table.concat(text, '\n')
            local lines = 0
            for line in joined:gmatch('[^\n]+') do lines = lines + 1 end
            assert(lines == 5000)
            assert(joined:find('line 4999', 1, true) and joined:find('key4999=value4999'))
            assert(select(2, joined:gsub('value', 'v')) == 5000)
            assert(('key12=value12'):match('^(%w+)=(%w+)$') == 'key12')
            local t = {1, 2, 3}
            table.insert(t, 1, 0) table.insert(t, 4)
            assert(table.remove(t, 1) == 0 and table.remove(t) == 4)
            assert(table.concat(table.move(t, 1, 3, 2), ',') == '1,1,2,3')
            assert(#string.rep('ab', 1000, ',') == 2999))",
         nullptr},
    };
    for (const auto& c : cases) {
        // Appends a table to return, so that the cases expected to succeed count as valid modules.
        const Status status = RunChunk(vm, std::string(c.code) + "\nreturn {}");
        if (c.error == nullptr) {
            // The last case is checked by numbers in its own code; 'ab' repeated 1000 times with a
            // comma between, for instance, has 2 * 1000 + 999 = 2999 characters.
            EXPECT_TRUE(status.ok()) << c.name << ": " << status.message();
        } else {
            EXPECT_TRUE(Has(status.message(), c.error)) << c.name << ": " << status.message();
        }
    }
}

TEST(ScriptVmHostCalls, TablesOfOneCallAreBoundedInEntriesAltogether) {
    HostCallFixture f;
    const std::string limit = std::to_string(ScriptVm::kMaxTableEntries);
    // Exactly the limit is still allowed, and the size check below shows that no entry was dropped
    // on the way.
    EXPECT_EQ(RunChunk(f.vm, "local t = {} for i = 1, " + limit +
                                 " do t[i] = i end host.deep.capture(t) return {}")
                  .message(),
              "");
    EXPECT_EQ(std::get<nlohmann::json>(f.captured.at(0)).size(), ScriptVm::kMaxTableEntries);
    // Split over two arguments and nested, one entry too many is still too many.
    const Status status =
        RunChunk(f.vm, "local a, b = {}, { inner = {} } for i = 1, " + limit +
                           " / 2 do a[i] = i b.inner[i] = i end host.deep.capture(a, b) return {}");
    // Both halves together make up the limit, and the field inner in b is the one entry beyond it.
    // A count kept per argument or per table would let this through.
    EXPECT_TRUE(Has(status.message(), "tables with more than " + limit + " entries in all"))
        << status.message();
}

TEST(ScriptVmLimits, LibraryWorkTheInstructionsDoNotShowIsChargedToTheBudget) {
    // Each loop makes few instructions but costly library calls; charged by
    // what they allocate or do, each ends on the budget quickly.
    ScriptVm vm({.instructionsPerCall = 20'000'000});
    // One round of the first loop is a handful of instructions but builds 8 MB. Counted by
    // instructions alone, 20 million of them would allow millions of such rounds. The loops cover
    // building strings, joining, pattern search, sorting and scanning, and the setup before them
    // is small enough to leave most of the budget.
    for (const char* code : {
             "while true do local s = string.rep('a', 8000000) end",
             "local s = string.rep('a', 4000000) while true do local t = s .. s end",
             "local t = {} for i = 1, 100000 do t[i] = 'x' end while true do table.concat(t) end",
             "local s = string.rep('a', 2000) while true do s:find('(%w+)=') end",
             "local t = {} for i = 1, 100000 do t[i] = -i end while true do table.sort(t) end",
             "local s = string.rep('a', 8000000) while true do utf8.len(s) end",
         }) {
        // Each call starts with a full budget, so the codes can share one interpreter.
        const Status status = RunChunk(vm, code);
        // The charge shows up as the ordinary budget message, so a host does not have to tell
        // costly library work from a plain endless loop.
        EXPECT_TRUE(Has(status.message(), "instruction budget of 20000000 exceeded"))
            << code << ": " << status.message();
    }
}
