-- The block puzzle the sample game plays: an 8x8 board, three blocks offered
-- per round, full rows and columns clear, score and combo. The game module
-- (code/game.lua) hands in what a version changes (colours, shapes); this
-- library holds the rules and the self-playing loop, and reaches the
-- application only through the host table.
local M = {}

M.SIZE = 8
M.BLOCKS_PER_ROUND = 3
M.POINTS_PER_CELL = 1
M.POINTS_PER_LINE = 10
M.DEFAULT_MOVES = 20
M.RECORD_KIND = "classic"
-- The event report sent when a game ends: the game's own event type.
M.GAME_END_EVENT = 1001
M.GAME_END_SUB_EVENT = 1
-- Sounds by their ResourceData ids: the click on every line clear, the
-- title music from the start.
M.CLICK_SOUND = 101
M.TITLE_MUSIC = 201

-- Shapes as lists of {row, column} offsets from their top-left cell.
M.BASE_SHAPES = {
  { name = "dot", cells = { { 0, 0 } } },
  { name = "bar2", cells = { { 0, 0 }, { 0, 1 } } },
  { name = "post2", cells = { { 0, 0 }, { 1, 0 } } },
  { name = "bar3", cells = { { 0, 0 }, { 0, 1 }, { 0, 2 } } },
  { name = "post3", cells = { { 0, 0 }, { 1, 0 }, { 2, 0 } } },
  { name = "square", cells = { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 } } },
  { name = "ell", cells = { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 1 } } },
  { name = "bar4", cells = { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 } } },
}

-- ANSI background colours (40-47, 100-107) of the shapes, in shape order.
M.BASE_COLOURS = { 41, 42, 43, 44, 45, 46, 101, 104 }

-- A small deterministic generator: the same seed plays the same game.
local function Random(seed)
  local state = seed % 2147483647
  if state <= 0 then
    state = state + 2147483646
  end
  return function(n)
    state = (state * 48271) % 2147483647
    return state % n + 1
  end
end

function M.Banner(name, version)
  return name .. " " .. version
end

local function NewBoard()
  local board = {}
  for r = 1, M.SIZE do
    board[r] = {}
    for c = 1, M.SIZE do
      board[r][c] = 0
    end
  end
  return board
end

local function Fits(board, shape, row, col)
  for _, cell in ipairs(shape.cells) do
    local r, c = row + cell[1], col + cell[2]
    if r > M.SIZE or c > M.SIZE or board[r][c] ~= 0 then
      return false
    end
  end
  return true
end

-- The rows and columns a placement fills completely, without placing it.
local function LinesAfter(board, shape, row, col)
  local placed = {}
  for _, cell in ipairs(shape.cells) do
    placed[(row + cell[1]) * 100 + col + cell[2]] = true
  end
  local function Filled(r, c)
    return board[r][c] ~= 0 or placed[r * 100 + c]
  end
  local lines = 0
  for i = 1, M.SIZE do
    local rowFull, colFull = true, true
    for j = 1, M.SIZE do
      if not Filled(i, j) then rowFull = false end
      if not Filled(j, i) then colFull = false end
    end
    lines = lines + (rowFull and 1 or 0) + (colFull and 1 or 0)
  end
  return lines
end

