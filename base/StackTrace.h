// The current call stack as text, one frame per line, for exception reports.
// C++ exceptions carry no trace of their own, so reports show the stack where
// the exception was caught.
#pragma once

#include <string>

namespace rt {

std::string CurrentStackTrace(int skipFrames = 1);

}  // namespace rt
