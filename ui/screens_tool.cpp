// vorn-screens: a developer's viewer for the installer's screens.
//
// Draws, one after another in the real terminal, the screens the update run
// shows: the background, the main window with the introduction over it, the
// status box, the path dialog, the progress window, a message box and a
// fatal-error window. A key
// moves on to the next one; after the last the terminal is restored and the
// program ends with exit code 0. The screens are drawn through the same
// window manager, writers and colour scheme the installer uses, with sample
// texts where the installer would show live data.
//
//   vorn-screens [--step N]    start at screen N (1-7)
//
// The main window covers the whole 80 x 25 screen, so the background is
// shown on its own first. Screens started past keep their part of the
// picture: from screen 3 on, the main window is drawn first without a wait.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fault/error_catalogue.h"
#include "fault/fatal_report.h"
#include "fault/fatal_window.h"
#include "host/dos_errors.h"
#include "host/screen.h"
#include "host/terminal.h"
#include "support/strings.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/progress.h"
#include "ui/screen_writer.h"
#include "ui/windows.h"

namespace {

constexpr int kFirstStep = 1;
constexpr int kLastStep = 7;
constexpr uint8_t kBackgroundCharacter = 177;
constexpr uint8_t kTitlePlaceTop = 4;  // any place but the bottom: the top row

constexpr std::string_view kMainTitle = " VORN Disk Update Program ";
constexpr std::string_view kIntroduction[10] = {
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
constexpr std::string_view kStatusText = ".. Finding VORN path ";
constexpr std::string_view kDialogTitle = " Update VORN ";
constexpr std::string_view kDialogPrompt = " VORN Files Path : ";

// Sample data standing in for what a run would show.
constexpr std::string_view kSamplePath = "/home/user/vorn";
constexpr std::string_view kSamplePacketName = "VORN0597";
constexpr int kSampleEntry = 53;
constexpr int kSampleEntries = 106;
constexpr std::string_view kSampleArchive = "STRINGS.VRN";
constexpr std::string_view kSampleTitle = "Fast case-insensitive search in a text buffer";
constexpr std::string_view kSampleElapsed = "Time : 0:05";
constexpr std::string_view kSampleMessage = "ERROR : VORN0597.VRN file not found !!";

uint8_t Slot(int slot) { return ui::ColourScheme()[static_cast<size_t>(slot)]; }

void DrawBackground() {
  ui::HideCursor();
  host::SetTextAttribute(host::kNeutralAttribute);
  host::ClearWindow();
  ui::FillArea(1, 1, host::ScreenRows(), host::ScreenColumns(), host::kNeutralAttribute, kBackgroundCharacter);
}

// The main window with the title and the introduction.
void DrawMainWindow() {
  const int rows = host::ScreenRows();
  const int columns = host::ScreenColumns();
  ui::OpenDialogWindow(1, 1, static_cast<int16_t>(rows), static_cast<int16_t>(columns), static_cast<int16_t>(rows),
                       Slot(ui::kSlotBody), ui::kNoShadow, ui::kEffectExplode);
  ui::WindowTitleShifted(kTitlePlaceTop, ui::kAlignCentre, 1, Slot(ui::kSlotTitle), kMainTitle);
  for (int n = 1; n <= 10; ++n) {
    ui::WriteMarked(n + 3, 5, Slot(ui::kSlotEmphasis), Slot(ui::kSlotBody), kIntroduction[n - 1]);
  }
}

void ShowStatus() {
  ui::ShowStatusBox(Slot(ui::kSlotBody), Slot(ui::kSlotStatusFrame), Slot(ui::kSlotStatusText), kStatusText);
  ui::GetKey();
  ui::CloseWindowNow();
}

// The path dialog as it looks while the path is being edited: the same
// window, title, prompt and field the input dialog draws, without the edit.
void ShowPathDialog() {
  const int top = ui::MiddleRow() + 2;
  const int left = ui::MiddleColumn() - host::ScreenColumns() / 3 - 5;
  constexpr int kHeight = 3;
  constexpr int kWidth = 65;
  const uint8_t window = Slot(ui::kSlotBody);
  ui::OpenFramedWindow(top, left, kHeight, kWidth, window, window, ui::kFrameSingle, ui::kShadowLeft,
                       ui::kEffectExplode, ui::kEdgeSunken);
  ui::WindowTitle(kTitlePlaceTop, ui::kAlignCentre, Slot(ui::kSlotStatusText), kDialogTitle);
  ui::WriteAt(kDialogPrompt, top + 1, left + 2, window);
  const int field_column = left + 2 + static_cast<int>(kDialogPrompt.size());
  const int field_width = left + kWidth - 1 - field_column;  // up to the right frame
  ui::WriteAt(support::StrAlignLeft(kSamplePath, field_width), top + 1, field_column, Slot(ui::kSlotInputField));
  ui::PlaceCursor(top + 1, field_column + static_cast<int>(kSamplePath.size()));
  ui::ShowNormalCursor();
  ui::GetKey();
  ui::HideCursor();
  ui::CloseWindow();
}

// The confirmed path line and the progress window part-way through a run.
void ShowProgress() {
  const std::string path_line = support::StrCenter(std::string("VORN Path : ~") + std::string(kSamplePath), 75);
  ui::WriteMarked(22, 4, Slot(ui::kSlotStatusText), Slot(ui::kSlotBody), path_line);
  ui::OpenFramedWindow(15, 5, 5, 68, Slot(ui::kSlotBody), Slot(ui::kSlotBody), ui::kFrameSingle, ui::kShadowRight,
                       ui::kEffectExplode, ui::kEdgeRaised);
  ui::WindowTitle(kTitlePlaceTop, ui::kAlignCentre, Slot(ui::kSlotTitle),
                  std::string(" Update VORN : ") + std::string(kSamplePacketName) + " ");
  const std::string entry =
      support::StrAlignLeft(support::NumText(kSampleEntry, 0, false), 4) +
      support::StrAlignLeft(std::string(kSampleArchive) + " " + std::string(kSampleTitle), 58);
  ui::WriteMarked(16, 7, Slot(ui::kSlotBody), Slot(ui::kSlotEmphasis), entry);
  ui::WriteMarked(16, 59, Slot(ui::kSlotBody), Slot(ui::kSlotEmphasis), kSampleElapsed);
  int32_t bar_state = 0;
  // The first call draws the scale, as the first entry of a run does.
  ui::DrawProgressBar(17, 7, 64, Slot(ui::kSlotEmphasis), 1, kSampleEntries, &bar_state);
  ui::DrawProgressBar(17, 7, 64, Slot(ui::kSlotEmphasis), kSampleEntry, kSampleEntries, &bar_state);
  ui::GetKey();
}

// The message box a fatal message shows, without ending the program.
void ShowMessageBox() {
  ui::ErrorBeepSound();
  const int column = ui::MiddleColumn() - static_cast<int>(kSampleMessage.size()) / 2;
  ui::MessagePrompt(ui::MiddleRow(), column, Slot(ui::kSlotButton), kSampleMessage);
}

// The fatal-error window with its retry and abort buttons; it reads its own
// key and closes itself.
void ShowFatal() {
  fault::FatalWindowContent content;
  content.title = fault::CategoryTitle(fault::kCategoryDisk);
  content.source = "Closefile - " + std::string(kSamplePath) + "/STRINGS.VRN";
  content.code_text = fault::ErrorCodeText(host::kDosAccessDenied);
  content.description = "File access denied ";
  content.action = fault::kInitialActionText;
  content.retry_offered = true;
  fault::ShowFatalWindow(content);
}

bool ParseStep(int argc, char** argv, int* step) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--step") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || value < kFirstStep || value > kLastStep) return false;
      *step = static_cast<int>(value);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int step = kFirstStep;
  if (!ParseStep(argc, argv, &step)) {
    std::fprintf(stderr, "usage: vorn-screens [--step N]   (N = 1..%d)\n", kLastStep);
    return 2;
  }
  switch (host::StartTerminal()) {
    case host::TerminalStart::Started:
      break;
    case host::TerminalStart::NoTerminal:
      std::fprintf(stderr, "%s\n", host::kNoTerminalMessage);
      return 1;
    case host::TerminalStart::Quit:
      return 1;
  }
  support::InitStrings();
  ui::InitScreenWriter();
  ui::InitWindows(host::kNeutralAttribute, false);
  ui::InitKeyboard();
  ui::ApplyScheme(ui::ColourScheme());

  DrawBackground();
  if (step <= 1) ui::GetKey();
  // The main window is the backdrop of every later screen, as in a run.
  DrawMainWindow();
  if (step <= 2) ui::GetKey();
  if (step <= 3) ShowStatus();
  if (step <= 4) ShowPathDialog();
  if (step <= 5) ShowProgress();
  if (step <= 6) ShowMessageBox();
  ShowFatal();

  ui::ShowNormalCursor();
  ui::CloseAllWindowsNow();
  host::SetTextAttribute(host::kNeutralAttribute);
  host::ClearWindow();
  host::StopTerminal();
  return 0;
}
