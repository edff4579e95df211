/*
 * Holds the run's shared state in file-level variables and hands most of it out by reference, so a
 * caller can replace a list pointer or the current node by assigning to the accessor's result.
 * Only the target list is made and released here; the elapsed time display reads the run timer and
 * the screen flag.
 */
#include "driver/run_state.h"

#include "archive/current_archive.h"
#include "archive/status_codes.h"
#include "ui/colours.h"
#include "ui/screen_writer.h"

namespace driver {

namespace {

std::string g_collection_dir;
archive::EntryList* g_packet_list = nullptr;
archive::EntryList* g_target_list = nullptr;
const archive::EntryNode* g_current_node = nullptr;
archive::ArchiveTrailer g_driver_trailer;
support::ElapsedTimer g_run_timer;
bool g_screen_run = true;

}  // namespace

std::string& CollectionDir() noexcept { return g_collection_dir; }

archive::EntryList*& PacketList() noexcept { return g_packet_list; }

archive::EntryList*& TargetList() noexcept { return g_target_list; }

// A list that already exists is kept as it is, not emptied, and the answer is still true.
bool CreateTargetList() noexcept {
  if (g_target_list == nullptr) g_target_list = archive::CreateList();
  if (g_target_list == nullptr) {
    archive::Current().status = archive::kStatusOutOfMemory;
    return false;
  }
  return true;
}

void DisposeTargetList() noexcept {
  archive::DisposeList(g_target_list);
  // Without this CreateTargetList would take the released list for a live one.
  g_target_list = nullptr;
}

const archive::EntryNode*& CurrentNode() noexcept { return g_current_node; }

archive::ArchiveTrailer& DriverTrailer() noexcept { return g_driver_trailer; }

support::ElapsedTimer& RunTimer() noexcept { return g_run_timer; }

bool ScreenRun() noexcept { return g_screen_run; }

void SetScreenRun(bool on_screen) noexcept { g_screen_run = on_screen; }

void ShowElapsed() noexcept {
  if (!g_screen_run) return;
  // Building the text can throw, and an exception leaving a noexcept function would end the
  // program.
  try {
    const std::string text = kElapsedLabel + support::ElapsedText(g_run_timer);
    const ui::SchemeRow& scheme = ui::ColourScheme();
    ui::WriteMarked(kElapsedRow, kElapsedColumn, scheme[ui::kSlotBody], scheme[ui::kSlotEmphasis], text);
  } catch (...) {
    // Without memory for the text the time is simply not updated.
  }
}

}  // namespace driver
