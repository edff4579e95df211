#include "archive/archive_ops.h"

#include <algorithm>
#include <new>
#include <tuple>
#include <utility>

#include "archive/crc.h"
#include "archive/current_archive.h"
#include "archive/extraction.h"
#include "archive/lzhuf.h"
#include "host/file_system.h"
#include "host/signals.h"
#include "support/dos_path.h"
#include "support/strings.h"

namespace archive {
namespace {

// Files an add takes: normal and read-only files; hidden files and
// directories are left out.
constexpr uint8_t kAddableFiles = host::kAttrReadOnly | host::kAttrArchive;

// StrCompareNoCase's answer for equal texts.
constexpr int kSameText = 1;

HeaderFillHook g_hook = nullptr;
bool g_store_without_directory = false;
RewriteCounts g_counts;

// The trailer set for the next rebuild.
struct PendingTrailer {
  bool set = false;
  bool failed = false;  // it could not be kept (no memory)
  ArchiveTrailer trailer;
  uint32_t count = 0;
};
PendingTrailer g_pending_trailer;

// Hands the pending trailer to one operation and drops it when that ends.
class TrailerTaken {
 public:
  TrailerTaken() = default;
  ~TrailerTaken() {
    g_pending_trailer.set = false;
    g_pending_trailer.failed = false;
  }
  TrailerTaken(const TrailerTaken&) = delete;
  TrailerTaken& operator=(const TrailerTaken&) = delete;
};

// Locks of collection directories held by this program, with their counts.
struct HeldLock {
  std::string dir;
  int lock = -1;
  int holds = 0;
};
std::vector<HeldLock> g_locks;

std::string LockKey(const std::string& dir) {
  const std::string resolved = dir.empty() ? std::string() : host::Fs().Resolve(dir);
  return support::StripTrailingSlash(support::FullPath(resolved));
}

// One file to add: where it is, and the name it will be stored under split
// into the parts the merge compares.
struct FileItem {
  std::string path;
  std::string stored;
  support::PathParts key;
};

bool KeyLess(const support::PathParts& a, const support::PathParts& b) {
  return std::tie(a.dir, a.name, a.ext) < std::tie(b.dir, b.name, b.ext);
}

// One entry of the old archive: its stored name and the byte range of its
// header and body.
struct ExistingEntry {
  std::string stored;
  support::PathParts key;
  uint32_t begin = 0;
  uint32_t end = 0;
};

// The state of one rebuild, from BeginRewrite to CommitRewrite or
// AbandonRewrite. The old archive is the current archive, open for reading.
struct Rewrite {
  std::string archive_path;
  std::string temp_path;
  std::string dir;
  host::Handle out = host::kNoHandle;
  bool created = false;
  bool locked = false;
  bool critical = false;
  uint64_t out_pos = 0;
  std::vector<uint8_t> block;
  RewriteCounts counts;
};

StatusCode& Status() noexcept { return Current().status; }

// Ends what BeginRewrite started: the old archive closed, the lock released
// and the critical section left (a stop request waiting on it may end the
// program right here, with the archive complete).
void FinishRewrite(Rewrite* r) noexcept {
  CloseArchive();
  if (r->locked) ReleaseCollectionLock(r->dir);
  r->locked = false;
  if (r->critical) host::EndCriticalSection();
  r->critical = false;
}

// Drops the new archive and keeps the old one; status keeps the failure
// that caused it.
void AbandonRewrite(Rewrite* r) noexcept {
  if (r->out != host::kNoHandle) host::Fs().Close(r->out);
  r->out = host::kNoHandle;
  if (r->created) host::Fs().Remove(r->temp_path);
  r->created = false;
  g_counts = RewriteCounts{};
  FinishRewrite(r);
}

bool BeginRewrite(Rewrite* r) noexcept {
  CurrentArchive& a = Current();
  const bool is_new = a.isNew;
  CloseArchive();
  try {
    r->archive_path = a.archiveName;
    r->temp_path = RewriteName(a.archiveName);
    r->dir = support::PathDir(a.archiveName);
    r->block.resize(kRewriteBlockBytes);
  } catch (...) {
    Status() = kStatusOutOfMemory;
    return false;
  }
  host::BeginCriticalSection();
  r->critical = true;
  Status() = HoldCollectionLock(r->dir);
  if (Status() != kStatusOk) {
    FinishRewrite(r);
    return false;
  }
  r->locked = true;
  // What an interrupted run left behind goes first. Removing never follows a
  // link planted under the name: the link itself goes.
  host::Fs().Remove(r->temp_path);
  if (is_new) {
    // The name was free when the archive was prepared; another program may
    // have taken it since, and that file must not be replaced.
    host::Handle h = host::kNoHandle;
    if (host::Fs().Open(r->archive_path, host::OpenMode::Read, &h) == host::kDosOk) {
      host::Fs().Close(h);
      Status() = kStatusCannotCreate;
      FinishRewrite(r);
      return false;
    }
    a.status = kStatusOk;
  } else {
    OpenArchive(r->archive_path, host::OpenMode::Read);
    if (Status() != kStatusOk) {
      FinishRewrite(r);
      return false;
    }
  }
  a.isNew = is_new;
  Status() = host::Fs().CreateExclusive(r->temp_path, &r->out);
  if (Status() != kStatusOk) {
    r->out = host::kNoHandle;
    AbandonRewrite(r);
    return false;
  }
  r->created = true;
  r->out_pos = 0;
  return true;
}

// Writes the end byte (and the trailer set for the rebuild), cuts the new
// archive there, flushes it and renames it over the archive.
void CommitRewrite(Rewrite* r) noexcept {
  host::FileSystem& fs = host::Fs();
  // The end byte, and the trailer when one was set.
  uint8_t tail[1 + kTrailerLength];
  uint32_t tail_length = 1;
  tail[0] = kEndByte;
  StatusCode s = g_pending_trailer.failed ? kStatusOutOfMemory : kStatusOk;
  if (g_pending_trailer.set) {
    ArchiveTrailer& t = g_pending_trailer.trailer;
    t.entryCount = static_cast<uint16_t>(g_pending_trailer.count != 0 ? g_pending_trailer.count : r->counts.written);
    t.EncodeTo(tail + 1);
    tail_length += kTrailerLength;
  }
  if (s == kStatusOk) s = fs.Seek(r->out, r->out_pos);
  if (s == kStatusOk) {
    const host::IoResult w = fs.Write(r->out, tail, tail_length);
    s = w.error != kStatusOk ? w.error : (w.bytes < tail_length ? kStatusDiskFull : kStatusOk);
  }
  if (s == kStatusOk) s = fs.Truncate(r->out);
  if (s == kStatusOk) s = fs.Sync(r->out);
  if (s == kStatusOk) {
    s = fs.Close(r->out);
    r->out = host::kNoHandle;
  }
  if (s == kStatusOk) s = fs.Rename(r->temp_path, r->archive_path);
  if (s != kStatusOk) {
    Status() = s;
    AbandonRewrite(r);
    return;
  }
  r->created = false;
  // The rename is done and visible. A directory that cannot be flushed does
  // not undo it, and reporting a failure here would tell the caller that
  // the archive is as it was, which it no longer is.
  fs.SyncDir(r->dir.empty() ? std::string(".") : support::StripTrailingSlash(r->dir));
  Current().isNew = false;
  g_counts = r->counts;
  FinishRewrite(r);
}

StatusCode WriteResult(const host::IoResult& w, uint32_t asked) noexcept {
  if (w.error != kStatusOk) return w.error;
  return w.bytes < asked ? kStatusDiskFull : kStatusOk;
}

StatusCode WriteOut(Rewrite* r, const uint8_t* bytes, uint32_t length) noexcept {
  const StatusCode s = WriteResult(host::Fs().Write(r->out, bytes, length), length);
  if (s == kStatusOk) r->out_pos += length;
  return s;
}

StatusCode SeekOut(Rewrite* r, uint64_t pos) noexcept {
  const StatusCode s = host::Fs().Seek(r->out, pos);
  if (s == kStatusOk) r->out_pos = pos;
  return s;
}

// Copies bytes [begin, end) of the old archive to the new one, unchanged.
StatusCode CopyOldRange(Rewrite* r, uint32_t begin, uint32_t end) noexcept {
  host::FileSystem& fs = host::Fs();
  StatusCode s = fs.Seek(Current().file, begin);
  uint32_t left = end - begin;
  while (s == kStatusOk && left > 0) {
    const uint32_t ask = std::min(left, kRewriteBlockBytes);
    const host::IoResult got = fs.Read(Current().file, r->block.data(), ask);
    if (got.error != kStatusOk) return got.error;
    if (got.bytes < ask) return kStatusReadPastEof;
    s = WriteOut(r, r->block.data(), ask);
    left -= ask;
  }
  return s;
}

// Compresses the file into the new archive and writes its header in front of
// the body: the header's place is kept free while the body is written.
StatusCode AppendFile(Rewrite* r, const FileItem& item) noexcept {
  host::FileSystem& fs = host::Fs();
  host::Handle file = host::kNoHandle;
  StatusCode s = fs.Open(item.path, host::OpenMode::Read, &file);
  if (s != kStatusOk) return s;

  EntryHeader h;
  try {
    h.method = kMethodCompressed;
    h.storedName = item.stored;
  } catch (...) {
    fs.Close(file);
    return kStatusOutOfMemory;
  }
  uint8_t attributes = 0;
  // A file without readable attributes or time stamp is still added; the
  // fields then stay 0.
  if (fs.GetAttributes(item.path, &attributes) == kStatusOk) h.attribute = attributes;
  fs.GetFileTime(item.path, &h.fileTime, &h.fileDate);

  const uint64_t header_pos = r->out_pos;
  const uint64_t body_pos = header_pos + kHeaderOverhead + item.stored.size();
  uint16_t crc = 0;
  uint32_t text_size = 0;
  uint32_t code_size = 0;
  s = SeekOut(r, body_pos);

  // The file is read in blocks, each folded into the CRC as it arrives; a
  // short block ends the input. The data stored is what was read, so a file
  // that changes meanwhile still gives a sound entry.
  bool input_ended = false;
  auto source = [&](uint8_t* buffer, size_t capacity, size_t* count) -> uint16_t {
    *count = 0;
    if (input_ended) return kStatusOk;
    const uint32_t ask = static_cast<uint32_t>(std::min<size_t>(capacity, kRewriteBlockBytes));
    const host::IoResult got = fs.Read(file, buffer, ask);
    if (got.error != kStatusOk) return got.error;
    if (got.bytes < ask) input_ended = true;
    crc = Crc16Update(crc, buffer, got.bytes);
    text_size += got.bytes;
    *count = got.bytes;
    return kStatusOk;
  };
  auto sink = [&](const uint8_t* bytes, size_t length) -> uint16_t {
    return WriteOut(r, bytes, static_cast<uint32_t>(length));
  };
  if (s == kStatusOk) {
    // An empty file still runs the codec (its one code is dropped below):
    // the size is known only once the input has ended.
    const LzhufEncodeResult result = LzhufEncode(SourceOf(source), SinkOf(sink));
    s = result.status;
    code_size = result.code_size;
  }
  if (s == kStatusOk && g_hook != nullptr) {
    h.packedSize = code_size;
    h.unpackedSize = text_size;
    g_hook(&h, item.path);
  }
  if (s == kStatusOk) {
    try {
      h.method = kMethodCompressed;
      h.storedName = item.stored;
    } catch (...) {
      s = kStatusOutOfMemory;
    }
  }
  h.packedSize = code_size;
  h.unpackedSize = text_size;
  if (s == kStatusOk && (code_size > text_size || text_size == 0)) {
    // Compression did not pay: the body is the file itself.
    s = SeekOut(r, body_pos);
    if (s == kStatusOk) s = fs.Seek(file, 0);
    uint32_t left = text_size;
    crc = 0;
    while (s == kStatusOk && left > 0) {
      const uint32_t ask = std::min(left, kRewriteBlockBytes);
      const host::IoResult got = fs.Read(file, r->block.data(), ask);
      if (got.error != kStatusOk) {
        s = got.error;
      } else if (got.bytes < ask) {
        s = kStatusReadPastEof;
      } else {
        crc = Crc16Update(crc, r->block.data(), ask);
        s = WriteOut(r, r->block.data(), ask);
        left -= ask;
      }
    }
    h.method = kMethodStored;
    h.packedSize = text_size;
    code_size = text_size;
  }
  fs.Close(file);
  if (s != kStatusOk) return s;

  h.dataCrc = crc;
  SealHeader(&h);
  std::vector<uint8_t> bytes;
  try {
    if (!EncodeEntryHeader(h, &bytes)) return kStatusNameTooLong;
  } catch (...) {
    return kStatusOutOfMemory;
  }
  s = SeekOut(r, header_pos);
  if (s == kStatusOk) s = WriteOut(r, bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (s == kStatusOk) s = SeekOut(r, body_pos + code_size);
  return s;
}

// True when path names one of the archive's temporary files.
bool IsTemporaryName(const std::string& path, const std::string& archive_path) {
  const support::PathParts archive = support::SplitPath(archive_path);
  const std::string file_name = support::FileNameOf(path);
  for (const char* ext : {kRewriteExtension, kOldArchiveExtension}) {
    if (support::StrCompareNoCase(file_name, archive.name + ext) != kSameText) continue;
    if (LockKey(support::PathDir(path)) == LockKey(archive.dir)) return true;
  }
  return false;
}

// The files the patterns name, sorted by stored name, each stored name once
// (the file named last wins). False with status set when a pattern finds
// nothing or a name does not fit.
bool ExpandPatterns(const std::vector<std::string>& patterns, const std::string& archive_path,
                    std::vector<FileItem>* files) {
  for (const std::string& pattern : patterns) {
    host::FindState state;
    StatusCode s = host::Fs().FindFirst(pattern, kAddableFiles, &state);
    if (s == host::kDosNoMoreFiles) s = kStatusFileNotFound;
    if (s != kStatusOk) {
      Status() = s;
      return false;
    }
    const std::string dir = support::PathDir(pattern);
    host::FoundEntry found;
    while (host::Fs().FindNext(&state, &found) == host::kDosOk) {
      FileItem item;
      item.path = dir + found.name;
      if (IsTemporaryName(item.path, archive_path)) continue;
      item.stored = StoredNameFor(item.path);
      if (item.stored.size() > kMaxStoredNameLength) {
        Status() = kStatusNameTooLong;
        return false;
      }
      item.key = support::SplitPath(item.stored);
      files->push_back(std::move(item));
    }
  }
  std::stable_sort(files->begin(), files->end(),
                   [](const FileItem& a, const FileItem& b) { return KeyLess(a.key, b.key); });
  std::vector<FileItem> unique;
  for (size_t i = 0; i < files->size(); ++i) {
    if (i + 1 < files->size() && (*files)[i + 1].stored == (*files)[i].stored) continue;
    unique.push_back(std::move((*files)[i]));
  }
  files->swap(unique);
  return true;
}

// The entries of the old archive, in archive order. False with status set
// (kStatusBadFormat for any failure of the walk, kStatusOutOfMemory).
bool WalkEntries(std::vector<ExistingEntry>* entries) {
  CurrentArchive& a = Current();
  a.cursor = a.firstEntryOffset;
  EntryHeader h;
  uint32_t data_offset = 0;
  for (;;) {
    const uint32_t begin = a.cursor;
    if (!ReadNextHeader(&h, &data_offset)) break;
    ExistingEntry e;
    e.stored = h.storedName;
    e.key = support::SplitPath(h.storedName);
    e.begin = begin;
    e.end = data_offset + h.packedSize;
    entries->push_back(std::move(e));
  }
  if (a.status != kStatusOk) {
    a.status = kStatusBadFormat;
    return false;
  }
  return true;
}

void AddPathsUnguarded(const std::vector<std::string>& patterns) {
  CurrentArchive& a = Current();
  if (patterns.empty()) {
    a.status = kStatusNoFilesToAdd;
    return;
  }
  a.status = kStatusOk;
  const std::string archive_path = a.archiveName;
  std::vector<FileItem> files;
  if (!ExpandPatterns(patterns, archive_path, &files)) {
    CloseArchive();
    return;
  }
  Rewrite r;
  if (!BeginRewrite(&r)) return;
  std::vector<ExistingEntry> entries;
  try {
    if (!a.isNew && !WalkEntries(&entries)) {
      AbandonRewrite(&r);
      return;
    }
  } catch (...) {
    a.status = kStatusOutOfMemory;
    AbandonRewrite(&r);
    return;
  }

  size_t f = 0;
  size_t e = 0;
  while (f < files.size() || e < entries.size()) {
    StatusCode s = kStatusOk;
    if (f < files.size() && (e == entries.size() || !KeyLess(entries[e].key, files[f].key))) {
      s = AppendFile(&r, files[f]);
      ++r.counts.written;
      if (e < entries.size() && entries[e].stored == files[f].stored) {
        ++e;
        ++r.counts.removed;
      }
      ++f;
    } else {
      s = CopyOldRange(&r, entries[e].begin, entries[e].end);
      ++r.counts.written;
      ++e;
    }
    if (s != kStatusOk) {
      a.status = s;
      AbandonRewrite(&r);
      return;
    }
  }
  CommitRewrite(&r);
}

// A pattern of a name-pattern list as a host path pattern: a run of "?"
// that fills its part to the end stands for the "*" it was made from.
std::string HostPattern(const NameSpec& name_spec) {
  auto part = [](std::string text, size_t full_length) {
    if (text.size() == full_length) {
      const size_t last = text.find_last_not_of('?');
      const size_t keep = last == std::string::npos ? 0 : last + 1;
      if (keep < text.size()) text = text.substr(0, keep) + "*";
    }
    return text;
  };
  return name_spec.specDir + part(name_spec.specName, kSpecNameLength) + "." + part(name_spec.specExt, kSpecExtLength);
}

}  // namespace

void EngineInit() noexcept {
  g_hook = nullptr;
  g_store_without_directory = false;
  g_counts = RewriteCounts{};
  SetOutputSink(ByteSink{nullptr, nullptr});
}

void SetHeaderFillHook(HeaderFillHook hook) noexcept { g_hook = hook; }

void SetEngineOption(EngineOption option) noexcept {
  if (option == EngineOption::StoreNamesWithoutDirectory) g_store_without_directory = true;
}

void ClearEngineOption(EngineOption option) noexcept {
  if (option == EngineOption::StoreNamesWithoutDirectory) g_store_without_directory = false;
}

bool EngineOptionSet(EngineOption option) noexcept {
  return option == EngineOption::StoreNamesWithoutDirectory && g_store_without_directory;
}

StatusCode HoldCollectionLock(const std::string& dir) noexcept {
  try {
    const std::string key = LockKey(dir);
    for (HeldLock& held : g_locks) {
      if (held.dir == key) {
        ++held.holds;
        return kStatusOk;
      }
    }
    int lock = -1;
    const StatusCode s = host::Fs().LockDir(key, kCollectionLockTimeoutMs, &lock);
    if (s == host::kDosAccessDenied) return kStatusCollectionBusy;
    if (s != kStatusOk) return s;
    g_locks.push_back(HeldLock{key, lock, 1});
    return kStatusOk;
  } catch (...) {
    return kStatusOutOfMemory;
  }
}

void ReleaseCollectionLock(const std::string& dir) noexcept {
  try {
    const std::string key = LockKey(dir);
    for (size_t i = 0; i < g_locks.size(); ++i) {
      HeldLock& held = g_locks[i];
      if (held.dir != key) continue;
      if (--held.holds == 0) {
        host::Fs().UnlockDir(held.lock);
        g_locks.erase(g_locks.begin() + static_cast<std::ptrdiff_t>(i));
      }
      return;
    }
  } catch (...) {
  }
}

void AddFile(const std::string& path) noexcept {
  const TrailerTaken taken;
  try {
    AddPaths(std::vector<std::string>{path});
  } catch (...) {
    Current().status = kStatusOutOfMemory;
    CloseArchive();
  }
}

void AddFiles(const NameSpecList& patterns) noexcept {
  const TrailerTaken taken;
  try {
    std::vector<std::string> paths;
    for (const NameSpec* name_spec = patterns.head; name_spec != nullptr; name_spec = name_spec->next) {
      paths.push_back(HostPattern(*name_spec));
    }
    AddPaths(paths);
  } catch (...) {
    Current().status = kStatusOutOfMemory;
    CloseArchive();
  }
}

void AddPaths(const std::vector<std::string>& patterns) noexcept {
  const TrailerTaken taken;
  g_counts = RewriteCounts{};
  try {
    AddPathsUnguarded(patterns);
  } catch (...) {
    // Only the expansion allocates outside a rebuild's own guards.
    Current().status = kStatusOutOfMemory;
    CloseArchive();
  }
}

void DeleteEntries(const NameSpecList& names) noexcept {
  const TrailerTaken taken;
  CurrentArchive& a = Current();
  g_counts = RewriteCounts{};
  a.status = kStatusOk;
  // A new archive has no file and no entries: there is nothing to delete,
  // and no empty archive must appear.
  if (a.isNew) {
    CloseArchive();
    return;
  }
  Rewrite r;
  if (!BeginRewrite(&r)) return;
  a.cursor = a.firstEntryOffset;
  EntryHeader h;
  uint32_t data_offset = 0;
  for (;;) {
    const uint32_t begin = a.cursor;
    if (!ReadNextHeader(&h, &data_offset)) break;
    if (MatchesNameSpecList(h.storedName, names)) {
      ++r.counts.removed;
      continue;
    }
    const StatusCode s = CopyOldRange(&r, begin, data_offset + h.packedSize);
    ++r.counts.written;
    if (s != kStatusOk) {
      a.status = s;
      break;
    }
  }
  if (a.status != kStatusOk) {
    AbandonRewrite(&r);
  } else {
    CommitRewrite(&r);
  }
}

void SetRewriteTrailer(const ArchiveTrailer& trailer, uint32_t count) noexcept {
  PendingTrailer& p = g_pending_trailer;
  p.set = true;
  p.failed = false;
  p.count = count;
  try {
    p.trailer.title = trailer.title;
    p.trailer.banner = kBannerText;
  } catch (...) {
    p.failed = true;
  }
}

RewriteCounts LastRewriteCounts() noexcept { return g_counts; }

std::string RewriteName(const std::string& archive_name) {
  const support::PathParts parts = support::SplitPath(archive_name);
  return parts.dir + parts.name + kRewriteExtension;
}

std::string StoredNameFor(const std::string& path) {
  const std::string upper = support::StrUpperFixed(path);
  return g_store_without_directory ? support::FileNameOf(upper) : upper;
}

}  // namespace archive
