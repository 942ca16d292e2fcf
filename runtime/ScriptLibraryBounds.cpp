#include "runtime/ScriptLibraryBounds.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>

// Like ScriptVm.cpp: no object with a destructor lives across a call that
// may raise a Lua error.

namespace rt {

namespace {

constexpr const char* kSpecials = "^$*+?.([%-";

// The pattern's shape as far as the matcher's backtracking goes.
struct PatternShape {
    bool anchored = false;
    int backtracking = 0;  // items that may go back over the subject
    int optional = 0;      // non-final '?' items
    std::size_t widestSet = 0;
};

// Skips the class that starts at p (a single character, %x or a set);
// returns the position after it and the length of a set in *setLength.
std::size_t SkipClass(std::string_view pattern, std::size_t p, std::size_t* setLength) {
    *setLength = 0;
    if (pattern[p] == '%') {
        return std::min(p + 2, pattern.size());
    }
    if (pattern[p] != '[') {
        return p + 1;
    }
    const std::size_t start = p++;
    if (p < pattern.size() && pattern[p] == '^') {
        ++p;
    }
    // The first character of a set may be ']' itself.
    do {
        if (p >= pattern.size()) {
            break;  // malformed: Lua raises its own error
        }
        if (pattern[p] == '%') {
            ++p;
        }
        ++p;
    } while (p < pattern.size() && pattern[p] != ']');
    p = std::min(p + 1, pattern.size());
    *setLength = p - start;
    return p;
}

PatternShape ShapeOf(std::string_view pattern) {
    PatternShape shape;
    std::size_t p = 0;
    if (!pattern.empty() && pattern[0] == '^') {
        shape.anchored = true;
        p = 1;
    }
    // An item at the very end cannot make the matcher go back: once reached
    // the match succeeds. So the quantifier of the last item is held back.
    int pendingBacktrack = 0;
    int pendingOptional = 0;
    auto settle = [&] {
        shape.backtracking += pendingBacktrack;
        shape.optional += pendingOptional;
        pendingBacktrack = 0;
        pendingOptional = 0;
    };
    while (p < pattern.size()) {
        const char c = pattern[p];
        if (c == '(' || c == ')') {
            ++p;  // a capture's bounds match nothing
            continue;
        }
        settle();
        if (c == '$' && p + 1 == pattern.size()) {
            ++p;
            continue;
        }
        if (c == '%' && p + 1 < pattern.size()) {
            const char next = pattern[p + 1];
            if (next == 'b') {
                ++shape.backtracking;  // scans ahead at every start
                p = std::min(p + 4, pattern.size());
                continue;
            }
            if (next == 'f') {
                std::size_t setLength = 0;
                p = p + 2 < pattern.size() ? SkipClass(pattern, p + 2, &setLength) : pattern.size();
                shape.widestSet = std::max(shape.widestSet, setLength);
                continue;
            }
            if (next >= '0' && next <= '9') {
                ++shape.backtracking;  // compares a whole capture
                p += 2;
                continue;
            }
        }
        std::size_t setLength = 0;
        p = SkipClass(pattern, p, &setLength);
        shape.widestSet = std::max(shape.widestSet, setLength);
        if (p < pattern.size()) {
            const char q = pattern[p];
            if (q == '*' || q == '+' || q == '-') {
                pendingBacktrack = 1;
                ++p;
            } else if (q == '?') {
                pendingOptional = 1;
                ++p;
            }
        }
    }
    return shape;
}

int UpvalueOriginalCall(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// string.find/match/gmatch/gsub: refuse what could run for ever, then the original.
template <bool kMayBePlain>
int BoundedPattern(lua_State* L) {
    size_t length = 0;
    size_t patternLength = 0;
    luaL_checklstring(L, 1, &length);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    const std::string_view text(pattern, patternLength);
    const bool plain = kMayBePlain && (lua_toboolean(L, 4) != 0 ||
                                       text.find_first_of(kSpecials) == std::string_view::npos);
    const double work = plain ? (static_cast<double>(length) + 1.0) *
                                    (static_cast<double>(patternLength) + 1.0) / 64.0
                              : PatternWork(text, length);
    if (work > kMaxPatternWork) {
        const char* name = lua_tostring(L, lua_upvalueindex(2));
        return luaL_error(L,
                          "%s: a subject of %d bytes is too long for this pattern (the matcher "
                          "could run for ever; split the text first)",
                          name, static_cast<int>(std::min<size_t>(length, INT32_MAX)));
    }
    ChargeWork(L, work);
    return UpvalueOriginalCall(L);
}

int BoundedRep(lua_State* L) {
    size_t length = 0;
    size_t separatorLength = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Integer count = luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &separatorLength);
    if (count <= 0 || length + separatorLength == 0) {
        lua_pushliteral(L, "");  // the result is empty whatever the count
        return 1;
    }
    const double bytes = static_cast<double>(length + separatorLength) * static_cast<double>(count);
    const double heap = static_cast<double>(lua_tointeger(L, lua_upvalueindex(2)));
    if (bytes > heap) {
        return luaL_error(L, "string.rep: a result of %f bytes does not fit in the script memory",
                          static_cast<lua_Number>(bytes));
    }
    ChargeWork(L, 2.0 * static_cast<double>(count));  // the bytes are charged as they grow
    return UpvalueOriginalCall(L);
}

// Element moves cost about four instructions each.
void CheckMoved(lua_State* L, lua_Integer count, int argument) {
    if (count > kMaxMovedElements) {
        luaL_argerror(L, argument, "too many elements to move");
    }
    ChargeWork(L, 4.0 * static_cast<double>(std::max<lua_Integer>(count, 0)));
}

int BoundedSort(lua_State* L) {
    if (lua_type(L, 1) == LUA_TTABLE) {
        const auto count = static_cast<double>(lua_rawlen(L, 1));
        if (count > static_cast<double>(kMaxMovedElements)) {
            luaL_argerror(L, 1, "too many elements to sort");
        }
        ChargeWork(L, 4.0 * count * std::log2(count + 2.0));
    }
    return UpvalueOriginalCall(L);
}

// table.concat and table.unpack walk i..j (j defaults to the length): each
// element costs about four instructions.
int ChargedRange(lua_State* L) {
    const lua_Integer first = luaL_optinteger(L, lua_tointeger(L, lua_upvalueindex(2)), 1);
    const int lastArgument = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2))) + 1;
    const double last = !lua_isnoneornil(L, lastArgument)
                            ? static_cast<double>(luaL_checkinteger(L, lastArgument))
                        : lua_type(L, 1) == LUA_TTABLE ? static_cast<double>(lua_rawlen(L, 1))
                                                       : 0.0;
    ChargeWork(L, 4.0 * std::max(0.0, last - static_cast<double>(first) + 1.0));
    return UpvalueOriginalCall(L);
}

