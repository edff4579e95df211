/*
 * Checks that a snippet unpacked from an archive reaches the shared text buffer whole, and that a
 * damaged or oversized one ends the program with a message. An archive comes from the fixtures or
 * is written here, its directory is read into a list of nodes, and one node is handed to
 * ExtractToTextBuffer. The result is read from env::SnippetText, which the next extraction
 * overwrites, so it is checked before going on. The text block has to be allocated before an
 * extraction.
 */
#include "env/extract_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "archive/crc.h"
#include "archive/current_archive.h"
#include "archive/entry_list.h"
#include "archive/lzhuf.h"
#include "env/message_box.h"
#include "env/text_collector.h"
#include "tests/archive/archive_test_util.h"
#include "tests/env/message_screen.h"

namespace {

using archive_test::Bytes;
using ListPtr = std::unique_ptr<archive::EntryList, void (*)(archive::EntryList*)>;

// The returned pointer owns the list and its nodes, so a node may be used only while the pointer
// lives. The status check is an EXPECT because ASSERT cannot be used in a function that returns a
// value.
ListPtr Directory(const std::string& path) {
  ListPtr list(archive::CreateList(), archive::DisposeList);
  archive::ReadDirectory(path, list.get(), host::OpenMode::Read);
  EXPECT_EQ(archive::Current().status, 0);
  return list;
}

std::string Packet() { return archive_test::FixturesDir() + "/packet/SAMPLE.VRN"; }

// An archive of one entry holding text, compressed or stored.
void WriteOneEntry(const std::string& path, const Bytes& text, bool compressed) {
  archive::EntryHeader h;
  Bytes body = text;
  if (compressed) {
    EXPECT_EQ(archive::LzhufEncodeBuffer(text, &body), 0);
  }
  h.method = compressed ? archive::kMethodCompressed : archive::kMethodStored;
  h.packedSize = static_cast<uint32_t>(body.size());
  h.unpackedSize = static_cast<uint32_t>(text.size());
  h.storedName = "0001.PAS";
  // The CRC covers the unpacked text, also when the body is compressed.
  h.dataCrc = archive::Crc16Update(0, text.data(), text.size());
  // Sealing comes after the last field is set and before encoding, so it works on the final
  // header.
  archive::SealHeader(&h);
  Bytes bytes;
  archive::EncodeEntryHeader(h, &bytes);
  bytes.insert(bytes.end(), body.begin(), body.end());
  bytes.push_back(archive::kEndByte);
  const Bytes trailer = archive_test::TrailerBytes("TOPIC", 1);
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  archive_test::WriteFile(path, bytes);
}

class ExtractTextTest : public ::testing::Test {
 protected:
  // Every test starts with a newly allocated block, so growth left by an earlier test cannot
  // affect the capacities that later ones rely on.
  void SetUp() override {
    archive::ResetCurrentArchive();
    ASSERT_TRUE(env::AllocateTextBlock());
  }
  void TearDown() override {
    archive::ResetCurrentArchive();
    env::ReleaseTextBlock();
  }
  archive_test::TempDir dir_;
};

TEST_F(ExtractTextTest, EveryPacketSnippetArrivesWhole) {
  SKIP_WITHOUT_FIXTURES();
  ListPtr list = Directory(Packet());
  for (const archive::EntryNode* node = list->head; node != nullptr; node = node->next) {
    SCOPED_TRACE(node->header.storedName);
    env::ExtractToTextBuffer(*node);
    const env::TextBuffer& t = env::SnippetText();
    // The text's own last byte 26 is its end marker.
    ASSERT_EQ(t.text_length, node->header.unpackedSize);
    EXPECT_EQ(t.text[t.text_length - 1], 26);
    const Bytes text(t.text, t.text + t.text_length);
    // The id is computed over the whole text including its closing 26, so one changed or missing
    // byte would give a different id.
    EXPECT_EQ(archive::SnippetIdOf(text.data(), text.size()), node->header.snippetId);
    EXPECT_EQ(t.top_row, 8);
    EXPECT_EQ(t.bottom_row, 20);
    EXPECT_EQ(t.right_column, 79);
    EXPECT_EQ(t.view_setting, 8);
  }
}

TEST_F(ExtractTextTest, TheTextIsEveryByteDelivered) {
  struct Case {
    const char* what;
    std::string text;
    bool compressed;
  };
  const std::string big(200000, 'x');  // beyond the block's first capacity
  // The lengths are given explicitly, and "cd" is a separate literal because c and d are hex
  // digits: "\x1acd" would be read as a single escape.
  const Case kCases[] = {
      {"end marker appended", "program P;\r\nbegin end.\r\n", false},
      {"a 26 inside the text does not end it", std::string("ab\x1a", 3) + "cd\r\n", true},
      {"own end marker kept", std::string("ab\r\n\x1a", 5), true},
      {"larger than the first block", big, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_.File("ONE.VRN");
    const Bytes text(c.text.begin(), c.text.end());
    WriteOneEntry(path, text, c.compressed);
    ListPtr list = Directory(path);
    env::ExtractToTextBuffer(*list->head);
    const env::TextBuffer& t = env::SnippetText();
    EXPECT_EQ(t.text[t.text_length - 1], 26);
    Bytes whole(t.text, t.text + t.text_length);
    // A text that does not end in 26 gets one appended, which is taken off before comparing. The
    // second case has 7 bytes and arrives as 8, in spite of the 26 inside it.
    if (text.back() != 26) whole.pop_back();
    EXPECT_TRUE(whole == text);
  }
}

TEST_F(ExtractTextTest, DamagedSnippetEndsTheProgram) {
  SKIP_WITHOUT_FIXTURES();
  Bytes file = archive_test::ReadFile(Packet());
  const std::string copy = dir_.File("SAMPLE.VRN");
  archive_test::WriteFile(copy, file);
  ListPtr list = Directory(copy);
  // This is the seventh entry, so the packet must hold at least seven.
  const archive::EntryNode& node = *list->head->next->next->next->next->next->next;
  // Flips one bit in the middle of the packed data. The directory was read before this, so the
  // node is intact and the damage appears only on unpacking.
  file[node.dataOffset + node.header.packedSize / 2] ^= 0x10;
  archive_test::WriteFile(copy, file);
  EXPECT_EXIT(
      {
        env_test::MessageScreen screen(true);
        env::ExtractToTextBuffer(node);
      },
      ::testing::ExitedWithCode(1), "row13\\|.*ERROR : VORN file. Bad CRC, file is probably corrupted");
}

TEST_F(ExtractTextTest, SnippetBeyondTheLargestBlockIsRefusedFirst) {
  const std::string path = dir_.File("ONE.VRN");
  WriteOneEntry(path, Bytes{'a', 26}, false);
  ListPtr list = Directory(path);
  // Only this copy of the node claims the excessive size; the file still holds a two-byte text, so
  // the refusal must rest on the header's figure.
  archive::EntryNode node = *list->head;
  node.header.unpackedSize = env::kMaxSnippetBytes + 1;
  EXPECT_EXIT(
      {
        env::SetMessageLineWriter([](std::string_view line) noexcept {
          std::fprintf(stderr, "%.*s|%u\n", static_cast<int>(line.size()), line.data(),
                       static_cast<unsigned>(env::TheTextBlock().capacity));
        });
        env::ExtractToTextBuffer(node);
      },
      ::testing::ExitedWithCode(1), "vorn-update: ERROR : out of memory\\|64000");
}

}  // namespace
