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
#include "driver/run_screens.h"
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

constexpr int kExitOk = 0;
constexpr int kExitEmptyPacket = 1;

// The timer runs "for ever": its expiry is never looked at.
constexpr int32_t kTimerSeconds = 2147483647;

// The counter column of a batch line, as wide as the progress window's.
constexpr int kCounterWidth = 4;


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

// Steps 10 and 11; answers the key that ended the path input.
ui::KeyCode AskCollectionDir() {
  ShowFindingBox();
  env::FindCollectionDir(&CollectionDir());
  ui::CloseWindowNow();
  return AskPath(&CollectionDir());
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
      ShowEntryLine(counter, node.header.archiveName, node.header.title);
      ShowElapsed();
      ShowEntryBar(counter, packet->count, &bar_state);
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
    WritePathLine(support::FullPath(CollectionDir()));
  }
  support::StartTimerSeconds(&RunTimer(), kTimerSeconds);
  if (!batch) OpenProgressWindow(support::PathName(Packet().work_file_name));

  if (batch) SetRemovalObserver(RemovalLine);
  RemoveObsoleteSnippets();
  SetRemovalObserver(nullptr);
  InstallLoop(batch);
  EndRun();
}

}  // namespace driver
