/*
 * Builds the one shared instance on the first Get call.
 */
#include "runtime/ui/UiInput.h"

#include "base/NoDestructor.h"

namespace rt {

UiInput& UiInput::Get() {
    static NoDestructor<UiInput> input;
    return *input;
}

}  // namespace rt