-- Places the shape and clears every full row and column; returns the lines cleared.
local function Place(board, shape, colour, row, col)
  for _, cell in ipairs(shape.cells) do
    board[row + cell[1]][col + cell[2]] = colour
  end
  local rows, cols = {}, {}
  for i = 1, M.SIZE do
    local rowFull, colFull = true, true
    for j = 1, M.SIZE do
      if board[i][j] == 0 then rowFull = false end
      if board[j][i] == 0 then colFull = false end
    end
    if rowFull then rows[#rows + 1] = i end
    if colFull then cols[#cols + 1] = i end
  end
  for _, r in ipairs(rows) do
    for c = 1, M.SIZE do board[r][c] = 0 end
  end
  for _, c in ipairs(cols) do
    for r = 1, M.SIZE do board[r][c] = 0 end
  end
  return #rows + #cols
end

-- The best move among the offered blocks: most lines, then the lowest,
-- leftmost cell. None when no offered block fits anywhere.
local function ChooseMove(board, offer)
  local best
  for index, shape in ipairs(offer) do
    for row = 1, M.SIZE do
      for col = 1, M.SIZE do
        if Fits(board, shape, row, col) then
          local lines = LinesAfter(board, shape, row, col)
          local score = lines * 1000 + row * 10 + (M.SIZE - col)
          if not best or score > best.score then
            best = { index = index, row = row, col = col, lines = lines, score = score }
          end
        end
      end
    end
  end
  return best
end

local function Render(game, text)
  local out = { "\27[H\27[2J", game.title, "\n" }
  for r = 1, M.SIZE do
    for c = 1, M.SIZE do
      local colour = game.board[r][c]
      out[#out + 1] = colour == 0 and "\27[0m ." or ("\27[" .. colour .. "m  ")
    end
    out[#out + 1] = "\27[0m\n"
  end
  out[#out + 1] = text .. "\n"
  return table.concat(out)
end

-- The entry module class for one version: config has version, colours, shapes.
function M.MakeEntry(config)
  local Entry = {}
  Entry.__index = Entry
  Entry.VERSION = config.version

  function Entry.new()
    return setmetatable({}, Entry)
  end

  function Entry:Init(onStarted)
    host.vesk.init()
    host.audio.enable(true, true)
    host.audio.playMusic(M.TITLE_MUSIC)
    self.title = M.Banner("block puzzle", config.version)
    self.shapes = config.shapes or M.BASE_SHAPES
    self.colours = config.colours or M.BASE_COLOURS
    self.moves = tonumber(host.arg("moves", tostring(M.DEFAULT_MOVES))) or M.DEFAULT_MOVES
    self.random = Random(tonumber(host.arg("seed", "1")) or 1)
    self.terminal = host.screen.isTerminal()
    self.board = NewBoard()
    self.offer = {}
    self.played, self.score, self.combo, self.cleared = 0, 0, 0, 0
    self.best = host.records.get(M.RECORD_KIND).maxScore or 0
    host.log(self.title .. " started: " .. self.moves .. " moves, best score " .. self.best)
    if onStarted then
      onStarted() -- the board is on screen: the patch window goes
    end
    local delay = tonumber(host.arg("delay", "0")) or 0
    if delay > 0 then
      self.timer = host.timer.every(delay, function() self:Step() end)
    end
  end

  function Entry:Update(dt)
    host.vesk.tick(dt or 0)
    if not self.timer then
      self:Step()
    end
  end

  function Entry:Deal()
    for i = 1, M.BLOCKS_PER_ROUND do
      local index = self.random(#self.shapes)
      self.offer[i] = { name = self.shapes[index].name, cells = self.shapes[index].cells,
                        colour = self.colours[(index - 1) % #self.colours + 1] }
    end
  end

  function Entry:Step()
    if self.over then
      return
    end
    if self.played >= self.moves then
      return self:Finish("all moves played")
    end
    if #self.offer == 0 then
      self:Deal()
    end
    local move = ChooseMove(self.board, self.offer)
    if not move then
      return self:Finish("no offered block fits")
    end
    local shape = table.remove(self.offer, move.index)
    local lines = Place(self.board, shape, shape.colour, move.row, move.col)
    self.played = self.played + 1
    self.combo = lines > 0 and self.combo + 1 or 0
    self.cleared = self.cleared + lines
    if lines > 0 then
      host.audio.effect(M.CLICK_SOUND)
    end
    self.score = self.score + #shape.cells * M.POINTS_PER_CELL
      + lines * M.POINTS_PER_LINE * math.max(self.combo, 1)
    local line = string.format("move %d: %s at row %d column %d, %d lines, score %d, combo %d",
      self.played, shape.name, move.row, move.col, lines, self.score, self.combo)
    if self.terminal then
      host.screen.draw(Render(self, line))
    else
      host.log(line)
    end
  end

  function Entry:Finish(why)
    self.over = true
    if self.timer then
      host.timer.stop(self.timer)
    end
    local record = self.score > self.best
    self.best = math.max(self.best, self.score)
    local saved = host.records.set(M.RECORD_KIND, { score = self.score, maxScore = self.best })
    host.report.event(M.GAME_END_EVENT, M.GAME_END_SUB_EVENT, {
      version = config.version, moves = self.played, score = self.score,
      best = self.best, lines = self.cleared, newBest = record })
    host.log(string.format("%s over (%s): %d moves, score %d, best score %d%s%s", self.title, why,
      self.played, self.score, self.best, record and " (new best)" or "",
      saved and "" or " (not saved: the records could not be written)"))
    host.quit()
  end

  function Entry:Release()
    host.audio.stopMusic(false)
    host.vesk.release()
    host.log(self.title .. " released")
  end

  return Entry
end

return M
