// ScriptLibraryBounds: the library functions of the sandbox whose work the
// instruction count never sees (one C function running a long loop) are
// replaced by bounded ones. The limits are in docs/scripting.md.
//
// - string.rep(s, n, sep): a result larger than the heap is refused at once;
//   an empty s and sep give "" whatever n is.
// - table.insert, table.remove and table.move shift or copy at most
//   kMaxMovedElements elements per call (a heap of memoryBytes holds far
//   fewer); they behave as Lua's otherwise, metamethods included.
// - string.find (without plain), match, gmatch and gsub refuse a subject on
//   which the pattern could do more than kMaxPatternWork steps. The estimate
//   is (n + 1) for the start positions (1 when anchored) times (n + 1) for
//   each item that may go back over the subject (a quantified item other
//   than the last one, %b, a back-reference) times 2 for each optional
//   item, n being the subject's length in bytes.
// - table.sort sorts at most kMaxMovedElements elements.
//
// Each bounded function charges its work to the running call's instruction
// budget (ChargeWork): the estimate for a pattern, the elements moved,
// sorted, joined (table.concat) or unpacked, the pieces repeated, the bytes
// utf8.len reads. Allocation growth is
// charged by the VM itself.
//
// Thread rule: as ScriptVm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct lua_State;

namespace rt {

inline constexpr std::int64_t kMaxMovedElements = 1 << 22;
inline constexpr double kMaxPatternWork = 2e7;

// Installs the bounded functions into the string and table libraries of L.
// May raise a memory error (call protected, while setting up the state).
void InstallLibraryBounds(lua_State* L, std::size_t memoryBytes);

// Charges `work` instructions to the running call; raises the budget's
// error when that spends it. Defined by ScriptVm.
void ChargeWork(lua_State* L, double work);

// The work estimate above for `pattern` on a subject of `length` bytes.
double PatternWork(std::string_view pattern, std::size_t length);

}  // namespace rt
