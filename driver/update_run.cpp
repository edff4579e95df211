#include "driver/update_run.h"

#include <cstdio>
#include <string_view>

#include "archive/archive_ops.h"
#include "archive/current_archive.h"
#include "archive/entry_list.h"
#include "archive/extraction.h"
#include "archive/status_codes.h"
#include "driver/obsolete_removal.h"
#include "driver/packet.h"
#include "driver/run_state.h"
#include "driver/snippet_install.h"
#include "env/collection_locator.h"
#include "env/extract_text.h"
#include "env/message_box.h"
#include "env/text_collector.h"
#include "fault/exit_chain.h"
#include "host/cp437.h"
#include "host/screen.h"
#include "support/dos_path.h"
#include "support/file_primitives.h"
#include "support/strings.h"
#include "support/timer.h"
#include "ui/colours.h"
#include "ui/input_dialog.h"
#include "ui/keys.h"
#include "ui/progress.h"
#include "ui/screen_writer.h"
#include "ui/windows.h"

namespace driver {
namespace {

constexpr uint8_t kBackgroundCharacter = 177;
constexpr int kExitOk = 0;
constexpr int kExitEmptyPacket = 1;

// The main window: the whole screen, its title centred one row above the
// inner box.
constexpr uint8_t kMainShadow = ui::kNoShadow;
constexpr uint8_t kTitlePlaceTop = 4;
constexpr uint8_t kTitleShiftUp = 1;
constexpr std::string_view kMainTitle = " VORN Disk Update Program ";

constexpr int kIntroFirstRow = 4;
constexpr int kIntroColumn = 5;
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
constexpr std::string_view kPathLabel = "VORN Path : ~";

// The timer runs "for ever": its expiry is never looked at.
constexpr int32_t kTimerSeconds = 2147483647;

// The progress window: rows 15 to 19, columns 5 to 72.
constexpr int kProgressTop = 15;
constexpr int kProgressLeft = 5;
constexpr int kProgressHeight = 5;
constexpr int kProgressWidth = 68;
constexpr std::string_view kProgressTitle = " Update VORN : ";

constexpr int kEntryRow = 16;
constexpr int kEntryColumn = 7;
constexpr int kCounterWidth = 4;
constexpr int kEntryTextWidth = 58;
constexpr int kBarRow = 17;
constexpr int kBarColumn = 7;
constexpr int kBarWidth = 64;

uint8_t Slot(int slot) { return ui::ColourScheme()[static_cast<size_t>(slot)]; }

void WriteStdout(const std::string& cp437_line) {
  const std::string line = host::Cp437ToUtf8(cp437_line);
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

// Step 18: every path through the body that is not fatal ends here.
[[noreturn]] void EndRun() {
  DisposeTargetList();
  archive::ClearList(PacketList());
  CleanUpWorkFile();
  ui::ShowNormalCursor();
  ui::CloseAllWindowsNow();
  host::SetTextAttribute(host::kNeutralAttribute);
  host::ClearWindow();
  fault::Halt(kExitOk);
}

void DrawBackground() {
  ui::HideCursor();
  host::SetTextAttribute(host::kNeutralAttribute);
  host::ClearWindow();
  ui::FillArea(1, 1, host::ScreenRows(), host::ScreenColumns(), host::kNeutralAttribute, kBackgroundCharacter);
}

// Step 5: the work file where PreparePacket put it, or found elsewhere.
void EnsureWorkFile() {
  const std::string name = Packet().work_file_name;
  if (support::FileExists(name)) return;
  const support::LocateResult found = support::LocateFile(name);
  if (!found.found) env::ShowMessage("ERROR : " + name + " file not found !!", true);
  SetWorkFileName(found.path);
}

// Step 6, and the whole-packet check: every entry is decoded once, with
// nothing kept, so a damaged packet is found before the first screen and
// before the collection is touched.
void ReadPacketDirectory() {
  archive::EntryList* packet = PacketList();
  if (packet == nullptr) env::ReportStatus(archive::kStatusOutOfMemory);
  archive::ReadDirectory(Packet().work_file_name, packet);
  archive::CurrentArchive& current = archive::Current();
  // A packet without entries ends the run quietly; the engine's "no
  // entries" is that case, not a failure to show.
  if (packet->count == 0 && (current.status == archive::kStatusOk || current.status == archive::kStatusNoEntries)) {
    archive::CloseArchive();
    fault::Halt(kExitEmptyPacket);
  }
  env::ReportStatus(current.status);
  for (const archive::EntryNode* node = packet->head; node != nullptr; node = node->next) {
    archive::ExtractEntry(*node);
    env::ReportStatus(current.status);
  }
  // Step 7: the packet's own trailer.
  archive::ReadTrailer(&DriverTrailer());
  archive::CloseArchive();
  current.status = archive::kStatusOk;
}

void ShowIntroduction() {
  const int rows = host::ScreenRows();
  const int columns = host::ScreenColumns();
  ui::OpenDialogWindow(1, 1, static_cast<int16_t>(rows), static_cast<int16_t>(columns), static_cast<int16_t>(rows),
                       Slot(ui::kSlotBody), kMainShadow, ui::kEffectExplode);
  ui::WindowTitleShifted(kTitlePlaceTop, ui::kAlignCentre, kTitleShiftUp, Slot(ui::kSlotTitle), kMainTitle);
  int row = kIntroFirstRow;
  for (std::string_view line : kIntroduction) {
    ui::WriteMarked(row++, kIntroColumn, Slot(ui::kSlotEmphasis), Slot(ui::kSlotBody), line);
  }
}

// Steps 10 and 11; answers the key that ended the path input.
ui::KeyCode AskCollectionDir() {
  ui::ShowStatusBox(Slot(ui::kSlotBody), Slot(ui::kSlotStatusFrame), Slot(ui::kSlotStatusText), kFindingText);
  env::FindCollectionDir(&CollectionDir());
  ui::CloseWindowNow();
  return ui::InputDialog(&CollectionDir(), kDialogTitle, kDialogPrompt, Slot(ui::kSlotBody), Slot(ui::kSlotInputField),
                         Slot(ui::kSlotStatusText), kPathCharacterClass, ui::kNoHistory);
}

void OpenProgressWindow() {
  ui::OpenFramedWindow(kProgressTop, kProgressLeft, kProgressHeight, kProgressWidth, Slot(ui::kSlotBody),
                       Slot(ui::kSlotBody), ui::kFrameSingle, ui::kShadowRight, ui::kEffectExplode, ui::kEdgeRaised);
  ui::WindowTitle(kTitlePlaceTop, ui::kAlignCentre, Slot(ui::kSlotTitle),
                  std::string(kProgressTitle) + support::PathName(Packet().work_file_name) + " ");
}

// Step 17.5 for one entry; answers whether it was installed.
bool ProcessEntry(const archive::EntryNode& node) {
  const std::string& dir = CollectionDir();
  if (SnippetPresent(support::StrUpper(support::JoinPath(dir, node.header.archiveName)))) return false;
  archive::OpenArchive(Packet().work_file_name);
  env::ReportStatus(archive::Current().status);
  env::ExtractToTextBuffer(node);
  archive::CloseArchive();
  InstallSnippet(support::JoinPath(dir, node.header.archiveName), &env::SnippetText());
  return true;
}

void InstallLoop(bool batch) {
  archive::EntryList* packet = PacketList();
  int counter = 0;
  int32_t bar_state = 0;
  for (CurrentNode() = packet->head; CurrentNode() != nullptr && !ui::TakeKeyIfWaiting(ui::kKeyEsc);
       CurrentNode() = CurrentNode()->next) {
    const archive::EntryNode& node = *CurrentNode();
    ++counter;
    if (!batch) {
      ui::WriteMarked(kEntryRow, kEntryColumn, Slot(ui::kSlotBody), Slot(ui::kSlotEmphasis),
                      EntryLine(counter, node.header.archiveName, node.header.title));
      ShowElapsed();
      ui::DrawProgressBar(kBarRow, kBarColumn, kBarWidth, Slot(ui::kSlotEmphasis), counter, packet->count, &bar_state);
    }
    const bool installed = ProcessEntry(node);
    if (batch) WriteStdout(BatchEntryLine(counter, node.header.archiveName, node.header.title, installed));
  }
  CurrentNode() = nullptr;
}

void RemovalLine(const std::string& archive_name, uint32_t snippet_id, bool archive_deleted) noexcept {
  try {
    std::string line = "removed " + archive_name + " " + support::HexText(snippet_id, 8);
    if (archive_deleted) line += " (archive deleted)";
    WriteStdout(line);
  } catch (...) {
    // Without memory the line is lost; the removal itself is done.
  }
}

}  // namespace

std::string EntryLine(int counter, const std::string& archive_name, const std::string& title) {
  return support::StrAlignLeft(support::NumText(counter, 0, false), kCounterWidth) +
         support::StrAlignLeft(archive_name + " " + title, kEntryTextWidth);
}

std::string BatchEntryLine(int counter, const std::string& archive_name, const std::string& title,
                           bool installed) {
  return support::StrAlignRight(support::IntText(counter), kCounterWidth) + " " +
         support::StrAlignLeft(archive_name, archive::kArchiveNameFieldSize - 1) + " " +
         (installed ? "installed" : "present  ") + " " + title;
}

void RunUpdate(const RunOptions& options) noexcept {
  const bool batch = options.batch;
  DrawBackground();
  // The text memory block is made at start-up; without it no snippet can be
  // brought over.
  if (env::TheTextBlock().data == nullptr) env::ReportStatus(archive::kStatusOutOfMemory);

  const PrepareOutcome prepared = PreparePacket();
  if (!prepared.ready) {
    env::ShowMessage("We Need AT LEAST " + support::NumText(static_cast<int64_t>(prepared.needed_bytes), 8, false) +
                         " bytes of FREE disk space",
                     true);
  }
  ClearObsoleteTable();
  if (!CreateTargetList()) env::ReportStatus(archive::Current().status);
  EnsureWorkFile();
  ReadPacketDirectory();

  ui::KeyCode key = ui::kKeyEnter;
  if (batch) {
    if (options.collection_dir.has_value()) {
      CollectionDir() = *options.collection_dir;
    } else {
      env::FindCollectionDir(&CollectionDir());
    }
  } else {
    ShowIntroduction();
    key = AskCollectionDir();
  }
  if (key != ui::kKeyEnter || !support::DirExists(CollectionDir())) {
    if (batch) {
      env::ShowMessage(CollectionDir() + " is not a directory; nothing was changed", false);
    }
    EndRun();
  }

  // One program at a time in a collection: the lock is held until the
  // program ends, and every rebuild of the run takes it again on top.
  env::ReportStatus(archive::HoldCollectionLock(CollectionDir()));

  if (!batch) {
    const std::string path = std::string(kPathLabel) + support::FullPath(CollectionDir());
    ui::WriteMarked(kPathRow, kPathColumn, Slot(ui::kSlotStatusText), Slot(ui::kSlotBody),
                    support::StrCenter(path, kPathWidth));
  }
  support::StartTimerSeconds(&RunTimer(), kTimerSeconds);
  if (!batch) OpenProgressWindow();

  if (batch) SetRemovalObserver(RemovalLine);
  RemoveObsoleteSnippets();
  SetRemovalObserver(nullptr);
  InstallLoop(batch);
  EndRun();
}

}  // namespace driver
