// Archive operations: adding files to the current archive as new entries and
// deleting entries selected by name. Neither edits an archive in place: each
// rebuilds it into a temporary file beside it and puts the new file in its
// place in one atomic rename, so at every moment the archive exists under its
// own name, complete, as it was or as it is meant to become.
//
// A rebuild:
// - holds the collection directory's lock (HoldCollectionLock) and a host
//   critical section, so a stop request waits until it has committed or been
//   abandoned;
// - removes a temporary file that an interrupted run left behind (a link
//   planted there is removed, never followed);
// - writes the new archive under the archive's base name with the extension
//   kRewriteExtension, created exclusively, in full, flushes it to disk,
//   renames it over the archive and flushes the directory;
// - leaves the archive untouched and no temporary file on every failure.
// A rebuild writes a trailer after its end byte when one was set with
// SetRewriteTrailer, so that the entries and the trailer change in the same
// rename; otherwise the new archive ends at its end byte. After AddFile, AddFiles and DeleteEntries the current archive
// is closed, whatever the outcome (except AddFiles with an empty list, which
// touches nothing).
//
// Results come back in Current().status; nothing here throws or ends the
// program. All file access goes through host::Fs().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/entry_list.h"
#include "archive/status_codes.h"

namespace archive {

// The extension of the temporary file a rebuild writes beside the archive.
inline constexpr char kRewriteExtension[] = ".)2(";
// The extension of the old archive's second name on the DOS design; never
// written here, but never added to an archive either.
inline constexpr char kOldArchiveExtension[] = ".)1(";
// How long a rebuild waits for the collection directory's lock.
constexpr int kCollectionLockTimeoutMs = 10000;
// Bytes read from a file or an archive at a time.
constexpr uint32_t kRewriteBlockBytes = 4096;

// Fills the header of an added file. It gets the header with every field the
// engine knows (method, sizes, time stamp, stored name; attribute 0 and
// empty strings) and the path of the file being added, and may change any
// field; method, sizes and dataCrc are set again after it. A stored name it
// makes longer than kMaxStoredNameLength fails the add with
// kStatusNameTooLong.
using HeaderFillHook = void (*)(EntryHeader* header, const std::string& source_path) noexcept;

enum class EngineOption : uint8_t {
  // An added file's stored name is its file name without the directory.
  StoreNamesWithoutDirectory,
};

// Empties the header-fill hook, clears every option and removes the
// extraction's output sink. Called once at start-up.
void EngineInit() noexcept;

// Installs the header-fill hook (nullptr: none); it stays until replaced.
void SetHeaderFillHook(HeaderFillHook hook) noexcept;

void SetEngineOption(EngineOption option) noexcept;
void ClearEngineOption(EngineOption option) noexcept;
bool EngineOptionSet(EngineOption option) noexcept;

// Takes the lock of the collection directory `dir` ("" = the current
// directory), waiting up to kCollectionLockTimeoutMs. Holds are counted per
// directory within the program, so a run that holds the lock can still
// rebuild archives there; each successful hold needs one release. Returns
// kStatusOk, kStatusCollectionBusy when another program keeps the lock, or
// the host's error when the directory cannot be opened. Leaves status alone.
StatusCode HoldCollectionLock(const std::string& dir) noexcept;
void ReleaseCollectionLock(const std::string& dir) noexcept;

// Adds the files that path names (the last component may hold the wildcards
// "?" and "*") to the current archive, replacing entries of the same stored
// name. As AddFiles with a one-pattern list.
void AddFile(const std::string& path) noexcept;

// Adds the files the patterns name (each pattern's `specDir` + `specName` +
// "." + `specExt` as a host path pattern; see AddPathPatterns) to the current
// archive. As AddPaths.
void AddFiles(const NameSpecList& patterns) noexcept;

// Adds the files that each path pattern names to the current archive (opened
// by OpenArchive, or prepared by CreateArchive).
//
// Each pattern's directory is searched for normal files (hidden files and
// directories excluded) whose names match its last component. Every file is
// stored under its path, upper-cased, or (StoreNamesWithoutDirectory) its
// file name alone, upper-cased. Files and existing entries are merged by
// stored name, split into directory, base name and extension and compared
// part by part: a file goes before the first entry whose name is above its
// own and replaces an entry of exactly its stored name in place, so an
// archive in name order keeps its order. The same stored name given twice is
// added once, from the file named last. The archive's temporary names
// (kRewriteExtension, kOldArchiveExtension, beside the archive) are never
// added. Each file is compressed ("-vn1-"), or stored as it is ("-vn0-")
// when that is not shorter or the file is empty.
//
// status (the archive unchanged in every failure):
// - kStatusNoFilesToAdd: no patterns; nothing touched;
// - kStatusFileNotFound: a pattern matches no file;
// - kStatusNameTooLong: a stored name would be longer than
//   kMaxStoredNameLength (checked before anything is changed);
// - kStatusBadFormat: an existing header fails its tests;
// - kStatusDiskFull (101): a write that takes fewer bytes than asked;
// - kStatusReadPastEof (100): a file or body read that stops short;
// - kStatusOutOfMemory; kStatusCollectionBusy; kStatusCannotCreate when a
//   new archive's name was taken meanwhile; the host's result of a failed
//   open, create, flush or rename.
// On success isNew is cleared.
void AddPaths(const std::vector<std::string>& patterns) noexcept;

// Removes from the current archive every entry whose storedName matches
// `names` (MatchesNameSpecList; an empty list matches every entry). When no
// entry matches, the archive is rebuilt unchanged and status is 0. A damaged
// header abandons the rebuild with its status (kStatusBadFormat or a read
// result).
void DeleteEntries(const NameSpecList& names) noexcept;

// The trailer the next rebuild (AddFile, AddFiles, AddPaths, DeleteEntries)
// writes after its end byte: trailer's title, the banner kBannerText and the
// entry count `count` (its low 16 bits), or the number of entries the
// rebuild writes when count is 0. The next of those calls takes it whatever
// its outcome, also when it ends before rebuilding anything.
void SetRewriteTrailer(const ArchiveTrailer& trailer, uint32_t count) noexcept;

// The number of entries the last committed rebuild wrote, and of those that
// the rebuild removed or replaced; both 0 after a failed one.
struct RewriteCounts {
  uint32_t written = 0;
  uint32_t removed = 0;
};
RewriteCounts LastRewriteCounts() noexcept;

// The temporary name a rebuild of archive_name writes: its directory and base
// name (up to the first ".") with kRewriteExtension.
std::string RewriteName(const std::string& archive_name);

// The stored name an added file gets under the current option.
std::string StoredNameFor(const std::string& path);

}  // namespace archive
