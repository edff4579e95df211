// vorn-screens: a developer's viewer for the installer's screens.
//
// Draws, one after another in the real terminal, the screens the update run
// shows: the background, the main window with the introduction over it, the
// status box, the path dialog, the progress window, a message box and a
// fatal-error window. A key moves on to the next one (Enter or Esc in the
// path dialog, which is the installer's own and edits the sample path);
// after the last the terminal is restored and the program ends with exit
// code 0. The screens are drawn by the update run's
// own drawing code, with sample texts where the installer would show live
// data.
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

#include "driver/run_screens.h"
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
constexpr uint8_t kTitlePlaceTop = 4;  // any place but the bottom: the top row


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

void ShowStatus() {
  driver::ShowFindingBox();
  ui::GetKey();
  ui::CloseWindowNow();
}

// The path dialog, the installer's own: the key that ends the edit moves on.
void ShowPathDialog() {
  std::string path(kSamplePath);
  driver::AskPath(&path);
}

// The confirmed path line and the progress window part-way through a run.
void ShowProgress() {
  driver::WritePathLine(std::string(kSamplePath));
  driver::OpenProgressWindow(std::string(kSamplePacketName));
  driver::ShowEntryLine(kSampleEntry, std::string(kSampleArchive), std::string(kSampleTitle));
  ui::WriteMarked(16, 59, Slot(ui::kSlotBody), Slot(ui::kSlotEmphasis), kSampleElapsed);
  int32_t bar_state = 0;
  // The first call draws the scale, as the first entry of a run does.
  driver::ShowEntryBar(1, kSampleEntries, &bar_state);
  driver::ShowEntryBar(kSampleEntry, kSampleEntries, &bar_state);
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

  driver::DrawBackground();
  if (step <= 1) ui::GetKey();
  // The main window is the backdrop of every later screen, as in a run.
  driver::ShowIntroduction();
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
