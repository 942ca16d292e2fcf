#include "runtime/ui/UiInput.h"

#include "runtime/NoDestructor.h"

namespace rt {

UiInput& UiInput::Get() {
    static NoDestructor<UiInput> input;
    return *input;
}

}  // namespace rt
