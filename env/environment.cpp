#include "env/environment.h"

#include <cstdint>

#include "env/collection_locator.h"
#include "env/reader_config.h"
#include "env/text_collector.h"
#include "fault/exit_chain.h"
#include "fault/fatal_report.h"
#include "fault/file_registry.h"
#include "host/file_system.h"
#include "host/screen.h"
#include "support/dos_path.h"
#include "ui/colours.h"
#include "ui/screen_writer.h"
#include "ui/windows.h"

namespace env {
namespace {

// PacketList's display would stand from row 4 to ScreenRows - 7, from
// column 10. The update run reads only its directory.
constexpr uint8_t kListTop = 4;
constexpr uint8_t kListLeft = 10;
constexpr int kListBottomMargin = 7;

// Printers the host reports: none is attached.
constexpr int kPrinterCount = 0;

archive::EntryList** g_packet_list = nullptr;
std::string g_start_directory;
uint8_t g_saved_video_mode = 0;

uint8_t Slot(int slot) { return ui::ColourScheme()[static_cast<size_t>(slot)]; }

}  // namespace

void InitEnvironment(archive::EntryList** packet_list) noexcept {
  fault::InstallExitProc(EnvironmentExit);

  archive::DisplaySettings display;
  display.top = kListTop;
  display.left = kListLeft;
  display.height = static_cast<uint8_t>(host::ScreenRows() - kListBottomMargin - kListTop + 1);
  display.colours = {Slot(ui::kSlotMenuExtra), Slot(ui::kSlotEmphasis), Slot(ui::kSlotBody),
                     Slot(ui::kSlotBody)};
  g_packet_list = packet_list;
  *g_packet_list = archive::CreateDisplayList(kPacketListTitle, archive::kSortByNumber, display);

  fault::SetStandardActionText(kEnvironmentActionText);
  g_saved_video_mode = host::VideoMode();

  ReaderConfig& config = TheReaderConfig();
  if (ReaderConfigInUse()) ReadReaderConfig(&config);

  const std::string vorn = GetEnvValue(kCollectionVariable);
  if (!vorn.empty() && support::DirExists(vorn)) {
    config.configured_dir = support::PathWithSlash(support::FullPath(vorn));
  }

  g_start_directory.clear();
  host::Fs().GetCurrentDir(&g_start_directory);

  NormaliseReaderConfig(&config, kPrinterCount);
  if (ui::IsMonochromeDisplay()) ui::ApplyScheme(ui::SchemeRowOf(ui::SchemeId::kMonochrome));
  AllocateTextBlock();
}

void EnvironmentExit() noexcept {
  ui::CloseAllWindowsNow();
  fault::CloseAllRegisteredFiles();
  if (ReaderConfigInUse()) {
    WriteReaderConfig(&TheReaderConfig(), host::ScreenRows() > host::kNormalScreenRows);
  }
  if (g_packet_list != nullptr) {
    archive::DisposeList(*g_packet_list);
    *g_packet_list = nullptr;
  }
  ReleaseTextBlock();
  // The host's video mode is the terminal's own, which the screen kit's exit
  // procedure gives back when it leaves the terminal; the saved mode is kept
  // for that moment. What is restored here is the cursor.
  (void)g_saved_video_mode;
  ui::ShowNormalCursor();
  if (!g_start_directory.empty()) host::Fs().SetCurrentDir(g_start_directory);
}

const std::string& StartDirectory() noexcept { return g_start_directory; }

}  // namespace env
