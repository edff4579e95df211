/*
 * Finds where an executable's own image ends, takes the bytes behind it as the packet and copies
 * them to a work file. The tests build small MZ and ELF images by hand, append a known pattern and
 * compare the offset found and the bytes copied. Preparing the packet starts from the process's
 * own path, so a test sets that path before it calls PreparePacket. A fault-injecting file system
 * layered over the real one counts calls, limits free space and makes chosen calls fail.
 */
#include "driver/packet.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/file_system.h"
#include "host/heap.h"
#include "host/process.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

void Put16(Bytes* b, size_t at, uint16_t v) {
  if (b->size() < at + 2) b->resize(at + 2);
  (*b)[at] = static_cast<char>(v);
  (*b)[at + 1] = static_cast<char>(v >> 8);
}
// Writes the low `width` bytes of `v`, lowest first, and grows the buffer with zeros if needed.
// `width` may be at most 8, since a wider shift would exceed the value.
void PutLe(Bytes* b, size_t at, uint64_t v, size_t width) {
  if (b->size() < at + width) b->resize(at + width);
  for (size_t i = 0; i < width; ++i) (*b)[at + i] = static_cast<char>(v >> (8 * i));
}

// An MZ header gives the image size in pages of 512 bytes plus the bytes used in the last page,
// where 0 means a full page. So (0, 3) ends at 1536, and (100, 3) at 2 * 512 + 100 = 1124.
Bytes MzHeader(uint16_t last_page, uint16_t pages) {
  Bytes b(28, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  Put16(&b, 2, last_page);
  Put16(&b, 4, pages);
  return b;
}

// A small ELF file: one program segment over [64, 200), a section table of
// three entries at 300 (null, data at [500, 600), and a no-bits section that
// reaches far beyond the file but occupies none of it). Its image ends at 600.
Bytes ElfImage(bool elf64) {
  // Both classes hold the same fields, but addresses and offsets are 8 or 4 bytes wide, which
  // shifts what follows them. Hence the pairs of positions below.
  const size_t word = elf64 ? 8 : 4;
  const size_t phentsize = elf64 ? 56 : 32;
  const size_t shentsize = elf64 ? 64 : 40;
  Bytes b(600, '\0');
  b[0] = 0x7F, b[1] = 'E', b[2] = 'L', b[3] = 'F';
  // The class byte, 2 for 64-bit and 1 for 32-bit; the byte after it marks the data as
  // little-endian.
  b[4] = elf64 ? 2 : 1;
  b[5] = 1;
  const size_t phoff = 64;
  const size_t shoff = 300;
  PutLe(&b, elf64 ? 0x20 : 0x1C, phoff, word);
  PutLe(&b, elf64 ? 0x28 : 0x20, shoff, word);
  PutLe(&b, elf64 ? 0x36 : 0x2A, phentsize, 2);
  PutLe(&b, elf64 ? 0x38 : 0x2C, 1, 2);
  PutLe(&b, elf64 ? 0x3A : 0x2E, shentsize, 2);
  PutLe(&b, elf64 ? 0x3C : 0x30, 3, 2);
  PutLe(&b, phoff + (elf64 ? 8 : 4), 64, word);           // p_offset
  PutLe(&b, phoff + (elf64 ? 32 : 16), 136, word);        // p_filesz
  // Entry 0 stays all zeros as the null section, so the first real one starts one entry further
  // on. Its end at 500 + 100 = 600 lies beyond the segment's end at 200 and the section table's
  // end, 492 in the 64-bit form.
  const size_t data = shoff + shentsize;
  PutLe(&b, data + 4, 1, 4);                              // program bits
  PutLe(&b, data + (elf64 ? 24 : 16), 500, word);
  PutLe(&b, data + (elf64 ? 32 : 20), 100, word);
  const size_t bss = shoff + 2 * shentsize;
  PutLe(&b, bss + 4, 8, 4);                               // no bits
  PutLe(&b, bss + (elf64 ? 24 : 16), 600, word);
  // If this size were counted, the image would seem to end at 100600 instead of 600.
  PutLe(&b, bss + (elf64 ? 32 : 20), 100000, word);
  return b;
}

class Packet : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("packet-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    // The own path and the work directory belong to the whole process, so they are reset here for
    // the next test.
    host::SetOwnPathForTest("");
    host::RemoveWorkDir();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string Put(const std::string& name, const Bytes& bytes) {
    const std::string path = (root_ / name).string();
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static Bytes Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Gives 3, 10, 17 and so on. As 7 is odd, the bytes run through all 256 values before they
  // repeat, so a copy that starts a few bytes off does not compare equal.
  static Bytes Pattern(size_t n) {
    Bytes b(n, '\0');
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<char>(i * 7 + 3);
    return b;
  }
  static std::string WorkFile() { return host::WorkDir() + "/" + driver::kWorkFileName; }

  fs::path root_;
};

TEST_F(Packet, ImageEndFromTheExecutableHeader) {
  struct Case {
    const char* what;
    Bytes image;
    uint64_t offset;
  };
  const Case cases[] = {
      {"full last page", MzHeader(0, 3), 1536},
      {"partly used last page", MzHeader(100, 3), 1124},
      {"no pages", MzHeader(100, 0), 0},
      {"not an executable", Bytes("VRN data, no header"), 0},
      {"ELF64", ElfImage(true), 600},
      {"ELF32", ElfImage(false), 600},
  };
  for (const auto& c : cases) {
    // Without a tail the file stops exactly at its image end and has no packet. With offset 0 the
    // whole file counts as the packet, so those cases have a tail even when nothing was appended.
    for (size_t tail : {size_t{0}, size_t{2000}}) {
      Bytes file = c.image;
      // The MZ cases are bare 28-byte headers, so the file is first filled up to the end that the
      // header claims.
      file.resize(std::max<size_t>(file.size(), c.offset) + tail, 'p');
      const driver::PacketLocation got = driver::LocatePacket(Put("exe", file));
      EXPECT_EQ(got.file_size, file.size()) << c.what;
      EXPECT_EQ(got.packet_offset, c.offset) << c.what;
      EXPECT_EQ(got.has_tail, got.packet_offset < file.size()) << c.what;
    }
  }
  // A file that cannot be found gives zeros and no tail, not an error.
  const driver::PacketLocation missing = driver::LocatePacket((root_ / "missing").string());
  EXPECT_EQ(missing.file_size, 0u);
  EXPECT_EQ(missing.packet_offset, 0u);
  EXPECT_FALSE(missing.has_tail);
}

TEST_F(Packet, ADamagedElfTableCountsAsNoExecutable) {
  Bytes file = ElfImage(true);
  // A 64-bit program header takes 56 bytes, so an entry size of 8 makes the table unusable. The
  // offset then falls back to 0, as for a file that is no executable.
  PutLe(&file, 0x36, 8, 2);  // program header entries too small to hold one
  file += "tail";
  EXPECT_EQ(driver::LocatePacket(Put("exe", file)).packet_offset, 0u);
}

TEST_F(Packet, ConcatenatedInstallerGivesBackExactlyThePacket) {
  const std::string program = std::string(VORN_BUILD_DIR) + "/vorn-update";
  if (!fs::exists(program)) GTEST_SKIP() << "build vorn-update first: " << program;
  const Bytes image = Get(program);
  const driver::PacketLocation bare = driver::LocatePacket(program);
  // The image end worked out from the headers must match the real file length, or appended data
  // would be cut at the wrong place.
  EXPECT_EQ(bare.packet_offset, image.size());
  EXPECT_FALSE(bare.has_tail);

  const Bytes packet = Pattern(70000);
  const std::string installer = Put("VORN9705", image + packet);
  host::SetOwnPathForTest(installer);
  const driver::PrepareOutcome outcome = driver::PreparePacket();
  EXPECT_TRUE(outcome.ready);
  EXPECT_EQ(driver::Packet().packet_offset, image.size());
  EXPECT_EQ(driver::Packet().work_file_name, WorkFile());
  EXPECT_EQ(Get(WorkFile()), packet);

  driver::CleanUpWorkFile();
  EXPECT_FALSE(fs::exists(WorkFile()));
}

TEST_F(Packet, FreeSpaceEqualToTwiceThePacketPasses) {
  const Bytes packet = Pattern(1000);
  // One full page is 512 bytes: the 28-byte header plus 484 zeros. The packet starts right after
  // it and is 1000 bytes long, so 2000 bytes must be free.
  host::SetOwnPathForTest(Put("exe", MzHeader(0, 1) + Bytes(484, '\0') + packet));
  // Declared before the scope that installs it, so it is destroyed after that scope has ended.
  host::FaultFileSystem fault(host::RealFs());
  host::ScopedFs installed(fault);

  fault.SetFreeSpace(1999);
  const driver::PrepareOutcome short_of_space = driver::PreparePacket();
  EXPECT_FALSE(short_of_space.ready);
  EXPECT_EQ(short_of_space.needed_bytes, 2000u);
  // The space check comes before the work file is created, so a refusal leaves nothing to clean
  // up.
  EXPECT_EQ(fault.Calls(host::FsCall::Create), 0);
  EXPECT_FALSE(fs::exists(WorkFile()));

  fault.SetFreeSpace(2000);
  EXPECT_TRUE(driver::PreparePacket().ready);
  EXPECT_EQ(Get(WorkFile()), packet);
}

TEST_F(Packet, WithoutATailTheFallbackArchiveIsUsedAndNeverDeleted) {
  // Two full pages make 1024 bytes, which is the whole file, so there is no tail.
  host::SetOwnPathForTest(Put("exe", MzHeader(0, 2) + Bytes(1024 - 28, '\0')));
  host::FaultFileSystem fault(host::RealFs());
  host::ScopedFs installed(fault);
  // With no free space at all the call must still succeed, because nothing is copied on this path.
  fault.SetFreeSpace(0);
  EXPECT_TRUE(driver::PreparePacket().ready);
  EXPECT_EQ(driver::Packet().work_file_name, driver::kFallbackArchive);
  EXPECT_EQ(fault.Calls(host::FsCall::Create), 0);

  const std::string kept = Put("GREPVORN.VRN", "archive");
  driver::SetWorkFileName(kept);
  driver::CleanUpWorkFile();
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_EQ(fault.Calls(host::FsCall::Remove), 0);
}

TEST_F(Packet, CopyUsesTheLargestFreeBlockAndEndsOnAShortRead) {
  const std::string source = Put("exe", Bytes(10, 'h') + Pattern(3000));
  const std::string target = (root_ / "work").string();
  host::FaultFileSystem fault(host::RealFs());
  host::ScopedFs installed(fault);
  host::ScopedHeapBudget budget(1000);
  struct Case {
    uint64_t offset;
    int writes;  // an exact multiple of the buffer ends with a write of nothing
  };
  // The heap budget limits the buffer to 1000 bytes. From offset 10 there are 3000 bytes to copy,
  // written as 1000, 1000, 1000 and 0. From 510 there are 2500, and the short piece of 500 already
  // ends the copy.
  for (const Case c : {Case{10, 4}, Case{510, 3}}) {
    fault.Reset();
    ASSERT_TRUE(driver::CopyPacket(source, target, c.offset));
    EXPECT_EQ(fault.Calls(host::FsCall::Write), c.writes) << c.offset;
    EXPECT_EQ(Get(target), Get(source).substr(c.offset));
    // The full budget is free again, so the copy has given its buffer back.
    EXPECT_EQ(host::LargestFreeBlock(), 1000u);
  }
}

TEST_F(Packet, AFailedCopyLeavesNoWorkFile) {
  const std::string source = Put("exe", Pattern(200000));
  const std::string target = (root_ / "work").string();
  host::FaultFileSystem fault(host::RealFs());
  host::ScopedFs installed(fault);
  struct Case {
    host::FsCall call;
    int nth;
    host::DosError error;
  };
  // A failure at the second write or third read comes when part of the target is already on disk,
  // so the copy has to delete what it wrote. A failing close counts as a failed copy too.
  const Case cases[] = {
      {host::FsCall::Write, 2, host::kIoDiskWriteError},
      {host::FsCall::Read, 3, host::kIoHardwareFailure},
      {host::FsCall::Close, 2, host::kIoDiskWriteError},  // the target's close
      {host::FsCall::Open, 1, host::kDosAccessDenied},
  };
  for (const auto& c : cases) {
    // Counting starts again for each case, so `nth` refers to calls made by this copy alone.
    fault.Reset();
    fault.FailNth(c.call, c.nth, c.error);
    EXPECT_FALSE(driver::CopyPacket(source, target, 0)) << static_cast<int>(c.call);
    EXPECT_FALSE(fs::exists(target)) << static_cast<int>(c.call);
  }
}

}  // namespace
