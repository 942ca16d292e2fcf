#include "app/launcher/PatchWindow.h"

PatchWindow::PatchWindow() = default;

PatchWindow::~PatchWindow() = default;

void PatchWindow::SetupWindow(rt::GameObject& /*windowRoot*/, std::string /*templatePath*/) {}

void PatchWindow::CloseWindow() {}

void PatchWindow::ShowState(int /*state*/) {}

std::string PatchWindow::FormatSize(std::int64_t bytes) {
    return std::to_string(bytes) + " B";
}
