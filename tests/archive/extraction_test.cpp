/*
 * These tests extract archive entries through an output sink and check the bytes, the block count
 * and the final status. Directory() reads the list and leaves the archive open, then Extract()
 * sets a sink and runs ExtractEntry on a node, which finds the body through the node's offset and
 * header. Output goes to the sink block by block before the CRC can be checked, so a failed
 * extraction may already have delivered data. Real entries come from the fixtures; the failures
 * are made with hand-built archives, injected host errors and small heap budgets.
 */
#include "archive/extraction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "archive/crc.h"
#include "archive/current_archive.h"
#include "archive/entry_list.h"
#include "archive/lzhuf.h"
#include "host/file_system.h"
#include "host/heap.h"
#include "tests/archive/archive_test_util.h"

namespace {

using archive_test::Bytes;

// What a sink received: every block, in order.
struct Received {
  Bytes bytes;
  int blocks = 0;
  uint16_t operator()(const uint8_t* data, size_t length) {
    bytes.insert(bytes.end(), data, data + length);
    ++blocks;
    return 0;
  }
};

using ListPtr = std::unique_ptr<archive::EntryList, void (*)(archive::EntryList*)>;

// The returned pointer owns the nodes, so it must outlive any reference to one. The archive stays
// open, which Extract needs.
ListPtr Directory(const std::string& path) {
  ListPtr list(archive::CreateList(), archive::DisposeList);
  archive::ReadDirectory(path, list.get(), host::OpenMode::Read);
  return list;
}

// Extracts node into a fresh Received; the status is left in Current().
Received Extract(const archive::EntryNode& node) {
  Received r;
  // The sink writes into the local r and serves one extraction only. It must be gone once
  // ExtractEntry returns, or it would still refer to r after this function ends.
  archive::SetOutputSink(archive::SinkOf(r));
  archive::ExtractEntry(node);
  EXPECT_FALSE(archive::HasOutputSink());
  return r;
}

// One entry of a hand-made archive.
struct Body {
  std::string method;
  Bytes body;
  // The claimed size and CRC are set apart from the body, so a case can make a header that does
  // not agree with its data.
  uint32_t unpacked;
  uint16_t crc;
};

Bytes EntryOf(const Body& b, const std::string& name) {
  archive::EntryHeader h;
  h.method = b.method;
  h.packedSize = static_cast<uint32_t>(b.body.size());
  h.unpackedSize = b.unpacked;
  h.archiveName = "TEST.VRN";
  h.storedName = name;
  h.dataCrc = b.crc;
  // Comes after the other fields because the header size and checksum are worked out from them. A
  // false size or CRC is sealed in as well, so the entry still passes the directory read and fails
  // only on extraction.
  archive::SealHeader(&h);
  Bytes out;
  archive::EncodeEntryHeader(h, &out);
  out.insert(out.end(), b.body.begin(), b.body.end());
  return out;
}

// The entry, then a second stored one, the end byte and a trailer: bytes
// after a body must never be taken for it.
void WriteArchive(const std::string& path, const Body& b) {
  Bytes bytes = EntryOf(b, "0001.PAS");
  const std::string other = "after the body";
  // The text is 14 bytes long. Its CRC of 0 does not matter, since this entry is never extracted.
  const Bytes next = EntryOf({"-vn0-", Bytes(other.begin(), other.end()), 14, 0}, "0002.PAS");
  bytes.insert(bytes.end(), next.begin(), next.end());
  bytes.push_back(archive::kEndByte);
  const Bytes trailer = archive_test::TrailerBytes("TOPIC", 2);
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  archive_test::WriteFile(path, bytes);
}

uint16_t Crc(const Bytes& b) { return archive::Crc16Update(0, b.data(), b.size()); }

// Numbered lines repeat enough to compress yet differ from each other, so a misplaced block
// changes the result. The final resize gives exactly n bytes, even in the middle of a line.
Bytes Text(size_t n) {
  Bytes t;
  for (size_t i = 0; t.size() < n; ++i) {
    const std::string line = "  WriteLn('line " + std::to_string(i) + "');\r\n";
    t.insert(t.end(), line.begin(), line.end());
  }
  t.resize(n);
  return t;
}

class ExtractionTest : public ::testing::Test {
 protected:
  void SetUp() override { archive::ResetCurrentArchive(); }
  void TearDown() override { archive::ResetCurrentArchive(); }
  archive_test::TempDir dir_;
};

TEST_F(ExtractionTest, EveryPacketEntryComesBackWhole) {
  SKIP_WITHOUT_FIXTURES();
  const std::string packet = archive_test::FixturesDir() + "/packet/SAMPLE.VRN";
  const Bytes file = archive_test::ReadFile(packet);
  ListPtr list = Directory(packet);
  ASSERT_EQ(archive::Current().status, 0);
  ASSERT_EQ(list->count, 106);
  for (const archive::EntryNode* node = list->head; node != nullptr; node = node->next) {
    const archive::EntryHeader& h = node->header;
    SCOPED_TRACE(h.storedName);
    const Received r = Extract(*node);
    ASSERT_EQ(archive::Current().status, 0);
    ASSERT_EQ(r.bytes.size(), h.unpackedSize);
    EXPECT_EQ(archive::DeliveredBytes(), h.unpackedSize);
    EXPECT_EQ(Crc(r.bytes), h.dataCrc);
    EXPECT_EQ(r.bytes.back(), 26);
    EXPECT_EQ(archive::SnippetIdOf(r.bytes.data(), r.bytes.size()), h.snippetId);
    Bytes again;
    // Packing the extracted bytes again must give the stored body bit for bit, so this checks the
    // encoder as well as the decoder.
    ASSERT_EQ(archive::LzhufEncodeBuffer(r.bytes, &again), 0);
    const Bytes body(file.begin() + node->dataOffset, file.begin() + node->dataOffset + h.packedSize);
    EXPECT_TRUE(again == body);
  }
}

TEST_F(ExtractionTest, DamagedPacketBodyIsDeliveredThenFailsItsCrc) {
  SKIP_WITHOUT_FIXTURES();
  Bytes file = archive_test::ReadFile(archive_test::FixturesDir() + "/packet/SAMPLE.VRN");
  const std::string copy = dir_.File("SAMPLE.VRN");
  archive_test::WriteFile(copy, file);
  ListPtr list = Directory(copy);
  // Six steps from the head reach the seventh entry.
  const archive::EntryNode& node = *list->head->next->next->next->next->next->next;  // 0007.PAS
  // The directory was read before this change and the header is untouched, so the sizes still
  // hold. One flipped bit spoils the decoded text, but the full length is delivered before the CRC
  // is compared.
  file[node.dataOffset + node.header.packedSize / 2] ^= 0x10;
  archive_test::WriteFile(copy, file);
  const Received r = Extract(node);
  EXPECT_EQ(archive::Current().status, archive::kStatusCrcMismatch);
  EXPECT_EQ(r.bytes.size(), node.header.unpackedSize);
}

TEST_F(ExtractionTest, OutcomesOfHandMadeEntries) {
  const Bytes text = Text(10000);
  Bytes packed;
  ASSERT_EQ(archive::LzhufEncodeBuffer(text, &packed), 0);
  Bytes damaged = text;
  damaged[5000] ^= 1;
  const Bytes four = {'a', 'b', 'c', 26};
  struct Case {
    const char* what;
    Body entry;
    archive::StatusCode status;
    // SIZE_MAX means that the amount is not checked.
    size_t delivered;
    // A negative number means that the block count is not checked.
    int blocks;
  };
  // Stored data of 10000 bytes goes out as 4096 + 4096 + 1808, three blocks. An unknown method
  // passes the directory read and is refused on extraction before anything is delivered.
  const Case kCases[] = {
      {"compressed", {"-vn1-", packed, 10000, Crc(text)}, 0, 10000, -1},
      {"stored, in 4096-byte blocks", {"-vn0-", text, 10000, Crc(text)}, 0, 10000, 3},
      {"stored, empty", {"-vn0-", {}, 0, 0}, 0, 0, 0},
      {"stored, one byte changed", {"-vn0-", damaged, 10000, Crc(text)}, archive::kStatusCrcMismatch, 10000, 3},
      {"stored, longer than the file", {"-vn0-", four, 5000, Crc(four)}, archive::kStatusReadPastEof, SIZE_MAX, 1},
      {"compressed, size far beyond the body", {"-vn1-", packed, 2000000000, 0}, archive::kStatusReadPastEof,
       SIZE_MAX, -1},
      {"unknown method digit", {"-vn5-", four, 4, Crc(four)}, archive::kStatusUnknownMethod, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_.File("T.VRN");
    WriteArchive(path, c.entry);
    ListPtr list = Directory(path);
    ASSERT_EQ(archive::Current().status, 0);
    const auto start = std::chrono::steady_clock::now();
    const Received r = Extract(*list->head);
    // Guards the entry that claims two billion bytes: decoding must stop when its packed input
    // runs out, not grind on towards the claimed size.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(archive::Current().status, c.status);
    if (c.delivered != SIZE_MAX) {
      EXPECT_EQ(r.bytes.size(), c.delivered);
    }
    if (c.blocks >= 0) {
      EXPECT_EQ(r.blocks, c.blocks);
    }
    // The counter must agree with what the sink received even when the extraction failed part of
    // the way.
    EXPECT_EQ(archive::DeliveredBytes(), r.bytes.size());
    // Every successful case that delivers bytes is made from text, so one comparison serves them
    // all.
    if (c.status == 0 && c.delivered > 0) {
      EXPECT_TRUE(r.bytes == text);
    }
  }
}

TEST_F(ExtractionTest, HostFailuresBecomeTheStatus) {
  const Bytes text = Text(9000);
  const std::string path = dir_.File("T.VRN");
  WriteArchive(path, {"-vn0-", text, 9000, Crc(text)});
  ListPtr list = Directory(path);
  const archive::EntryNode& node = *list->head;
  // Installed after the directory read, so the reads and seeks counted below belong to the
  // extraction.
  host::FaultFileSystem fs(host::RealFs());
  host::ScopedFs use(fs);

  // The second read fails: the first block has already gone to the sink.
  fs.FailNth(host::FsCall::Read, 2, host::kDosAccessDenied);
  Received r = Extract(node);
  EXPECT_EQ(archive::Current().status, host::kDosAccessDenied);
  // The 9000 bytes need three reads, and just the first block arrives before the failure.
  EXPECT_EQ(r.bytes.size(), archive::kExtractInputBlockBytes);

  // Takes back the planned failure, so that each step meets only its own.
  fs.Reset();
  fs.FailNth(host::FsCall::Seek, 1, host::kDosInvalidHandle);
  r = Extract(node);
  EXPECT_EQ(archive::Current().status, host::kDosInvalidHandle);
  EXPECT_TRUE(r.bytes.empty());

  fs.Reset();
  {
    // One byte less than the input buffer needs, so extraction must give up before it delivers
    // anything.
    host::ScopedHeapBudget budget(archive::kExtractInputBlockBytes - 1);
    r = Extract(node);
  }
  EXPECT_EQ(archive::Current().status, archive::kStatusOutOfMemory);
  EXPECT_TRUE(r.bytes.empty());

  // The node is still valid in memory, but its body can no longer be reached without an open file.
  archive::CloseArchive();
  r = Extract(node);
  EXPECT_EQ(archive::Current().status, archive::kStatusFileNotOpen);
}

TEST_F(ExtractionTest, ArchiveEndingInsideTheBodyReadsPastEnd) {
  const Bytes text = Text(10000);
  Bytes packed;
  ASSERT_EQ(archive::LzhufEncodeBuffer(text, &packed), 0);
  const std::string path = dir_.File("T.VRN");
  WriteArchive(path, {"-vn1-", packed, 10000, Crc(text)});
  ListPtr list = Directory(path);
  // Cut 100 bytes into the body, and only after the directory read: ReadDirectory would otherwise
  // refuse the shortened entry as bad format and leave no node to extract.
  std::filesystem::resize_file(path, list->head->dataOffset + 100);
  const Received r = Extract(*list->head);
  EXPECT_EQ(archive::Current().status, archive::kStatusReadPastEof);
  EXPECT_LT(r.bytes.size(), text.size());
}

}  // namespace
