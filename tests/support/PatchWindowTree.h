// PatchWindowTree: builds in code the widget tree of the launcher's progress
// window (the shape of its template, with the child paths PatchWindow looks
// up), for tests that need a window instance without the asset archives.
#pragma once

#include <string>

namespace rt {
class GameObject;
}

namespace vesk::test {

// A root object `name` with: ProgressBar (Slider), PercentText, MessageText,
// VersionText (Text), and Dialog with TitleText, ContentText, NoteText
// (Text), DismissButton and ConfirmButton (Button with a Label Text child,
// "Later" and "Update").
rt::GameObject& BuildPatchWindowTree(const std::string& name = "ui_patch_window");

}  // namespace vesk::test
