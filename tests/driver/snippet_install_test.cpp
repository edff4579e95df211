/*
 * Checks how packet snippets are added to topic archives, along with the lookups that give an
 * archive its title and a snippet its stored file name. The fixture tests work in a scratch
 * directory: they apply a packet entry picked by its snippet id, then read the archive back as raw
 * entries and trailer. ApplyEntry's result tells whether the entry was added. State passes through
 * shared objects, namely the current node, the target list and the snippet text, so a test that
 * calls InstallSnippet directly sets CurrentNode first.
 */
#include "driver/snippet_install.h"

#include <cstdio>
#include <string_view>

#include "archive/category_table.h"
#include "archive/crc.h"
#include "driver/obsolete_removal.h"
#include "driver_test_util.h"
#include "env/message_box.h"
#include "env/text_buffer.h"
#include "host/file_system.h"
#include "host/process.h"

namespace {

using driver_test::Bytes;
using driver_test::DriverTest;
using driver_test::RawArchive;
using driver_test::ReadBytes;
using driver_test::ReadRawArchive;
using driver_test::StoredNames;
using driver_test::WriteBytes;
using Names = std::vector<std::string>;

// A directory in front of the name does not count, so "/data/vorn/files.vrn" and "FILES.VRN" get
// the same title. Only the first comma of a table row ends the name, which is why the POINTERS
// title keeps its own commas.
TEST(CategoryTitle, NamesAreComparedWholeIgnoringCase) {
  const struct {
    const char* path;
    const char* title;
  } kCases[] = {
      {"FILES.VRN", "FILE HANDLING ROUTINES"},
      {"/data/vorn/files.vrn", "FILE HANDLING ROUTINES"},
      {"POINTERS.VRN", "POINTERS, LINKING, LISTS, TREES"},
      {"WIN-OS2.VRN", "WINDOWS & OS2 STUFF"},
      {"S.VRN", "UNKNOWN TITLE"},  // a part of "ARCHIVES.VRN" names no topic
      {"RT.VRN", "UNKNOWN TITLE"},
      {"NEWTOPIC.VRN", "UNKNOWN TITLE"},
      {"", "UNKNOWN TITLE"},
  };
  for (const auto& c : kCases) EXPECT_EQ(driver::CategoryTitle(c.path), c.title) << c.path;
}

// The table's own names get the title the first row containing the name
// gives: comparing whole names changes the answer only for names that are
// not in the table.
TEST(CategoryTitle, EveryTableNameKeepsItsTitle) {
  for (const char* row : archive::kCategoryTable) {
    const std::string_view text = row;
    const std::string name(text.substr(0, text.find(',')));
    // The search runs over whole rows, titles included, and stops at the first hit. A row contains
    // its own name, so this is set for every name in the table.
    std::string first_containing;
    for (const char* other : archive::kCategoryTable) {
      const std::string_view t = other;
      if (t.find(name) != std::string_view::npos) {
        first_containing = support::StrTrim(t.substr(t.find(',') + 1));
        break;
      }
    }
    EXPECT_EQ(driver::CategoryTitle(name), first_containing) << name;
  }
}

// Four digits are a minimum width, not a limit: 7 is padded to "0007.PAS", while 10000 keeps its
// five digits.
TEST(SnippetFileName, FourDigitsAtLeast) {
  const std::pair<uint32_t, const char*> kCases[] = {
      {1, "0001.PAS"}, {7, "0007.PAS"}, {1234, "1234.PAS"}, {9999, "9999.PAS"}, {10000, "10000.PAS"}};
  for (const auto& [number, name] : kCases) EXPECT_EQ(driver::SnippetFileName(number), name);
}

class SnippetInstallTest : public DriverTest {};

TEST_F(SnippetInstallTest, EntryAlreadyPresentLeavesArchiveByteForByte) {
  SKIP_WITHOUT_FIXTURES();
  CopyCollection();
  // The whole file is kept, so a rewritten trailer would show as well as an added entry.
  const Bytes before = ReadBytes(dir_.File("CRT.VRN"));
  EXPECT_FALSE(ApplyEntry(PacketEntry(0xB889374C)));
  EXPECT_FALSE(ApplyEntry(PacketEntry(0x0BF82FFA)));
  EXPECT_EQ(ReadBytes(dir_.File("CRT.VRN")), before);
  // The target list is shared between runs, so it must be empty again even when nothing was
  // installed.
  EXPECT_EQ(driver::TargetList()->count, 0);
}

TEST_F(SnippetInstallTest, MissingArchiveIsCreatedWithTitleAndFirstEntry) {
  SKIP_WITHOUT_FIXTURES();
  // The collection is not copied here, so the directory starts empty and the install has to create
  // FAQ.VRN itself.
  const archive::EntryNode& node = PacketEntry(0x3010B2CC);  // FAQ.VRN
  ASSERT_TRUE(ApplyEntry(node));
  const RawArchive a = ReadRawArchive(dir_.File("FAQ.VRN"));
  ASSERT_EQ(a.entries.size(), 1u);
  EXPECT_TRUE(a.hasTrailer);
  EXPECT_EQ(a.title, "FREQUENTLY ASKED QUESTIONS/TUTORIALS");
  EXPECT_EQ(a.entryCount, 1);
  const driver_test::RawEntry& e = a.entries[0];
  EXPECT_EQ(e.storedName, "0001.PAS");
  EXPECT_EQ(e.snippetId, 0x3010B2CCu);
  EXPECT_EQ(e.method, "-vn1-");
  EXPECT_EQ(e.title, node.header.title);
  EXPECT_EQ(e.unpackedSize, node.header.unpackedSize);
  EXPECT_EQ(e.dataCrc, node.header.dataCrc);
  // Header fields and body come out as the packet has them.
  const Bytes packet = ReadBytes(driver_test::SamplePacket());
  // The packed data follows its header directly, and the header is 187 bytes, the stored name and
  // 2 more bytes. With an eight-character name that makes 197, so the header starts 197 bytes
  // before dataOffset.
  const size_t header_start = node.dataOffset - (187 + node.header.storedName.size() + 2);
  // Compares the 171 bytes at offsets 15 to 185. The stored name is checked separately above,
  // because the install gives the entry a new one.
  EXPECT_EQ(e.fields, packet.substr(header_start + 15, 186 - 15));
  EXPECT_EQ(e.body, packet.substr(node.dataOffset, node.header.packedSize));
  // Nothing is left beside the archive, nor in the work directory.
  EXPECT_EQ(driver_test::DirectoryImage(dir_.Path()).size(), 1u);
  EXPECT_FALSE(driver_test::fs::exists(host::WorkDir() + "/0001.PAS"));
}

// An archive titled "UNTITLED" and one without a trailer are given their
// topic and a count of the entries they hold; numbering goes on from there.
TEST_F(SnippetInstallTest, UntitledOrMissingTrailerIsCountedFirst) {
  SKIP_WITHOUT_FIXTURES();
  CopyCollection();
  // The count is the one expected after the install. For STRINGS.VRN, three entries are counted
  // first and the new one makes 4, which also gives the name "0004.PAS".
  const struct {
    const char* archive;
    uint32_t id;
    const char* title;
    uint16_t count;
    const char* stored;
  } kCases[] = {
      {"STRINGS.VRN", 0x116B7A0A, "STRING HANDLING ROUTINES", 4, "0004.PAS"},
      {"FILES.VRN", 0x2DABE9A7, "FILE HANDLING ROUTINES", 5, "0005.PAS"},
  };
  for (const auto& c : kCases) {
    const RawArchive before = ReadRawArchive(dir_.File(c.archive));
    ASSERT_TRUE(ApplyEntry(PacketEntry(c.id))) << c.archive;
    const RawArchive after = ReadRawArchive(dir_.File(c.archive));
    ASSERT_TRUE(after.hasTrailer) << c.archive;
    EXPECT_EQ(after.title, c.title);
    EXPECT_EQ(after.entryCount, c.count);
    ASSERT_EQ(after.entries.size(), before.entries.size() + 1);
    EXPECT_EQ(after.entries.back().storedName, c.stored);
    EXPECT_EQ(after.entries.back().snippetId, c.id);
    // Entries already in the archive must come through the rebuild byte for byte, headers
    // included.
    for (size_t i = 0; i < before.entries.size(); ++i) EXPECT_EQ(after.entries[i].raw, before.entries[i].raw);
  }
}

TEST_F(SnippetInstallTest, CountOf9999NamesTheNextSnippet10000) {
  SKIP_WITHOUT_FIXTURES();
  CopyCollection();
  Bytes bytes = ReadBytes(dir_.File("TURTLE.VRN"));
  // The count is the last two bytes of the file, low byte first: 9999 is 0x270F, stored as 0F 27.
  // The archive holds just two entries, so the new name shows that the trailer's count is used and
  // not a fresh count.
  bytes[bytes.size() - 2] = static_cast<char>(9999 & 0xFF);
  bytes[bytes.size() - 1] = static_cast<char>(9999 >> 8);
  WriteBytes(dir_.File("TURTLE.VRN"), bytes);
  // The archive is named explicitly because this entry's own topic is CRT.VRN.
  ASSERT_TRUE(ApplyEntryTo(PacketEntry(0xD030AB80), dir_.File("TURTLE.VRN")));
  const RawArchive a = ReadRawArchive(dir_.File("TURTLE.VRN"));
  EXPECT_EQ(StoredNames(a), (Names{"0001.PAS", "0002.PAS", "10000.PAS"}));
  EXPECT_EQ(a.entryCount, 10000);
  EXPECT_EQ(a.title, "TURTLE GRAPHICS - OOP");
}

TEST_F(SnippetInstallTest, PlainFileUnderArchiveNameIsLeftAlone) {
  SKIP_WITHOUT_FIXTURES();
  const Bytes text = "These are my notes, not an archive.\r\n";
  WriteBytes(dir_.File("FAQ.VRN"), text);
  const archive::EntryNode& node = PacketEntry(0x3010B2CC);
  EXPECT_FALSE(ApplyEntry(node));
  // Even when asked to install, the file is not touched.
  driver::CurrentNode() = &node;
  // InstallSnippet receives only the path and the text, so the entry to install has to be set in
  // CurrentNode before the call.
  driver::InstallSnippet(dir_.File("FAQ.VRN"), &env::SnippetText());
  EXPECT_EQ(ReadBytes(dir_.File("FAQ.VRN")), text);
  EXPECT_EQ(driver_test::DirectoryImage(dir_.Path()).size(), 1u);
}

TEST_F(SnippetInstallTest, LowerCaseArchiveIsUpdatedUnderItsOwnName) {
  SKIP_WITHOUT_FIXTURES();
  CopyCollection();
  driver_test::fs::rename(dir_.File("CRT.VRN"), dir_.File("crt.vrn"));
  ASSERT_TRUE(ApplyEntry(PacketEntry(0xD030AB80)));
  // The second attempt must find the snippet just added, so the check for presence has to reach
  // the lower-case file too.
  EXPECT_FALSE(ApplyEntry(PacketEntry(0xD030AB80)));
  // A second archive under the upper-case name would show up here, provided the file system tells
  // the two spellings apart.
  EXPECT_FALSE(driver_test::fs::exists(dir_.File("CRT.VRN")));
  const RawArchive a = ReadRawArchive(dir_.File("crt.vrn"));
  EXPECT_EQ(StoredNames(a), (Names{"0001.PAS", "0002.PAS", "0003.PAS", "0004.PAS", "0005.PAS"}));
  EXPECT_EQ(a.entryCount, 5);
}

// After a removal lowered the count, count + 1 can be the name of an entry
// that stays; the new snippet takes the next free name instead.
TEST_F(SnippetInstallTest, StoredNameInUseTakesTheNextFreeNumber) {
  SKIP_WITHOUT_FIXTURES();
  CopyCollection();
  driver::DeleteObsoleteSnippet(dir_.File("DOS.VRN"), 0x37FD6EB2);
  ASSERT_TRUE(ApplyEntry(PacketEntry(0xFE41696B)));
  const RawArchive a = ReadRawArchive(dir_.File("DOS.VRN"));
  // DOS.VRN held five entries and lost 0003.PAS, which lowered the count to 4. Count + 1 gives
  // 0005.PAS, still in use, so the snippet becomes 0006.PAS while the count returns to 5.
  EXPECT_EQ(StoredNames(a), (Names{"0001.PAS", "0002.PAS", "0004.PAS", "0005.PAS", "0006.PAS"}));
  EXPECT_EQ(driver_test::SnippetIds(a),
            (std::vector<uint32_t>{0xB6E6C41E, 0x740CD7EE, 0x9D48D4EE, 0x8D4DAD43, 0xFE41696B}));
  EXPECT_EQ(a.entryCount, 5);
}

// The text is installed whole: a byte 26 inside it does not end it, and a
// text beyond the DOS block size of 64000 bytes is not cut.
TEST_F(SnippetInstallTest, WholeTextIsInstalled) {
  SKIP_WITHOUT_FIXTURES();
  Bytes long_text;
  // The numbers run 0, 919, 838 and so on, so neighbouring lines differ and a lost or shifted
  // piece shows in the comparison.
  for (int i = 0; long_text.size() < 70000; ++i) long_text += "line " + std::to_string(i * 7919 % 1000) + "\r\n";
  const char kEarlyMarker[] = "begin\r\n\x1a still text\r\nend.\r\n\x1a";
  // Both texts end in byte 26, so extraction has no end marker to append and the lengths can be
  // compared directly.
  const Bytes kTexts[] = {
      Bytes(kEarlyMarker, sizeof kEarlyMarker - 1),
      long_text + '\x1a',
  };
  const archive::EntryNode& node = PacketEntry(0x3010B2CC);
  for (const Bytes& text : kTexts) {
    // Each text needs a new archive, or the count of 1 expected below would not hold on the second
    // pass. On the first pass there is no file, which remove accepts.
    driver_test::fs::remove(dir_.File("FAQ.VRN"));
    std::vector<uint8_t> block(text.begin(), text.end());
    block.push_back(0);
    env::TextBuffer buffer;
    // The buffer is told two sizes: the block's, which includes the extra zero byte, and the
    // text's, which does not.
    env::MeasureCollectedText(&buffer, static_cast<uint32_t>(block.size()), block.data(),
                              static_cast<uint32_t>(text.size()));
    driver::CurrentNode() = &node;
    driver::InstallSnippet(dir_.File("FAQ.VRN"), &buffer);

    archive::ReadDirectory(dir_.File("FAQ.VRN"), driver::TargetList());
    ASSERT_EQ(archive::Current().status, archive::kStatusOk);
    ASSERT_EQ(driver::TargetList()->count, 1);
    const archive::EntryNode& installed = *driver::TargetList()->head;
    EXPECT_EQ(installed.header.unpackedSize, text.size());
    // The text lands in the shared snippet buffer, so the list can be cleared before the
    // comparison; the reference to the installed node is not used after that.
    env::ExtractToTextBuffer(installed);
    archive::ClearList(driver::TargetList());
    const env::TextBuffer& back = env::SnippetText();
    ASSERT_EQ(back.text_length, text.size());
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(back.text), back.text_length), text);
  }
}

