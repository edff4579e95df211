#include "env/extract_text.h"

#include "archive/current_archive.h"
#include "archive/extraction.h"
#include "archive/status_codes.h"
#include "env/message_box.h"
#include "env/text_collector.h"
#include "host/screen.h"
#include "ui/colours.h"

namespace env {

namespace {

// Rows and view setting of the snippet view.
constexpr int kViewTopRow = 8;
constexpr int kViewRowsBelow = 5;
constexpr uint8_t kSnippetViewSetting = 8;

TextBuffer snippet_text;

uint16_t CollectBlock(void* /*context*/, const uint8_t* bytes, size_t length) {
  // The block was made large enough for the whole entry before the
  // extraction began; a block that still does not fit is a lost byte.
  return CollectText(bytes, static_cast<uint32_t>(length)) ? archive::kStatusOk
                                                           : archive::kStatusOutOfMemory;
}

TextView SnippetView() {
  const int columns = host::ScreenColumns();
  const int rows = host::ScreenRows();
  TextView view;
  view.left_column = 2;
  view.top_row = kViewTopRow;
  view.right_column = static_cast<uint8_t>(columns - 1);
  view.bottom_row = static_cast<uint8_t>(rows - kViewRowsBelow);
  view.text_attribute = ui::ColourScheme()[ui::kSlotBody];
  view.control_attribute = ui::ColourScheme()[ui::kSlotStatusText];
  view.insert = true;
  view.indent = true;
  view.word_wrap = true;
  view.view_setting = kSnippetViewSetting;
  view.reserved = 0;
  view.text_width = static_cast<uint8_t>(columns - 1);
  view.limit = kDefaultTextLimit;
  return view;
}

}  // namespace

TextBuffer& SnippetText() noexcept { return snippet_text; }

void ExtractToTextBuffer(const archive::EntryNode& node) noexcept {
  archive::CurrentArchive& current = archive::Current();
  // The DOS design cut a snippet at the block's size and installed the
  // damaged copy; here the block grows first, and an entry that cannot be
  // held whole is refused before anything is changed.
  if (!EnsureTextCapacity(node.header.unpackedSize)) {
    current.status = archive::kStatusOutOfMemory;
    ReportStatus(current.status);
  }
  StartCollecting();
  archive::SetOutputSink({CollectBlock, nullptr});
  archive::ExtractEntry(node);
  if (current.status != archive::kStatusOk) ReportStatus(current.status);
  const TextBlock& block = TheTextBlock();
  InitTextBuffer(&snippet_text, SnippetView(), block.capacity, block.data, CollectedBytes());
}

}  // namespace env
