/*
 * Sizes, draws and runs the window of the fatal-error report, using screen columns counted from 1.
 * The geometry is computed from the text lengths first, and the rows are then placed relative to
 * its left edge. ShowFatalWindow waits for one key and leaves its meaning to the caller. It
 * returns with the cursor still hidden; ClearScreenForExit brings it back before the program ends.
 */
#include "fault/fatal_window.h"

#include <algorithm>
#include <string_view>

#include "host/screen.h"
#include "support/strings.h"
#include "ui/keys.h"
#include "ui/progress.h"
#include "ui/screen_writer.h"
#include "ui/windows.h"

namespace fault {
namespace {

constexpr int kScreenWidth = 80;
constexpr int kHeightWithAction = 11;
constexpr int kHeightWithoutAction = 9;

constexpr uint8_t kWindowAttribute = 0xB8;  // fill and frame, and the values
constexpr uint8_t kLabelAttribute = 0xB6;
constexpr uint8_t kTitleAttribute = 0x7E;
constexpr uint8_t kTitlePlaceTop = 4;
constexpr uint8_t kButtonTextAttribute = 0x7E;
constexpr uint8_t kButtonBackgroundSource = 0xB6;
constexpr uint8_t kButtonAlternateAttribute = 0x7F;

// These are screen rows, not offsets from the window's top, so moving kFatalWindowTop means
// changing them too.
constexpr int kSourceRow = 12;
constexpr int kCodeRow = 13;
constexpr int kDescriptionRow = 14;
constexpr int kActionRow = 16;
constexpr int kFirstButtonColumn = 30;
constexpr int kSecondButtonColumn = 40;

// Each caption marks its hot letter with byte 1 on both sides.
constexpr std::string_view kRetryCaption = "\x01R\x01" "etry";
// The literal is split because a hex escape takes in every hex digit that follows: "\x01A" would
// be read as the single byte 1A.
constexpr std::string_view kAbortCaption = "\x01" "A\x01" "bort";
constexpr std::string_view kContinueCaption = "Any Key \x01" "C\x01" "ontinues";

constexpr int kAlarmRepeats = 3;
constexpr uint32_t kAlarmPauseMs = 100;

// The width is at least 25, so value_room is at least 1 and the cast to size_t cannot wrap.
void WriteRow(int row, const FatalWindowGeometry& g, std::string_view label,
              std::string_view value) {
  ui::WriteAt(label, row, g.left + kFatalLabelOffset, kLabelAttribute);
  ui::WriteAt(value.substr(0, static_cast<size_t>(g.value_room)), row, g.left + kFatalValueOffset,
              kWindowAttribute);
}

}  // namespace

FatalWindowGeometry ComputeFatalWindowGeometry(size_t source_length, size_t action_length,
                                               size_t description_length,
                                               bool has_action) noexcept {
  // The code text is not measured; its longest form, "65535 - $FFFF", has 13 characters.
  const size_t longest = std::max({source_length, action_length, description_length});
  FatalWindowGeometry g;
  // A text longer than 55 characters would push the window past column 80:
  // the window is clamped to the screen and each value is cut to its row.
  g.width = static_cast<int>(std::min<size_t>(longest + kFatalWindowMargin, kScreenWidth));
  // A longest text of 32 gives width 57, left 11 and room for 33 characters, in columns 34 to 66
  // with the frame at 67. A longest text of 79 is clamped to width 80, left 1 and room for 56.
  g.left = std::max(1, (kScreenWidth - g.width) / 2);
  if (g.left + g.width - 1 > kScreenWidth) g.left = kScreenWidth - g.width + 1;
  g.height = has_action ? kHeightWithAction : kHeightWithoutAction;
  // Values run from the value column to the column before the right frame.
  g.value_room = g.width - kFatalValueOffset - 1;
  return g;
}

char ShowFatalWindow(const FatalWindowContent& content) noexcept {
  const bool has_action = !content.action.empty();
  const FatalWindowGeometry g = ComputeFatalWindowGeometry(
      content.source.size(), content.action.size(), content.description.size(), has_action);

  ui::HideCursor();
  // Blinking off: attributes with bit 7 set show a bright background.
  host::SetBlink(false);
  ui::OpenWindow(kFatalWindowTop, g.left, g.height, g.width, kWindowAttribute, kWindowAttribute,
                 ui::kFrameSingle, ui::kShadowLeft, ui::kEffectExplode);
  ui::WindowTitle(kTitlePlaceTop, ui::kAlignCentre, kTitleAttribute, content.title);
  WriteRow(kSourceRow, g, "Error Source      : ", content.source);
  WriteRow(kCodeRow, g, "Error Code        : ", content.code_text);
  WriteRow(kDescriptionRow, g, "Error Description : ", content.description);
  if (has_action) WriteRow(kActionRow, g, "Action To Take    : ", content.action);
  // The buttons are only drawn here; the single key read below decides. With retry offered,
  // ReportFatalError takes any key but "a" as a retry.
  if (content.retry_offered) {
    ui::DrawFlexButton(kFatalButtonRow, kFirstButtonColumn, kButtonTextAttribute,
                       kButtonBackgroundSource, kButtonAlternateAttribute, kRetryCaption);
    ui::DrawFlexButton(kFatalButtonRow, kSecondButtonColumn, kButtonTextAttribute,
                       kButtonBackgroundSource, kButtonAlternateAttribute, kAbortCaption);
  } else {
    ui::DrawFlexButton(kFatalButtonRow, kFirstButtonColumn, kButtonTextAttribute,
                       kButtonBackgroundSource, kButtonAlternateAttribute, kContinueCaption);
  }

  // The alarm plays to its end, with at least 300 ms of pauses, before the key is read.
  for (int i = 0; i < kAlarmRepeats; ++i) {
    ui::ErrorBeepSound();
    host::Delay(kAlarmPauseMs);
  }
  const char key = support::CharLower(static_cast<char>(ui::KeyReader()()));

  // The window goes before blinking comes back, since its attributes have bit 7 set and would
  // start to blink while still on screen.
  ui::CloseWindow();
  host::SetBlink(true);
  return key;
}

void ClearScreenForExit() noexcept {
  ui::CloseAllWindows();
  ui::ShowNormalCursor();
}

}  // namespace fault
