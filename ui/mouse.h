// The mouse interface of the reader program, linked into the installer and
// reached only by its start-up and exit procedure: the update run is driven
// by the keyboard alone. The host offers no mouse driver (the terminal's
// mouse reporting is never switched on), so start-up finds none and the
// exit procedure has nothing to put back.
#pragma once

namespace ui {

// Start-up: looks for a mouse driver (none on the host) and, with one, would
// reset it and keep its cursor hidden. Its exit procedure is MouseExit,
// chained by whoever runs the start-up.
void InitMouse() noexcept;

// Exit procedure: with a mouse present, hides its cursor and resets the
// driver; without one, does nothing.
void MouseExit() noexcept;

// Whether start-up found a mouse driver.
bool MousePresent() noexcept;

}  // namespace ui
