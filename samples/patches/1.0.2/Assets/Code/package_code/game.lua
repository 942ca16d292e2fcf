-- The sample game, version 1.0.2 (a patch): the colours of 1.0.1 and a new
-- block, the plus.
local puzzle = require("samplelib")

local shapes = {}
for i, shape in ipairs(puzzle.BASE_SHAPES) do
  shapes[i] = shape
end
shapes[#shapes + 1] = { name = "plus", cells = { { 0, 1 }, { 1, 0 }, { 1, 1 }, { 1, 2 }, { 2, 1 } } }

return { Game = { GameEntry = puzzle.MakeEntry({
  version = "1.0.2",
  colours = { 105, 103, 102, 106, 45, 43, 42, 46, 107 },
  shapes = shapes,
}) } }
