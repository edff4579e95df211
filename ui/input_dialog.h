// The input dialog: one line of text asked for in a small framed window with
// a title on its top border, a prompt, and an edit field in which the
// caller's text is edited in place (ui/line_editor.h).
//
// The dialog is modal: while it runs its window is the top of the window
// stack and nothing else is written. The cursor is visible only while the
// editor waits for a key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/strings.h"
#include "ui/keys.h"

namespace ui {

// The dialog's field holds up to kDialogFieldLength characters, because host
// paths are often longer than the cells the field is shown in; it scrolls.
constexpr int kDialogFieldLength = 255;

// The window: 3 rows by 65 columns, two rows below the middle of the screen.
constexpr int kDialogHeight = 3;
constexpr int kDialogWidth = 65;

// The dialog's settings: characters 32-127, 128-168 and 224-239 may be
// typed; Enter, Esc and Down arrow end the edit; the field template is
// kDialogFieldLength "#".
const support::CharSet& DialogAllowedSet() noexcept;
const support::CharSet& DialogExitSet() noexcept;
const std::string& DialogFieldTemplate() noexcept;

// Start-up of the line editor: builds the dialog's settings. Safe to repeat;
// the accessors above build them on first use as well.
void InitLineEditor() noexcept;

// A history list number of 0 or less: no earlier entries are offered or
// recorded. No history lists are kept, so any number behaves so.
constexpr int16_t kNoHistory = -1;

// Opens the dialog window at row MiddleRow + 2, column MiddleColumn -
// ScreenColumns div 3 - 5 (14, 9 on 25 x 80) after the dialog chirp: filled
// and framed in window_attribute, with sunken edges and a shadow to the lower
// left, the title centred on its top border in title_attribute, the prompt
// on its middle row two columns in. The field follows the prompt up to the
// frame, in field_attribute; *text is edited there with the character class
// until Enter, Esc or Down arrow, then the window closes and the screen under
// it comes back. Answers the key that ended the edit (13, 27 or 208); *text
// holds the edited text whatever the key (Esc does not undo the edit). When
// the window stack is full the edit still runs, on the screen as it is, and
// no window is closed afterwards.
KeyCode InputDialog(std::string* text, std::string_view title, std::string_view prompt, uint8_t window_attribute,
                    uint8_t field_attribute, uint8_t title_attribute, uint8_t character_class,
                    int16_t history_list) noexcept;

}  // namespace ui
