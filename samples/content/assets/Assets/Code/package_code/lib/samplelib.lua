-- The block puzzle the sample game plays: an 8x8 board, three blocks offered
-- per round, full rows and columns clear, score and combo. The game module
-- (code/game.lua) hands in what a version changes (colours, shapes); this
-- library holds the rules, the scene (board, offered blocks, scores, built
-- from the ui_game templates), the person's moves (click a block, then the
-- board cell for its top-left cell; or keys: block 1-3, then row and column
-- 1-8) and the self-playing loop, and reaches the application only through
-- the host table.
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

-- What each ANSI colour looks like in the window.
M.RGB = {
  [40] = { 0.25, 0.25, 0.28 }, [41] = { 0.85, 0.25, 0.25 }, [42] = { 0.25, 0.75, 0.35 },
  [43] = { 0.9, 0.75, 0.2 }, [44] = { 0.25, 0.45, 0.9 }, [45] = { 0.75, 0.35, 0.85 },
  [46] = { 0.2, 0.75, 0.8 }, [47] = { 0.8, 0.8, 0.8 }, [100] = { 0.5, 0.5, 0.55 },
  [101] = { 1.0, 0.5, 0.45 }, [102] = { 0.55, 0.95, 0.5 }, [103] = { 1.0, 0.9, 0.45 },
  [104] = { 0.5, 0.65, 1.0 }, [105] = { 0.95, 0.55, 1.0 }, [106] = { 0.5, 0.95, 1.0 },
  [107] = { 1.0, 1.0, 1.0 },
}
M.EMPTY_RGB = { 0.2, 0.22, 0.28 }
M.SELECTED_RGBA = { 1.0, 1.0, 1.0, 0.25 }
M.IDLE_RGBA = { 1.0, 1.0, 1.0, 0.06 }

-- The scene templates of the game view.
M.VIEW = "Assets/UI/Prefab/package_ui_game/ui_game.prefab"
M.CELL = "Assets/UI/Prefab/package_ui_game/ui_cell.prefab"
M.BLOCK = "Assets/UI/Prefab/package_ui_game/ui_block.prefab"
-- Offered blocks are drawn on a grid of this many cells a side.
M.BLOCK_GRID = 4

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

local function RgbOf(colour)
  return colour == 0 and M.EMPTY_RGB or (M.RGB[colour] or M.RGB[47])
end

local function Hex(rgb)
  return string.format("%02x%02x%02x", math.floor(rgb[1] * 255 + 0.5),
    math.floor(rgb[2] * 255 + 0.5), math.floor(rgb[3] * 255 + 0.5))
end

