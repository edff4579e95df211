// Snippet installation: is a packet entry already in the collection, and if
// not, putting it there.
//
// A snippet is known by the snippetId of its header; the archive it belongs
// in is named by the same header. Installing writes the snippet's text to a
// temporary file in the run's private work directory, adds that file to the
// target archive (which compresses it again), fills the new entry's header
// from the packet entry and deletes the temporary file; the rebuild that
// adds the entry also writes the trailer with its count raised, so the
// archive changes in one step. A target archive that does not exist yet is created with its topic
// title from the category table.
//
// Both operations act on the current packet entry (CurrentNode()) and use
// TargetList() and DriverTrailer() of the run state. Any archive failure ends
// the program through env::ReportStatus.
#pragma once

#include <cstdint>
#include <string>

#include "archive/archive_format.h"
#include "env/text_buffer.h"

namespace driver {

// The title of an archive whose name is in no row of the category table.
inline constexpr char kUnknownTitle[] = "UNKNOWN TITLE";
// The extension of a temporary snippet file; its name is the entry number in
// at least kSnippetNameDigits digits, zero-filled.
inline constexpr char kSnippetExtension[] = ".PAS";
constexpr int kSnippetNameDigits = 4;

// True when the current packet entry need not be installed into the archive
// at target_path: a file of that name exists and either is no archive (it
// is skipped without a message) or holds an entry of the same snippetId.
// False when the file does not exist or no entry has that id; true without
// a current entry (there is nothing to install). A directory that cannot be
// read ends the program through ReportStatus. The archive is closed
// afterwards and TargetList() left empty.
bool SnippetPresent(const std::string& target_path) noexcept;

// Installs the current packet entry, whose text `text` holds, into the
// archive at target_path:
// - a file there that is no archive is left untouched, nothing installed;
// - a missing archive is created with CategoryTitle(target_path);
// - an archive titled "UNTITLED", or without a readable trailer, gets its
//   category title and a count of the entries it held;
// - the new entry's stored name is the trailer count + 1 as
//   kSnippetNameDigits digits and kSnippetExtension, or the next number
//   whose name no entry of the archive has; the trailer then counts one
//   entry more.
// The temporary file lives in host::WorkDir(), never beside the user's
// files. A failed save of the text or a failed add (its trailer included)
// ends the program through ReportStatus; the archive is then as it was and
// the temporary file is gone. The archive is closed when this returns.
// REQUIRES: CurrentNode() is set.
void InstallSnippet(const std::string& target_path, env::TextBuffer* text) noexcept;

// The topic title for an archive path: the title of the category row whose
// name equals the path's file name, ignoring case, with its blanks trimmed;
// kUnknownTitle when no row has that name.
std::string CategoryTitle(const std::string& path);

// The temporary file name for an entry number: 7 gives "0007.PAS", 10000
// gives "10000.PAS".
std::string SnippetFileName(uint32_t entry_number);

// The copy of the current packet entry's header that FillEntryHeader reads.
archive::EntryHeader& PacketEntryCopy() noexcept;

// The header-fill hook of the add: copies fileTime, fileDate, attribute,
// snippetId, archiveName, title, contributor and keywords, with the header
// bytes of those fields as they stand in the packet, from PacketEntryCopy()
// into *header. Every other field is left as the engine made it.
void FillEntryHeader(archive::EntryHeader* header, const std::string& source_path) noexcept;

}  // namespace driver
