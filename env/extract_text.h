// Bringing a packet snippet into the shared text buffer: the entry is
// decompressed through the text collector into the text memory block, and
// the block is described as the run's TextBuffer. Any failure is reported
// through ReportStatus, which ends the program.
#pragma once

#include "archive/entry_list.h"
#include "env/text_buffer.h"

namespace env {

// The run's one TextBuffer: the snippet last extracted.
TextBuffer& SnippetText() noexcept;

// Extracts node (an entry of the current archive) into the text memory
// block and describes it as SnippetText(): the text is every byte the
// extraction delivered, a byte 26 among them included, followed by the end
// marker 26 unless its last byte already is 26. The view fields are those
// of the snippet view: columns 2 to ScreenColumns - 1, rows 8 to
// ScreenRows - 5, ColourScheme slots 0 and 4, insert, indent and word wrap
// on, view setting 8, text width ScreenColumns - 1, limit 32767.
//
// The block first grows to hold the whole entry; an entry larger than
// kMaxSnippetBytes, or one the heap cannot make room for, fails with status
// 8 before anything is changed. Every failure (8, the engine's status after
// the extraction, 19962 for a damaged body) goes to ReportStatus and ends
// the program.
// REQUIRES: the text memory block has been allocated (AllocateTextBlock).
void ExtractToTextBuffer(const archive::EntryNode& node) noexcept;

}  // namespace env