int ChargedUtf8Length(lua_State* L) {
    size_t length = 0;
    luaL_checklstring(L, 1, &length);
    ChargeWork(L, static_cast<double>(length) / 16.0);
    return UpvalueOriginalCall(L);
}

// The table argument as Lua's table functions accept it: a table, or a value
// whose metatable supplies what is needed.
void CheckTable(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TTABLE) {
        return;
    }
    if (lua_getmetatable(L, index)) {
        lua_pop(L, 1);
        return;
    }
    luaL_checktype(L, index, LUA_TTABLE);
}

int BoundedInsert(lua_State* L) {
    CheckTable(L, 1);
    const lua_Integer size = luaL_len(L, 1);  // read once: __len may change its answer
    const lua_Integer end = luaL_intop(+, size, 1);
    lua_Integer position = end;
    switch (lua_gettop(L)) {
        case 2:
            break;
        case 3: {
            position = luaL_checkinteger(L, 2);
            luaL_argcheck(L,
                          static_cast<lua_Unsigned>(position) - 1u < static_cast<lua_Unsigned>(end),
                          2, "position out of bounds");
            CheckMoved(L, end - position, 2);
            for (lua_Integer i = end; i > position; --i) {
                lua_geti(L, 1, i - 1);
                lua_seti(L, 1, i);
            }
            break;
        }
        default:
            return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    lua_seti(L, 1, position);
    return 0;
}

int BoundedRemove(lua_State* L) {
    CheckTable(L, 1);
    const lua_Integer size = luaL_len(L, 1);
    lua_Integer position = luaL_optinteger(L, 2, size);
    if (position != size) {
        luaL_argcheck(L,
                      static_cast<lua_Unsigned>(position) - 1u <= static_cast<lua_Unsigned>(size),
                      2, "position out of bounds");
    }
    CheckMoved(L, size - position, 2);
    lua_geti(L, 1, position);
    for (; position < size; ++position) {
        lua_geti(L, 1, position + 1);
        lua_seti(L, 1, position);
    }
    lua_pushnil(L);
    lua_seti(L, 1, position);
    return 1;
}

int BoundedMove(lua_State* L) {
    const lua_Integer first = luaL_checkinteger(L, 2);
    const lua_Integer last = luaL_checkinteger(L, 3);
    luaL_checkinteger(L, 4);
    if (last >= first) {
        luaL_argcheck(L, first > 0 || last < LUA_MAXINTEGER + first, 3,
                      "too many elements to move");
        CheckMoved(L, last - first + 1, 3);
    }
    return UpvalueOriginalCall(L);  // the same integers: the count checked is the count moved
}

void Replace(lua_State* L, const char* name, lua_CFunction function, int extraUpvalues) {
    // Stack: library table, then the extra upvalues.
    lua_getfield(L, -1 - extraUpvalues, name);
    lua_insert(L, -1 - extraUpvalues);
    lua_pushcclosure(L, function, 1 + extraUpvalues);
    lua_setfield(L, -2, name);
}

void ReplacePattern(lua_State* L, const char* name, lua_CFunction function) {
    lua_pushfstring(L, "string.%s", name);
    Replace(L, name, function, 1);
}

}  // namespace

