#include "ui/mouse.h"

namespace ui {
namespace {

bool g_mouse_present = false;

}  // namespace

void InitMouse() noexcept {
  // The terminal reports no mouse unless asked to, and nothing here asks.
  g_mouse_present = false;
}

void MouseExit() noexcept {
  if (!g_mouse_present) return;
  g_mouse_present = false;
}

bool MousePresent() noexcept { return g_mouse_present; }

}  // namespace ui
