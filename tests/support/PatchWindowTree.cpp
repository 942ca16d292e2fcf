/*
 * Builds a tree of game objects by hand, one object for each path constant of PatchWindow. Child
 * creates an object from the last step of a path and hangs it straight under the given parent, and
 * the caller then adds the widget component. The dialog's own children are hung under the object
 * made for the dialog, not under the root.
 */
#include "tests/support/PatchWindowTree.h"

#include "app/launcher/PatchWindow.h"
#include "runtime/GameObject.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/RectTransform.h"
#include "runtime/ui/Slider.h"
#include "runtime/ui/Text.h"

namespace vesk::test {
namespace {

// The last step of a child path.
std::string LeafName(const char* path) {
    // "A/B" gives "B"; a path without a slash is returned whole.
    const std::string p = path;
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Steps before the last are not created, so the caller must pass the object that stands for them
// as the parent.
rt::GameObject& Child(rt::GameObject& parent, const char* path) {
    rt::GameObject& child = rt::GameObject::Create(LeafName(path));
    child.transform().SetParent(&parent.transform(), false);
    child.AddComponent<rt::RectTransform>();
    return child;
}

// The caption sits on a separate child object, which gets no RectTransform here.
void AddButton(rt::GameObject& dialog, const char* path, const char* label) {
    rt::GameObject& button = Child(dialog, path);
    button.AddComponent<rt::Button>();
    rt::GameObject& text = rt::GameObject::Create("Label");
    text.transform().SetParent(&button.transform(), false);
    text.AddComponent<rt::Text>().text = label;
}

}  // namespace

rt::GameObject& BuildPatchWindowTree(const std::string& name) {
    rt::GameObject& root = rt::GameObject::Create(name);
    root.AddComponent<rt::RectTransform>();
    Child(root, PatchWindow::PROGRESS_BAR_PATH).AddComponent<rt::Slider>();
    Child(root, PatchWindow::PERCENT_TEXT_PATH).AddComponent<rt::Text>();
    Child(root, PatchWindow::MESSAGE_TEXT_PATH).AddComponent<rt::Text>();
    Child(root, PatchWindow::VERSION_TEXT_PATH).AddComponent<rt::Text>();
    rt::GameObject& dialog = Child(root, PatchWindow::DIALOG_PATH);
    Child(dialog, PatchWindow::DIALOG_TITLE_TEXT_PATH).AddComponent<rt::Text>();
    Child(dialog, PatchWindow::DIALOG_CONTENT_TEXT_PATH).AddComponent<rt::Text>();
    Child(dialog, PatchWindow::DIALOG_NOTE_TEXT_PATH).AddComponent<rt::Text>();
    AddButton(dialog, PatchWindow::DISMISS_BUTTON_PATH, "Later");
    AddButton(dialog, PatchWindow::CONFIRM_BUTTON_PATH, "Update");
    return root;
}

}  // namespace vesk::test