double PatternWork(std::string_view pattern, std::size_t length) {
    const PatternShape shape = ShapeOf(pattern);
    const double n = static_cast<double>(length) + 1.0;
    const double starts = shape.anchored ? 1.0 : n;
    return starts * std::pow(n, shape.backtracking) * std::pow(2.0, shape.optional) *
           (1.0 + static_cast<double>(shape.widestSet) / 32.0);
}

void InstallLibraryBounds(lua_State* L, std::size_t memoryBytes) {
    lua_getglobal(L, LUA_STRLIBNAME);
    lua_pushinteger(L, static_cast<lua_Integer>(memoryBytes));
    Replace(L, "rep", BoundedRep, 1);
    ReplacePattern(L, "find", BoundedPattern<true>);
    ReplacePattern(L, "match", BoundedPattern<false>);
    ReplacePattern(L, "gmatch", BoundedPattern<false>);
    ReplacePattern(L, "gsub", BoundedPattern<false>);
    lua_pop(L, 1);

    lua_getglobal(L, LUA_TABLIBNAME);
    lua_pushcfunction(L, BoundedInsert);
    lua_setfield(L, -2, "insert");
    lua_pushcfunction(L, BoundedRemove);
    lua_setfield(L, -2, "remove");
    Replace(L, "move", BoundedMove, 0);
    Replace(L, "sort", BoundedSort, 0);
    lua_pushinteger(L, 3);  // concat(list, sep, i, j)
    Replace(L, "concat", ChargedRange, 1);
    lua_pushinteger(L, 2);  // unpack(list, i, j)
    Replace(L, "unpack", ChargedRange, 1);
    lua_pop(L, 1);

    lua_getglobal(L, LUA_UTF8LIBNAME);
    Replace(L, "len", ChargedUtf8Length, 0);
    lua_pop(L, 1);
}

}  // namespace rt
