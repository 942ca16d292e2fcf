-- samplelib: a supplementary library of the sample game code, reached with
-- require("samplelib") once the game module has registered it.
local samplelib = {}

-- "<name> <version>" for the start-up line.
function samplelib.Banner(name, version)
  return string.format("%s %s", name, version)
end

return samplelib
