// Helpers for the driver's tests: a copy of the sample collection in a
// scratch directory, the sample packet's directory, an independent reader of
// archive files, and the run state set up as the update run sets it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "archive/archive_ops.h"
#include "archive/current_archive.h"
#include "archive/entry_list.h"
#include "driver/obsolete_removal.h"
#include "driver/run_state.h"
#include "driver/snippet_install.h"
#include "env/extract_text.h"
#include "env/text_collector.h"
#include "host/clock.h"
#include "host/screen.h"
#include "support/dos_path.h"
#include "support/strings.h"
#include "ui/windows.h"

namespace driver_test {

namespace fs = std::filesystem;
using Bytes = std::string;

inline std::string FixturesDir() { return VORN_FIXTURES; }
inline std::string SamplePacket() { return FixturesDir() + "/packet/SAMPLE.VRN"; }
inline std::string SampleCollection() { return FixturesDir() + "/collection"; }

#define SKIP_WITHOUT_FIXTURES()                                                 \
  do {                                                                          \
    if (!std::filesystem::is_directory(::driver_test::FixturesDir()))          \
      GTEST_SKIP() << "fixtures not found at " << ::driver_test::FixturesDir(); \
  } while (0)

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t Le(const Bytes& b, size_t at, size_t width) {
  uint32_t v = 0;
  for (size_t i = 0; i < width; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
  return v;
}

inline std::string Pascal(const Bytes& b, size_t at) { return b.substr(at + 1, static_cast<uint8_t>(b[at])); }

// One entry of an archive file, read straight from its bytes.
struct RawEntry {
  std::string storedName;
  uint32_t snippetId = 0;
  std::string method;
  uint32_t packedSize = 0;
  uint32_t unpackedSize = 0;
  uint16_t dataCrc = 0;
  std::string title;
  Bytes raw;     // header and body
  Bytes fields;  // header bytes 15 .. 185 (fileTime .. keywords)
  Bytes body;
};

struct RawArchive {
  std::vector<RawEntry> entries;
  bool hasTrailer = false;
  std::string title;
  uint16_t entryCount = 0;
};

// Reads an archive that starts with its first entry; the trailer counts as
// present when the 129 bytes after the end byte hold the banner word.
inline RawArchive ReadRawArchive(const std::string& path) {
  const Bytes b = ReadBytes(path);
  RawArchive a;
  size_t p = 0;
  while (p < b.size() && b[p] != 0) {
    RawEntry e;
    const size_t n = static_cast<uint8_t>(b[p + 186]);
    const size_t header = 187 + n + 2;
    e.method = b.substr(p + 2, 5);
    e.packedSize = Le(b, p + 7, 4);
    e.unpackedSize = Le(b, p + 11, 4);
    e.snippetId = Le(b, p + 21, 4);
    e.title = Pascal(b, p + 38);
    e.storedName = b.substr(p + 187, n);
    e.dataCrc = static_cast<uint16_t>(Le(b, p + 187 + n, 2));
    e.raw = b.substr(p, header + e.packedSize);
    e.fields = b.substr(p + 15, 186 - 15);
    e.body = b.substr(p + header, e.packedSize);
    a.entries.push_back(e);
    p += header + e.packedSize;
  }
  const size_t trailer = p + 1;
  if (trailer + 129 == b.size() && Pascal(b, trailer).find("MORVEX") != std::string::npos) {
    a.hasTrailer = true;
    a.title = Pascal(b, trailer + 61);
    a.entryCount = static_cast<uint16_t>(Le(b, trailer + 127, 2));
  }
  return a;
}

inline std::vector<std::string> StoredNames(const RawArchive& a) {
  std::vector<std::string> names;
  for (const RawEntry& e : a.entries) names.push_back(e.storedName);
  return names;
}

inline std::vector<uint32_t> SnippetIds(const RawArchive& a) {
  std::vector<uint32_t> ids;
  for (const RawEntry& e : a.entries) ids.push_back(e.snippetId);
  return ids;
}

// Every file of a directory with its bytes.
inline std::map<std::string, Bytes> DirectoryImage(const std::string& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& item : fs::directory_iterator(dir)) {
    files[item.path().filename().string()] = ReadBytes(item.path().string());
  }
  return files;
}

// A scratch directory removed with the test.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() / ("vorn-driver-" + std::string(info->name()) + "-" +
                                         std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string Path() const { return path_.string(); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// The run state as the update run leaves it before the install loop: an
// in-memory screen, a clock that stands still, the engine's hooks emptied,
// TargetList made, the text block allocated, CollectionDir set; the packet's
// directory read into its own list. Copies the sample collection when asked.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::SetClock(&clock_);
    host::ResetVideo();
    ui::InitWindows(7, true);
    archive::ResetCurrentArchive();
    archive::EngineInit();
    driver::SetScreenRun(true);
    driver::ClearObsoleteTable();
    ASSERT_TRUE(driver::CreateTargetList());
    ASSERT_TRUE(env::AllocateTextBlock());
    driver::CollectionDir() = dir_.Path();
    support::StartTimerSeconds(&driver::RunTimer(), 2147483647);
  }
  void TearDown() override {
    archive::DisposeList(packet_);
    driver::DisposeTargetList();
    driver::CurrentNode() = nullptr;
    driver::SetRemovalObserver(nullptr);
    host::SetClock(nullptr);
  }

  void CopyCollection() {
    for (const auto& item : fs::directory_iterator(SampleCollection())) {
      if (item.path().extension() != ".VRN") continue;
      const fs::path to = fs::path(dir_.Path()) / item.path().filename();
      fs::copy_file(item.path(), to);
      fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
    }
  }

  // The sample packet's directory, in packet order.
  const archive::EntryList& Packet() {
    if (packet_ == nullptr) {
      packet_ = archive::CreateList();
      archive::ReadDirectory(SamplePacket(), packet_, host::OpenMode::Read);
      EXPECT_EQ(archive::Current().status, archive::kStatusOk);
      archive::CloseArchive();
    }
    return *packet_;
  }

  const archive::EntryNode& PacketEntry(uint32_t snippet_id) {
    for (const archive::EntryNode* n = Packet().head; n != nullptr; n = n->next) {
      if (n->header.snippetId == snippet_id) return *n;
    }
    ADD_FAILURE() << "no packet entry " << std::hex << snippet_id;
    return *Packet().head;
  }

  // What the install loop does with one packet entry, into the archive the
  // entry names; true when it was installed.
  bool ApplyEntry(const archive::EntryNode& node) {
    const std::string path = support::JoinPath(dir_.Path(), node.header.archiveName);
    return ApplyEntryTo(node, path);
  }

  bool ApplyEntryTo(const archive::EntryNode& node, const std::string& path) {
    driver::CurrentNode() = &node;
    if (driver::SnippetPresent(support::StrUpper(path))) return false;
    archive::OpenArchive(SamplePacket(), host::OpenMode::Read);
    env::ExtractToTextBuffer(node);
    archive::CloseArchive();
    driver::InstallSnippet(path, &env::SnippetText());
    return true;
  }

  std::string Text(int row, int column, int length) const {
    std::string text;
    for (int c = column; c < column + length; ++c) {
      text += static_cast<char>(host::CellCharacter(host::CellAt(row, c)));
    }
    return text;
  }

  host::FakeClock clock_;
  ScratchDir dir_;
  archive::EntryList* packet_ = nullptr;
};

}  // namespace driver_test