-- Where the cell at (row, col) of a grid of `n` sits in its parent, row 1 on top.
local function GridRect(row, col, n)
  return { anchorMin = { (col - 1) / n, (n - row) / n }, anchorMax = { col / n, (n - row + 1) / n } }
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
    -- The ANSI board is for a terminal without the window.
    self.terminal = host.screen.isTerminal() and not host.scene.inWindow()
    self.board = NewBoard()
    self.offer = {}
    self.played, self.score, self.combo, self.cleared = 0, 0, 0, 0
    self.best = host.records.get(M.RECORD_KIND).maxScore or 0
    -- A person plays when one is at the controls and the host did not ask for auto=1.
    self.auto = host.arg("auto", "0") == "1" or not host.scene.hasPlayer()
    if not self.auto and not host.arg("moves") then
      self.moves = math.huge -- a person plays until nothing fits
    end
    host.log(self.title .. " started: " .. (self.auto and (self.moves .. " moves") or "a person plays")
      .. ", best score " .. self.best)
    self:BuildView()
    self:ShowAll()
    if onStarted then
      onStarted() -- the board is on screen: the patch window goes
    end
    if not self.auto then
      self:Deal()
      host.log("offer: " .. self:OfferNames())
      self:ShowAll("Pick a block, then the cell for its top-left corner")
      return
    end
    local delay = tonumber(host.arg("delay", "0")) or 0
    if delay > 0 then
      self.timer = host.timer.every(delay, function() self:Step() end)
    end
  end

  function Entry:Update(dt)
    host.vesk.tick(dt or 0)
    if self.auto and not self.timer then
      self:Step()
    end
  end

  -- The game view from its templates; without them the game runs on the log alone.
  function Entry:BuildView()
    local view = host.res.instantiate(M.VIEW)
    if not view then
      return
    end
    self.view = {
      root = view,
      title = host.scene.find(view, "TitleText"),
      score = host.scene.find(view, "ScoreText"),
      best = host.scene.find(view, "BestText"),
      board = host.scene.find(view, "Board"),
      offer = host.scene.find(view, "Offer"),
      message = host.scene.find(view, "MessageText"),
      cells = {},
      blocks = {},
    }
    host.scene.text(self.view.title, self.title)
    for r = 1, M.SIZE do
      self.view.cells[r] = {}
      for c = 1, M.SIZE do
        local cell = host.res.instantiate(M.CELL)
        host.scene.attach(cell, self.view.board)
        host.scene.rect(cell, GridRect(r, c, M.SIZE))
        host.scene.onClick(cell, function() self:PickCell(r, c) end)
        self.view.cells[r][c] = cell
      end
    end
    host.scene.onKey(function(key) self:Key(key) end)
  end

  -- Shows the board, the offered blocks and the scores as they are.
  function Entry:ShowAll(message)
    local v = self.view
    if not v then
      return
    end
    for r = 1, M.SIZE do
      for c = 1, M.SIZE do
        local rgb = RgbOf(self.board[r][c])
        host.scene.color(v.cells[r][c], rgb[1], rgb[2], rgb[3], 1)
      end
    end
    for _, block in pairs(v.blocks) do
      host.res.destroy(block)
    end
    v.blocks = {}
    for i = 1, M.BLOCKS_PER_ROUND do
      local shape = self.offer[i]
      if shape then
        local block = host.res.instantiate(M.BLOCK)
        host.scene.attach(block, v.offer)
        host.scene.rect(block, { anchorMin = { (i - 1) / M.BLOCKS_PER_ROUND, 0 },
                                 anchorMax = { i / M.BLOCKS_PER_ROUND, 1 } })
        local tint = self.selected == i and M.SELECTED_RGBA or M.IDLE_RGBA
        host.scene.color(block, tint[1], tint[2], tint[3], tint[4])
        local rgb = RgbOf(shape.colour)
        for _, cell in ipairs(shape.cells) do
          local piece = host.res.instantiate(M.CELL)
          host.scene.attach(piece, block)
          host.scene.rect(piece, GridRect(cell[1] + 1, cell[2] + 1, M.BLOCK_GRID))
          host.scene.color(piece, rgb[1], rgb[2], rgb[3], 1)
        end
        host.scene.onClick(block, function() self:PickBlock(i) end)
        v.blocks[i] = block
      end
    end
    host.scene.text(v.score, "Score " .. self.score)
    host.scene.text(v.best, "Best " .. math.max(self.best, self.score))
    if message then
      host.scene.text(v.message, message)
    end
    if self.terminal and not self.auto then
      host.screen.draw(Render(self, message or ""))
    end
  end

  -- The board as the game holds it: each cell's colour as RRGGBB, row by row.
  function Entry:LogBoard()
    local out = {}
    for r = 1, M.SIZE do
      for c = 1, M.SIZE do
        out[#out + 1] = Hex(RgbOf(self.board[r][c]))
      end
    end
    host.log("board " .. self.played .. ": " .. table.concat(out, " "))
  end

  function Entry:OfferNames()
    local names = {}
    for i, shape in ipairs(self.offer) do
      names[i] = shape.name
    end
    return table.concat(names, " ")
  end

  function Entry:PickBlock(index)
    if self.over or not self.offer[index] then
      return
    end
    self.selected = index
    self.pendingRow = nil
    self:ShowAll("Block " .. index .. ": now the cell for its top-left corner")
  end

  function Entry:PickCell(row, col)
    if self.over then
      return
    end
    if not self.selected then
      return self:ShowAll("Pick a block first")
    end
    local shape = self.offer[self.selected]
    if not Fits(self.board, shape, row, col) then
      host.log(string.format("refused: %s at row %d column %d", shape.name, row, col))
      return self:ShowAll(string.format("%s does not fit at row %d column %d", shape.name, row, col))
    end
    table.remove(self.offer, self.selected)
    self.selected = nil
    self:Play(shape, row, col)
    if self.over then
      return
    end
    if #self.offer == 0 then
      self:Deal()
      host.log("offer: " .. self:OfferNames())
    end
    if self.played >= self.moves then
      return self:Finish("all moves played")
    end
    if not ChooseMove(self.board, self.offer) then
      return self:Finish("no offered block fits")
    end
    self:ShowAll("Pick a block, then the cell for its top-left corner")
  end

  -- Keys: a block (1-3), then its row and column (1-8).
  function Entry:Key(key)
    local n = tonumber(key)
    if not n then
      return
    end
    if not self.selected then
      return self:PickBlock(n)
    end
    if not self.pendingRow then
      if n >= 1 and n <= M.SIZE then
        self.pendingRow = n
        self:ShowAll("Row " .. n .. ": now the column")
      end
      return
    end
    local row = self.pendingRow
    self.pendingRow = nil
    if n >= 1 and n <= M.SIZE then
      self:PickCell(row, n)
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
    self:Play(shape, move.row, move.col)
  end

  -- Places an offered block, clears lines, scores and shows the result.
  function Entry:Play(shape, row, col)
    local lines = Place(self.board, shape, shape.colour, row, col)
    self.played = self.played + 1
    self.combo = lines > 0 and self.combo + 1 or 0
    self.cleared = self.cleared + lines
    if lines > 0 then
      host.audio.effect(M.CLICK_SOUND)
    end
    self.score = self.score + #shape.cells * M.POINTS_PER_CELL
      + lines * M.POINTS_PER_LINE * math.max(self.combo, 1)
    local line = string.format("move %d: %s at row %d column %d, %d lines, score %d, combo %d",
      self.played, shape.name, row, col, lines, self.score, self.combo)
    if self.terminal and self.auto then
      host.screen.draw(Render(self, line))
    else
      host.log(line)
    end
    if self.view then
      self:LogBoard()
      self:ShowAll()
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
    if self.auto or not self.view then
      host.quit()
    else
      -- A person sees the end; closing the window (Escape, or Ctrl-C in a terminal) quits.
      self:ShowAll(string.format("Game over: score %d. %s", self.score,
        host.scene.inWindow() and "Close the window to quit" or "Ctrl-C quits"))
    end
  end

  function Entry:Release()
    host.audio.stopMusic(false)
    host.vesk.release()
    host.log(self.title .. " released")
  end

  return Entry
end

return M
