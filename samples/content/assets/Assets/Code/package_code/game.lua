-- The sample game, version 1.0.0: the block puzzle of the samplelib library
-- with its first colours and shapes. Patch versions replace this file.
local puzzle = require("samplelib")

return { Game = { GameEntry = puzzle.MakeEntry({ version = "1.0.0" }) } }
