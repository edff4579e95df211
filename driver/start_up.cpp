#include "driver/start_up.h"

#include "driver/run_state.h"

#include <cstdio>
#include <string>

#include "archive/archive_ops.h"
#include "archive/current_archive.h"
#include "archive/status_codes.h"
#include "env/collection_locator.h"
#include "env/message_box.h"
#include "env/reader_config.h"
#include "env/text_collector.h"
#include "fault/exit_chain.h"
#include "fault/fatal_report.h"
#include "fault/file_registry.h"
#include "fault/runtime_trap.h"
#include "fault/stop_requests.h"
#include "fault/vector_registry.h"
#include "host/cp437.h"
#include "host/file_system.h"
#include "host/screen.h"
#include "host/terminal.h"
#include "support/dos_path.h"
#include "support/strings.h"
#include "ui/colours.h"
#include "ui/input_dialog.h"
#include "ui/keys.h"
#include "ui/screen_writer.h"
#include "ui/sound.h"
#include "ui/windows.h"

namespace driver {
namespace {

// The action line of the fatal-error report in this program.
constexpr char kActionText[] = "Print Screen And Notify MORVEX";

// PacketList as the environment module makes it: a display list titled
// " Messages " whose window would stand at rows 4 to ScreenRows - 7 from
// column 10. The update run reads only its directory.
constexpr char kPacketListTitle[] = " Messages ";
constexpr uint8_t kListTop = 4;
constexpr uint8_t kListLeft = 10;
constexpr int kListBottomMargin = 7;

// Printers the host reports: none is attached.
constexpr int kPrinterCount = 0;

std::string g_start_directory;
uint8_t g_saved_video_mode = 0;

uint8_t Slot(int slot) { return ui::ColourScheme()[static_cast<size_t>(slot)]; }

// The screen kit's exit procedure: the last picture goes out and the
// terminal is left as it was found.
void TerminalExit() { host::StopTerminal(); }

void PrinterExit() { ui::ClosePrinter(); }

// The environment module's exit procedure; it runs first at every exit.
void EnvironmentExit() {
  ui::CloseAllWindowsNow();
  fault::CloseAllRegisteredFiles();
  if (env::ReaderConfigInUse()) {
    env::WriteReaderConfig(&env::TheReaderConfig(), host::ScreenRows() > host::kNormalScreenRows);
  }
  archive::DisposeList(PacketList());
  PacketList() = nullptr;
  env::ReleaseTextBlock();
  // The host's video mode is the terminal's, which the screen kit's exit
  // procedure gives back; what is left here is the cursor.
  (void)g_saved_video_mode;
  ui::ShowNormalCursor();
  if (!g_start_directory.empty()) host::Fs().SetCurrentDir(g_start_directory);
}

void StartEnvironment() {
  fault::InstallExitProc(EnvironmentExit);

  archive::DisplaySettings display;
  display.top = kListTop;
  display.left = kListLeft;
  display.height = static_cast<uint8_t>(host::ScreenRows() - kListBottomMargin - kListTop + 1);
  display.colours = {Slot(ui::kSlotMenuExtra), Slot(ui::kSlotEmphasis), Slot(ui::kSlotBody), Slot(ui::kSlotBody)};
  // The sort order is the one in force now, before the settings are read.
  PacketList() = archive::CreateDisplayList(kPacketListTitle, archive::kSortByNumber, display);

  fault::SetStandardActionText(kActionText);
  g_saved_video_mode = host::VideoMode();

  env::ReaderConfig& config = env::TheReaderConfig();
  if (env::ReaderConfigInUse()) env::ReadReaderConfig(&config);

  const std::string vorn = env::GetEnvValue(env::kCollectionVariable);
  if (!vorn.empty() && support::DirExists(vorn)) {
    config.configured_dir = support::PathWithSlash(support::FullPath(vorn));
  }

  g_start_directory.clear();
  host::Fs().GetCurrentDir(&g_start_directory);

  env::NormaliseReaderConfig(&config, kPrinterCount);
  if (ui::IsMonochromeDisplay()) ui::ApplyScheme(ui::SchemeRowOf(ui::SchemeId::kMonochrome));
  env::AllocateTextBlock();
}

}  // namespace

StartUpResult StartUp(StartUpMode mode) noexcept {
  if (mode == StartUpMode::Screen) {
    switch (host::StartTerminal()) {
      case host::TerminalStart::Started:
        break;
      case host::TerminalStart::NoTerminal:
        return StartUpResult::NoTerminal;
      case host::TerminalStart::Quit:
        return StartUpResult::Quit;
    }
    fault::InstallExitProc(TerminalExit);
  } else {
    SetScreenRun(false);
    // Without a screen every message is one line on standard error.
    env::SetMessageLineWriter([](std::string_view line) noexcept {
      const std::string text = host::Cp437ToUtf8(std::string(line));
      std::fprintf(stderr, "%s\n", text.c_str());
    });
  }

  ui::CalibrateDelay();
  ui::InitScreenWriter();
  ui::InitPrinter();
  fault::InstallExitProc(PrinterExit);
  support::InitStrings();
  ui::InitWindows(host::kNeutralAttribute, false);
  ui::InitKeyboard();
  support::InitDosPath();
  fault::InstallTrap();
  fault::InitFatalReport();
  fault::InitFileRegistry();
  ui::InitLineEditor();
  fault::InitVectorRegistry();
  archive::EngineInit();
  env::InitEnvLookup();
  fault::InstallStopHandling();
  StartEnvironment();
  return StartUpResult::Ready;
}

const std::string& StartDirectory() noexcept { return g_start_directory; }

}  // namespace driver