void StderrLine(std::string_view line) noexcept {
  // A string_view need not end in a zero byte, so the length is passed as the precision.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

TEST_F(SnippetInstallTest, FailedAddEndsWithStatusMessageAndKeepsArchive) {
  SKIP_WITHOUT_FIXTURES();
  CopyCollection();
  const Bytes before = ReadBytes(dir_.File("CRT.VRN"));
  const archive::EntryNode& node = PacketEntry(0xD030AB80);
  // The statement runs in a child process, so the message writer and the faulty file layer never
  // reach this one, while changes to the files on disk can still be seen afterwards. If ApplyEntry
  // returned, the test would fail.
  EXPECT_EXIT(
      {
        env::SetMessageLineWriter(StderrLine);
        host::FaultFileSystem faulty(host::RealFs());
        host::ScopedFs scoped(faulty);
        // The first write saves the text; the rebuild's writes find the disk full.
        faulty.FailFrom(host::FsCall::Write, 2, host::kIoDiskWriteError);
        ApplyEntry(node);
      },
      ::testing::ExitedWithCode(1), "vorn-update: ERROR : VORN file. Disk is full");
  EXPECT_EQ(ReadBytes(dir_.File("CRT.VRN")), before);
  EXPECT_EQ(driver_test::DirectoryImage(dir_.Path()).size(), 8u);  // no rebuild file left
}

}  // namespace
