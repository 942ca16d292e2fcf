-- The sample game, version 1.0.1 (a patch): new colours for the blocks.
local puzzle = require("samplelib")

return { Game = { GameEntry = puzzle.MakeEntry({
  version = "1.0.1",
  colours = { 105, 103, 102, 106, 45, 43, 42, 46 },
}) } }
