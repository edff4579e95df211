/*
 * Runs a one-line edit inside a framed window drawn for the purpose and taken down afterwards.
 * InputDialog places the window, title and prompt, then hands the caller's text to EditLine with
 * the allowed characters, exit keys and field template. Those three live in one static
 * DialogSettings, built on first use by BuildSettings, so InitLineEditor may run early, repeatedly
 * or not at all.
 */
#include "ui/input_dialog.h"

#include "host/screen.h"
#include "ui/line_editor.h"
#include "ui/screen_writer.h"
#include "ui/windows.h"

namespace ui {

namespace {

constexpr uint8_t kTitlePlace = 4;  // any place but the bottom row: the top border

struct DialogSettings {
  support::CharSet allowed{};
  support::CharSet exit_keys{};
  std::string field_template;
};

DialogSettings& Settings() noexcept {
  static DialogSettings settings;
  return settings;
}

void BuildSettings() noexcept {
  DialogSettings& s = Settings();
  // A filled template marks the settings as built, which is why it is assigned last.
  if (!s.field_template.empty()) return;
  s.allowed = {};
  AddRange(&s.allowed, 32, 127);
  AddRange(&s.allowed, 128, 168);
  AddRange(&s.allowed, 224, 239);
  s.exit_keys = {};
  AddRange(&s.exit_keys, kKeyEnter, kKeyEnter);
  AddRange(&s.exit_keys, kKeyEsc, kKeyEsc);
  AddRange(&s.exit_keys, kKeyDown, kKeyDown);
  s.field_template.assign(kDialogFieldLength, kTemplatePosition);
}

}  // namespace

void InitLineEditor() noexcept { BuildSettings(); }

const support::CharSet& DialogAllowedSet() noexcept {
  BuildSettings();
  return Settings().allowed;
}

const support::CharSet& DialogExitSet() noexcept {
  BuildSettings();
  return Settings().exit_keys;
}

const std::string& DialogFieldTemplate() noexcept {
  BuildSettings();
  return Settings().field_template;
}

KeyCode InputDialog(std::string* text, std::string_view title, std::string_view prompt, uint8_t window_attribute,
                    uint8_t field_attribute, uint8_t title_attribute, uint8_t character_class,
                    int16_t /*history_list*/) noexcept {
  const int top = MiddleRow() + 2;
  const int left = MiddleColumn() - host::ScreenColumns() / 3 - 5;
  DialogChirp();
  const bool opened = OpenFramedWindow(top, left, kDialogHeight, kDialogWidth, window_attribute, window_attribute,
                                       kFrameSingle, kShadowLeft, kEffectExplode, kEdgeSunken);
  if (opened) WindowTitle(kTitlePlace, kAlignCentre, title_attribute, title);
  // Placed from top and left, not from the window, so the prompt lands in the same place when no
  // window opened.
  WriteAt(prompt, top + 1, left + 2, window_attribute);
  ShowNormalCursor();
  KeyCode exit_key = 0;
  // With left 9 and the 5-character prompt "File:", the prompt fills columns 11 to 15 and the
  // field starts at 16.
  EditLine(text, top + 1, left + static_cast<int>(prompt.size()) + 2, DialogAllowedSet(), DialogExitSet(),
           field_attribute, DialogFieldTemplate(), character_class, &exit_key);
  HideCursor();
  // A window that could not be opened must not take another one down with
  // it when the dialog closes.
  if (opened) CloseWindow();
  return exit_key;
}

}  // namespace ui
