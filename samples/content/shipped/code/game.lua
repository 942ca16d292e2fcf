-- The sample game module: the smallest code that runs as the game. It logs
-- its version, closes the launcher's patch window through its start-up
-- callback and asks the host to quit after a few frames. The real sample
-- game replaces it.
local samplelib = require("samplelib")

local GameEntry = {}
GameEntry.__index = GameEntry

GameEntry.VERSION = "1.0.0"
GameEntry.QUIT_AFTER_FRAMES = 3

function GameEntry.new()
  return setmetatable({ frames = 0 }, GameEntry)
end

-- onStarted closes the patch window: the game is on screen.
function GameEntry:Init(onStarted)
  host.log(samplelib.Banner("sample game module", GameEntry.VERSION) .. " started")
  if onStarted then
    onStarted()
  end
end

function GameEntry:Update(deltaTime)
  self.frames = self.frames + 1
  if self.frames == GameEntry.QUIT_AFTER_FRAMES then
    host.log("sample game module: " .. self.frames .. " frames played, quitting")
    host.quit()
  end
end

function GameEntry:Release()
  host.log("sample game module released")
end

return { Game = { GameEntry = GameEntry } }
