/*
 * Draws the update run's screens with the ui window and text calls. It keeps no state of its own:
 * texts come from the constants and the caller, colours from the scheme in force at each call. The
 * main and progress windows are left open for the caller, the second lying over the first. The
 * entry line and the bar go to fixed screen positions inside the progress window, so
 * OpenProgressWindow has to come before them.
 */
#include "driver/run_screens.h"

#include <string_view>

#include "host/screen.h"
#include "support/strings.h"
#include "ui/colours.h"
#include "ui/input_dialog.h"
#include "ui/progress.h"
#include "ui/screen_writer.h"
#include "ui/windows.h"

namespace driver {
namespace {

constexpr uint8_t kBackgroundCharacter = 177;

// The main window: the whole screen, its title centred one row above the
// inner box.
constexpr uint8_t kMainShadow = ui::kNoShadow;
constexpr uint8_t kTitlePlaceTop = 4;
constexpr uint8_t kTitleShiftUp = 1;
constexpr std::string_view kMainTitle = " VORN Disk Update Program ";

constexpr int kIntroFirstRow = 4;
constexpr int kIntroColumn = 5;
// Ten lines from row 4 end at row 13, above the progress window that starts at row 15. Two more
// lines would run into it.
constexpr std::string_view kIntroduction[] = {
    "This program will install the new ~VORN~ snippets for May, 1997. You ",
    "will need to tell the program where to find your current ~VORN~ files.    ",
    "",
    "During this process,  all of the  new ~VORN~ snippets will be unpacked and",
    "added to the proper files in the directory you choose.  For this process",
    "to work properly,  all ~VORN~ files should be  in the SAME  directory  and ",
    "MUST be ~VORN~ verison 3.x  files.  If not,  you will have to  convert the",
    "files FIRST !! using  the conversion program included.   Please read the",
    "~NEWFOR.3xx~ files and all documentation files when finished.",
    "",
};

constexpr std::string_view kFindingText = ".. Finding VORN path ";
constexpr std::string_view kDialogTitle = " Update VORN ";
constexpr std::string_view kDialogPrompt = " VORN Files Path : ";
constexpr uint8_t kPathCharacterClass = 2;

// The confirmed path, centred under the introduction.
constexpr int kPathRow = 22;
constexpr int kPathColumn = 4;
constexpr int kPathWidth = 75;
// The single tilde opens a mark that nothing closes, so the path appended after it is written in
// the marked colour.
constexpr std::string_view kPathLabel = "VORN Path : ~";

// The progress window: rows 15 to 19, columns 5 to 72.
constexpr int kProgressTop = 15;
constexpr int kProgressLeft = 5;
constexpr int kProgressHeight = 5;
constexpr int kProgressWidth = 68;
constexpr std::string_view kProgressTitle = " Update VORN : ";

constexpr int kEntryRow = 16;
constexpr int kEntryColumn = 7;
constexpr int kCounterWidth = 4;
// With the 4 counter columns this makes 62, so the line runs from column 7 to 68 and the elapsed
// time, written at column 59, covers its end.
constexpr int kEntryTextWidth = 58;
constexpr int kBarRow = 17;
constexpr int kBarColumn = 7;
// From column 7 the bar reaches column 70, which leaves one column free on each side within the
// frame at columns 5 and 72.
constexpr int kBarWidth = 64;

uint8_t Slot(int slot) { return ui::ColourScheme()[static_cast<size_t>(slot)]; }

}  // namespace

// The cursor stays hidden afterwards, until the caller shows it again.
void DrawBackground() {
  ui::HideCursor();
  host::SetTextAttribute(host::kNeutralAttribute);
  host::ClearWindow();
  ui::FillArea(1, 1, host::ScreenRows(), host::ScreenColumns(), host::kNeutralAttribute, kBackgroundCharacter);
}

void ShowIntroduction() {
  const int rows = host::ScreenRows();
  const int columns = host::ScreenColumns();
  ui::OpenDialogWindow(1, 1, static_cast<int16_t>(rows), static_cast<int16_t>(columns), static_cast<int16_t>(rows),
                       Slot(ui::kSlotBody), kMainShadow, ui::kEffectExplode);
  ui::WindowTitleShifted(kTitlePlaceTop, ui::kAlignCentre, kTitleShiftUp, Slot(ui::kSlotTitle), kMainTitle);
  int row = kIntroFirstRow;
  // An empty string still moves the row on, which gives the blank line at row 6.
  for (std::string_view line : kIntroduction) {
    ui::WriteMarked(row++, kIntroColumn, Slot(ui::kSlotEmphasis), Slot(ui::kSlotBody), line);
  }
}

void ShowFindingBox() {
  ui::ShowStatusBox(Slot(ui::kSlotBody), Slot(ui::kSlotStatusFrame), Slot(ui::kSlotStatusText), kFindingText);
}

// The text in *dir does not tell how the input ended, so the caller has to look at the key
// returned.
ui::KeyCode AskPath(std::string* dir) {
  return ui::InputDialog(dir, kDialogTitle, kDialogPrompt, Slot(ui::kSlotBody), Slot(ui::kSlotInputField),
                         Slot(ui::kSlotStatusText), kPathCharacterClass, ui::kNoHistory);
}

void WritePathLine(const std::string& full_path) {
  ui::WriteMarked(kPathRow, kPathColumn, Slot(ui::kSlotStatusText), Slot(ui::kSlotBody),
                  support::StrCenter(std::string(kPathLabel) + full_path, kPathWidth));
}

void OpenProgressWindow(const std::string& packet_name) {
  ui::OpenFramedWindow(kProgressTop, kProgressLeft, kProgressHeight, kProgressWidth, Slot(ui::kSlotBody),
                       Slot(ui::kSlotBody), ui::kFrameSingle, ui::kShadowRight, ui::kEffectExplode, ui::kEdgeRaised);
  ui::WindowTitle(kTitlePlaceTop, ui::kAlignCentre, Slot(ui::kSlotTitle),
                  std::string(kProgressTitle) + packet_name + " ");
}

// For 53, "STRINGS.VRN" and a title of 45 characters the second part is 11 + 1 + 45 = 57 long and
// gets one blank of padding.
std::string EntryLine(int counter, const std::string& archive_name, const std::string& title) {
  return support::StrAlignLeft(support::NumText(counter, 0, false), kCounterWidth) +
         support::StrAlignLeft(archive_name + " " + title, kEntryTextWidth);
}

// Overwrites the end of the elapsed time on the same row, so the time has to be written again
// after it.
void ShowEntryLine(int counter, const std::string& archive_name, const std::string& title) {
  ui::WriteMarked(kEntryRow, kEntryColumn, Slot(ui::kSlotBody), Slot(ui::kSlotEmphasis),
                  EntryLine(counter, archive_name, title));
}

// The caller owns *bar_state, sets it to 0 before the first entry and passes the same variable for
// the whole run.
void ShowEntryBar(int counter, int total, int32_t* bar_state) {
  ui::DrawProgressBar(kBarRow, kBarColumn, kBarWidth, Slot(ui::kSlotEmphasis), counter, total, bar_state);
}

}  // namespace driver
