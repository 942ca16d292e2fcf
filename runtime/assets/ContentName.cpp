#include "runtime/assets/ContentName.h"

#include "base/RelativeName.h"

namespace rt {

bool IsSafeContentName(std::string_view name) {
    return IsSafeRelativeName(name);
}

}  // namespace rt
