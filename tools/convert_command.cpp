/*
 * Turns an archive into an LZH file by writing a new header for each entry and copying its packed
 * body as it is. Run reads the entry list, creates the output, then alternates EncodeLzhHeader and
 * CopyBody until the list ends or a step fails. One status carries the first failure through to
 * the end, where it decides between the summary and removing the output. The source archive has to
 * stay open until the last body is copied, because CopyBody reads from the current archive's
 * handle.
 */
#include "tools/convert_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <memory>

#include "archive/current_archive.h"
#include "archive/status_codes.h"
#include "host/cp437.h"
#include "host/file_system.h"
#include "support/coding.h"
#include "tools/commands.h"
#include "tools/edit_support.h"
#include "tools/entry_walk.h"

namespace tools {
namespace {

constexpr size_t kLzhHeaderSizeOffset = 0;
constexpr size_t kLzhChecksumOffset = 1;
constexpr size_t kLzhMethodOffset = 2;
constexpr size_t kLzhPackedOffset = 7;
constexpr size_t kLzhOriginalOffset = 11;
constexpr size_t kLzhTimeOffset = 15;
constexpr size_t kLzhDateOffset = 17;
constexpr size_t kLzhAttributeOffset = 19;
constexpr size_t kLzhLevelOffset = 20;
constexpr size_t kLzhNameLengthOffset = 21;
constexpr size_t kLzhCrcLength = 2;
// Sets both the size of the stack buffer and the most that is moved at once: a body of 10000 bytes
// goes as 4096, 4096 and 1808.
constexpr uint32_t kCopyBlockBytes = 4096;

// Copies count bytes from offset of the current archive to the output.
archive::StatusCode CopyBody(host::Handle output, uint32_t offset, uint32_t count) {
  host::FileSystem& fs = host::Fs();
  const host::Handle input = archive::Current().file;
  if (const host::DosError e = fs.Seek(input, offset); e != host::kDosOk) return e;
  uint8_t buffer[kCopyBlockBytes];
  while (count > 0) {
    const uint32_t n = std::min(count, kCopyBlockBytes);
    const host::IoResult r = fs.Read(input, buffer, n);
    if (r.error != host::kDosOk) return r.error;
    // A short read without an error means the archive ends before the packed size in the header is
    // reached.
    if (r.bytes < n) return archive::kStatusReadPastEof;
    const host::IoResult w = fs.Write(output, buffer, n);
    if (w.error != host::kDosOk) return w.error;
    // A short write without an error is how a full disk shows itself, so it needs its own check.
    if (w.bytes < n) return archive::kStatusDiskFull;
    count -= n;
  }
  return archive::kStatusOk;
}

archive::StatusCode WriteBytes(host::Handle output, const std::vector<uint8_t>& bytes) {
  const host::IoResult w = host::Fs().Write(output, bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (w.error != host::kDosOk) return w.error;
  return w.bytes < bytes.size() ? archive::kStatusDiskFull : archive::kStatusOk;
}

int Run(const std::string& archive_name, const std::string& output, std::ostream& out, std::ostream& err) {
  std::string target;
  if (!HostName(output, &target, err)) return 1;
  Directory dir;
  if (!ReadEntries(archive_name, {}, &dir, err)) return 1;
  // Checked before the output is created, so an archive that can't be read through leaves an
  // existing output file alone.
  if (dir.status != archive::kStatusOk) {
    err << StatusLine(archive_name, dir.status) << "\n";
    return 1;
  }
  host::FileSystem& fs = host::Fs();
  host::Handle file = host::kNoHandle;
  if (const host::DosError e = fs.Create(target, &file); e != host::kDosOk) {
    err << StatusLine(output, e) << "\n";
    return 1;
  }
  archive::StatusCode status = archive::kStatusOk;
  // The name for the final message: the archive at first, then archive and entry once an entry
  // fails. Empty means the message has already been printed.
  std::string failed = archive_name;
  unsigned entries = 0;
  for (const archive::EntryNode* node = dir.list->head; node != nullptr && status == 0; node = node->next) {
    std::vector<uint8_t> header;
    if (!EncodeLzhHeader(node->header, &header)) {
      err << "vrn: " << archive_name << ": " << host::Cp437ToUtf8(node->header.storedName)
          << ": method " << host::Cp437ToUtf8(node->header.method) << " has no LZH form\n";
      // Setting the status still leads to the cleanup below, while clearing the name prevents a
      // second message.
      status = archive::kStatusUnknownMethod;
      failed.clear();
      break;
    }
    status = WriteBytes(file, header);
    if (status == archive::kStatusOk) status = CopyBody(file, node->dataOffset, node->header.packedSize);
    if (status != archive::kStatusOk) failed = archive_name + ": " + host::Cp437ToUtf8(node->header.storedName);
    ++entries;
  }
  // The end byte is written only after every entry has succeeded.
  if (status == archive::kStatusOk) status = WriteBytes(file, {archive::kEndByte});
  // The result of closing counts as part of the write. After an earlier failure the file is closed
  // as well, but the first status is kept for the message.
  if (status == archive::kStatusOk) status = fs.Close(file);
  else fs.Close(file);
  archive::CloseArchive();
  if (status != archive::kStatusOk) {
    if (!failed.empty()) err << StatusLine(failed, status) << "\n";
    // Comes after the close, and keeps a partly written file from being taken for a complete one.
    fs.Remove(target);
    return 1;
  }
  out << output << ": " << entries << (entries == 1 ? " entry\n" : " entries\n");
  return 0;
}

}  // namespace

// Leaves out untouched when it returns false, as the header is built in a local vector and moved
// over at the end.
bool EncodeLzhHeader(const archive::EntryHeader& header, std::vector<uint8_t>* out) {
  const char* method = nullptr;
  if (header.method == archive::kMethodCompressed) method = "-lh1-";
  if (header.method == archive::kMethodStored) method = "-lh0-";
  const std::string& name = header.storedName;
  // The limit is 255 - 20 - 2 = 233; a name that long gives a size byte of exactly 255.
  if (method == nullptr || name.size() > kLzhMaxNameLength) return false;
  std::vector<uint8_t> h(kLzhBaseHeaderLength + name.size() + kLzhCrcLength, 0);
  // The size leaves out the first two bytes: a name of 8 characters makes 22 + 8 + 2 = 32 bytes,
  // stored as 30.
  h[kLzhHeaderSizeOffset] = static_cast<uint8_t>(h.size() - 2);
  std::copy(method, method + archive::kMethodLength, h.begin() + kLzhMethodOffset);
  support::EncodeFixed32(&h[kLzhPackedOffset], header.packedSize);
  support::EncodeFixed32(&h[kLzhOriginalOffset], header.unpackedSize);
  support::EncodeFixed16(&h[kLzhTimeOffset], header.fileTime);
  support::EncodeFixed16(&h[kLzhDateOffset], header.fileDate);
  // The format has one byte here, so only the low byte of the attribute is kept.
  h[kLzhAttributeOffset] = static_cast<uint8_t>(header.attribute);
  h[kLzhLevelOffset] = 0;
  h[kLzhNameLengthOffset] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), h.begin() + kLzhBaseHeaderLength);
  support::EncodeFixed16(&h[kLzhBaseHeaderLength + name.size()], header.dataCrc);
  // Must come after all other fields are in place, since the sum runs from the method through the
  // CRC. Only its low byte is stored: 1000 becomes 232.
  unsigned sum = 0;
  for (size_t i = kLzhMethodOffset; i < h.size(); ++i) sum += h[i];
  h[kLzhChecksumOffset] = static_cast<uint8_t>(sum);
  *out = std::move(h);
  return true;
}

int RunConvertCommand(const std::string& archive, const std::string& output, std::ostream& out,
                      std::ostream& err) noexcept {
  // An exception leaving a noexcept function would end the program, so Run is called through
  // RunGuarded.
  return RunGuarded([&] { return Run(archive, output, out, err); }, err);
}

void AddConvertCommand(CLI::App& app, int* exit_code) {
  // The callback holds both strings, which keeps them alive until parsing fills them and runs it.
  auto archive = std::make_shared<std::string>();
  auto output = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand("convert", "Rewrite an archive as a level-0 LZH archive.");
  cmd->add_option("ARCHIVE", *archive, "The archive file.")->required();
  cmd->add_option("OUT", *output, "The LZH file to write (replaced when it exists).")->required();
  cmd->callback([archive, output, exit_code] {
    *exit_code = RunConvertCommand(*archive, *output, std::cout, std::cerr);
  });
}

}  // namespace tools
