// vrn test, extract, convert and installer on the shared fixtures and on
// small hand-made archives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "archive/crc.h"
#include "archive/current_archive.h"
#include "archive/entry_list.h"
#include "archive/lzhuf.h"
#include "host/file_system.h"
#include "host/process.h"
#include "tests/archive/archive_test_util.h"
#include "tools/convert_command.h"
#include "tools/extract_command.h"
#include "tools/installer_command.h"
#include "tools/test_command.h"
#include "tools/vrn_main.h"

namespace {

using archive_test::Bytes;
namespace fs = std::filesystem;

// Keeps the two streams apart, so a test can show which stream a message went to.
struct ToolRun {
  int exit_code = 0;
  std::string out;
  std::string err;
};

// Takes a callable f(out, err) that returns the exit code. The command writes to the string
// streams handed to it, and their text is read only after it returns.
template <typename F>
ToolRun Capture(F f) {
  std::ostringstream out, err;
  ToolRun run;
  run.exit_code = f(out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// Gives the path without checking that the file exists, so a test that uses it, directly or
// through DamagedPacket(), starts with SKIP_WITHOUT_FIXTURES().
std::string Packet() { return archive_test::FixturesDir() + "/packet/SAMPLE.VRN"; }

// One stored entry with its true CRC.
struct Stored {
  std::string name;
  std::string text;
};

// Lays down a header and a raw body for each entry, then the end byte, then a trailer titled TOPIC
// that carries the entry count. An empty list still gives the end byte and a trailer with count 0.
Bytes StoredArchive(const std::vector<Stored>& entries) {
  Bytes bytes;
  for (const Stored& e : entries) {
    archive::EntryHeader h;
    h.method = archive::kMethodStored;
    // A stored body is the text itself, so both sizes are the text length.
    h.packedSize = h.unpackedSize = static_cast<uint32_t>(e.text.size());
    h.fileDate = archive_test::DosDate(1997, 5, 3);
    h.fileTime = archive_test::DosTime(14, 30, 10);
    h.attribute = 0x20;
    h.storedName = e.name;
    // The CRC runs over the unpacked text from a start value of 0, the same way the extract and
    // convert checks below compute it.
    h.dataCrc = archive::Crc16Update(0, reinterpret_cast<const uint8_t*>(e.text.data()), e.text.size());
    // Sealing follows the last field assignment and precedes encoding; a new field has to be set
    // above this call.
    archive::SealHeader(&h);
    Bytes header;
    archive::EncodeEntryHeader(h, &header);
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), e.text.begin(), e.text.end());
  }
  bytes.push_back(archive::kEndByte);
  // The count field is 16 bits wide, so the list must stay below 65536 entries.
  const Bytes trailer = archive_test::TrailerBytes("TOPIC", static_cast<uint16_t>(entries.size()));
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  return bytes;
}

std::string ReadText(const std::string& path) {
  const Bytes b = archive_test::ReadFile(path);
  return std::string(b.begin(), b.end());
}

class EntryCommandsTest : public ::testing::Test {
 protected:
  // The current archive is state shared by the whole process, so it is reset on both sides of a
  // test to keep one test's archive out of the next.
  void SetUp() override { archive::ResetCurrentArchive(); }
  void TearDown() override {
    archive::ResetCurrentArchive();
    // TearDown also runs when an ASSERT ends the installer test early, so the path set there does
    // not stay in force for later tests.
    host::SetOwnPathForTest("");
  }

  // A copy of the sample packet with one byte of 0007.PAS's body changed.
  std::string DamagedPacket() {
    Bytes file = archive_test::ReadFile(Packet());
    const std::string copy = dir_.File("DAMAGED.VRN");
    // ReadDirectory() works on a path, so an unchanged copy has to be on disk before the entry's
    // data offset can be looked up.
    archive_test::WriteFile(copy, file);
    archive::EntryList* list = archive::CreateList();
    archive::ReadDirectory(copy, list, host::OpenMode::Read);
    // The walk below ends at 0007.PAS and nowhere else, so the packet must hold an entry of that
    // name.
    const archive::EntryNode* node = list->head;
    while (node->header.storedName != "0007.PAS") node = node->next;
    // Flips one bit in the middle of the packed body. XOR with a nonzero mask is sure to change
    // the byte, while the headers and the file length stay as they were, so the directory still
    // reads and the fault shows up as a CRC mismatch.
    file[node->dataOffset + node->header.packedSize / 2] ^= 0x10;
    // node points into the list, so the list may go only after the offset and size have been used.
    archive::DisposeList(list);
    archive_test::WriteFile(copy, file);
    return copy;
  }

  // gtest builds a new fixture object for each test, so names such as "out" can be used again in
  // several tests.
  archive_test::TempDir dir_;
};

TEST_F(EntryCommandsTest, TestReportsEveryEntry) {
  SKIP_WITHOUT_FIXTURES();
  const ToolRun sound = Capture([](auto& o, auto& e) { return tools::RunTestCommand({Packet()}, o, e); });
  EXPECT_EQ(sound.exit_code, 0);
  EXPECT_EQ(sound.err, "");
  EXPECT_NE(sound.out.find("0001.PAS  ok\n"), std::string::npos);
  EXPECT_TRUE(sound.out.ends_with("0106.PAS  ok\n106 entries ok\n"));

  const std::string damaged = DamagedPacket();
  const std::string missing = dir_.File("NONE.VRN");
  // The order matters: a damaged archive, a sound one, then one that does not exist. Output for
  // the later two shows that a failure does not stop the run, and the exit code is 1 although one
  // archive is sound.
  const ToolRun bad = Capture([&](auto& o, auto& e) { return tools::RunTestCommand({damaged, Packet(), missing}, o, e); });
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_NE(bad.out.find(damaged + ":\n0001.PAS  ok\n"), std::string::npos);
  EXPECT_NE(bad.out.find("0007.PAS  Bad CRC, file is probably corrupted (19962)\n"), std::string::npos);
  // The damaged count must be followed at once by the next archive's heading line, which fixes the
  // order of the report.
  EXPECT_NE(bad.out.find("1 of 106 entries damaged\n" + Packet() + ":\n"), std::string::npos);
  EXPECT_NE(bad.out.find("106 entries ok\n" + missing + ":\n"), std::string::npos);
  // Bad entries are reported on the output stream, and the error stream carries just the archive
  // that could not be opened. That archive still gets its heading line in the output.
  EXPECT_EQ(bad.err, "vrn: " + missing + ": File not open (103)\n");
}

TEST_F(EntryCommandsTest, ExtractWritesThePacketTexts) {
  SKIP_WITHOUT_FIXTURES();
  const std::string out_dir = dir_.File("out");
  fs::create_directory(out_dir);
  // The options are, in order, the archive, the target directory, the name patterns and the force
  // flag. With no patterns the whole packet is extracted.
  const ToolRun run = Capture([&](auto& o, auto& e) { return tools::RunExtractCommand({Packet(), out_dir, {}, false}, o, e); });
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The expected values come from a separate read of the packet's directory, not from anything the
  // command printed.
  archive::EntryList* list = archive::CreateList();
  archive::ReadDirectory(Packet(), list, host::OpenMode::Read);
  size_t files = 0;
  // is_regular_file() adds 1 or 0, so the sum is the number of files: one for each of the 106
  // entries.
  for (const auto& f : fs::directory_iterator(out_dir)) files += f.is_regular_file();
  EXPECT_EQ(files, 106u);
  for (const archive::EntryNode* node = list->head; node != nullptr; node = node->next) {
    const archive::EntryHeader& h = node->header;
    SCOPED_TRACE(h.storedName);
    const Bytes text = archive_test::ReadFile(out_dir + "/" + h.storedName);
    ASSERT_EQ(text.size(), h.unpackedSize);
    // The snippet id and the CRC are two separate checks of the same bytes against the header.
    EXPECT_EQ(archive::SnippetIdOf(text.data(), text.size()), h.snippetId);
    EXPECT_EQ(archive::Crc16Update(0, text.data(), text.size()), h.dataCrc);
    uint16_t time = 0, date = 0;
    // The time comes before the date in this call. Both are 16-bit values, so swapping them would
    // still compile.
    ASSERT_EQ(host::Fs().GetFileTime(out_dir + "/" + h.storedName, &time, &date), 0);
    EXPECT_EQ(date, h.fileDate);
    EXPECT_EQ(time, h.fileTime);
  }
  archive::DisposeList(list);

  // A pattern selects; a damaged entry is still written, and reported.
  const std::string damaged = DamagedPacket();
  // A fresh directory keeps the 106 files written above out of the count and out of the way of the
  // check for existing files.
  const std::string bad_dir = dir_.File("bad");
  fs::create_directory(bad_dir);
  const ToolRun bad = Capture([&](auto& o, auto& e) {
    return tools::RunExtractCommand({damaged, bad_dir, {"000?.PAS"}, false}, o, e);
  });
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.err, "vrn: " + damaged + ": 0007.PAS: Bad CRC, file is probably corrupted (19962)\n");
  // The pattern's ? stands for one character, so 0001.PAS to 0009.PAS match and 0010.PAS does not:
  // nine files, with the damaged 0007.PAS among them.
  EXPECT_EQ(std::distance(fs::directory_iterator(bad_dir), fs::directory_iterator()), 9);
  EXPECT_EQ(fs::file_size(bad_dir + "/0007.PAS"), 6905u);
}

TEST_F(EntryCommandsTest, ExtractKeepsStoredNamesInsideTheDirectory) {
  const std::string archive_path = dir_.File("NAMES.VRN");
  // Each body is a different letter, so the contents of a written file tell which entry it came
  // from.
  archive_test::WriteFile(archive_path, StoredArchive({{"../EVIL.PAS", "a"},
                                                       {"/tmp/ABS.PAS", "b"},
                                                       {"SUB/X.PAS", "c"},
                                                       {"SUB\\Y.PAS", "d"},
                                                       {"..", "e"},
                                                       {"PLAIN.PAS", "f"}}));
  const std::string out_dir = dir_.File("out");
  fs::create_directory(out_dir);
  const ToolRun run = Capture([&](auto& o, auto& e) {
    return tools::RunExtractCommand({archive_path, out_dir, {}, false}, o, e);
  });
  EXPECT_EQ(run.exit_code, 1);  // ".." has no name left
  const std::string p = "vrn: " + archive_path + ": ";
  // The part after the last slash or backslash is kept as the name, and each changed name is
  // reported. PLAIN.PAS needs no change and so has no line here.
  EXPECT_EQ(run.err, p + "../EVIL.PAS: written as EVIL.PAS\n" + p + "/tmp/ABS.PAS: written as ABS.PAS\n" + p +
                         "SUB/X.PAS: written as X.PAS\n" + p + "SUB\\Y.PAS: written as Y.PAS\n" + p +
                         "..: no file name left to write it under; skipped\n");
  const std::vector<std::pair<std::string, std::string>> kFiles = {
      {"EVIL.PAS", "a"}, {"ABS.PAS", "b"}, {"X.PAS", "c"}, {"Y.PAS", "d"}, {"PLAIN.PAS", "f"}};
  for (const auto& [name, text] : kFiles) EXPECT_EQ(ReadText(out_dir + "/" + name), text) << name;
  // Six entries give five files, because the entry named ".." is skipped.
  EXPECT_EQ(std::distance(fs::directory_iterator(out_dir), fs::directory_iterator()), 5);
  // This is where "../EVIL.PAS" would land if it were joined to the output directory unchanged.
  EXPECT_FALSE(fs::exists(dir_.File("EVIL.PAS")));
  EXPECT_FALSE(fs::exists(out_dir + "/SUB"));
}

TEST_F(EntryCommandsTest, ExtractReplacesOnlyWithForce) {
  const std::string archive_path = dir_.File("ONE.VRN");
  archive_test::WriteFile(archive_path, StoredArchive({{"0001.PAS", "new text"}}));
  const std::string out_dir = dir_.File("out");
  fs::create_directory(out_dir);
  // The file on disk differs from the stored name in case alone, and that must already count as
  // existing.
  archive_test::WriteFile(out_dir + "/0001.pas", Bytes{'o', 'l', 'd'});
  const ToolRun kept = Capture([&](auto& o, auto& e) { return tools::RunExtractCommand({archive_path, out_dir, {}, false}, o, e); });
  EXPECT_EQ(kept.exit_code, 1);
  // The message shows the path built from the stored name, not the spelling found on disk.
  EXPECT_EQ(kept.err, "vrn: " + out_dir + "/0001.PAS: exists, not replaced (use --force)\n");
  EXPECT_EQ(ReadText(out_dir + "/0001.pas"), "old");
  const ToolRun forced = Capture([&](auto& o, auto& e) { return tools::RunExtractCommand({archive_path, out_dir, {}, true}, o, e); });
  EXPECT_EQ(forced.exit_code, 0);
  // The existing case variant of the name is the file replaced.
  EXPECT_EQ(ReadText(out_dir + "/0001.pas"), "new text");
  // A count of 1 shows that no second file was made under the upper-case spelling.
  EXPECT_EQ(std::distance(fs::directory_iterator(out_dir), fs::directory_iterator()), 1);
}

// Walks a standard level-0 archive the way a common reader does: every
// header's size byte and checksum, the method, the sizes, and each body
// decoded back to its original size with a matching CRC-16. Returns the
// member names.
std::vector<std::string> WalkLevel0Archive(const Bytes& b) {
  std::vector<std::string> names;
  size_t at = 0;
  // A size byte of 0 marks the end of the archive. The length test ends the walk when that byte is
  // absent, and the check after the loop then fails.
  while (at < b.size() && b[at] != 0) {
    // The size byte leaves out itself and the checksum byte, so a header takes size + 2 bytes.
    const size_t size = b[at];
    EXPECT_LE(at + 2 + size, b.size());
    // EXPECT records a failure but carries on, so the walk has to leave here before it reads past
    // the buffer.
    if (at + 2 + size > b.size()) break;
    unsigned sum = 0;
    for (size_t i = at + 2; i < at + 2 + size; ++i) sum += b[i];
    // The checksum is the low byte of the sum: a sum of 1000 is stored as 1000 % 256 = 232.
    EXPECT_EQ(b[at + 1], sum % 256) << "member " << names.size();
    const std::string method(b.begin() + at + 2, b.begin() + at + 7);
    // Sizes are little-endian: F4 01 00 00 reads as 500. The top byte is widened to uint32_t
    // first, since shifting it by 24 as an int could overflow.
    const uint32_t packed = b[at + 7] | b[at + 8] << 8 | b[at + 9] << 16 | uint32_t{b[at + 10]} << 24;
    const uint32_t original = b[at + 11] | b[at + 12] << 8 | b[at + 13] << 16 | uint32_t{b[at + 14]} << 24;
    EXPECT_EQ(b[at + 20], 0) << "level";
    const size_t n = b[at + 21];
    // Twenty bytes of fixed fields, n bytes of name and two of CRC make 22 + n. For "A.PAS" n is 5
    // and size is 27, so the CRC sits at at + 27 and the body starts at at + 29.
    EXPECT_EQ(size, 22 + n);
    names.emplace_back(b.begin() + at + 22, b.begin() + at + 22 + n);
    const uint16_t crc = static_cast<uint16_t>(b[at + 22 + n] | b[at + 23 + n] << 8);
    const size_t body = at + 2 + size;
    EXPECT_LE(body + packed, b.size());
    if (body + packed > b.size()) break;
    const std::vector<uint8_t> packed_body(b.begin() + body, b.begin() + body + packed);
    std::vector<uint8_t> data;
    if (method == "-lh1-") {
      EXPECT_EQ(archive::LzhufDecodeBuffer(packed_body, original, &data), 0);
    } else {
      // Any method other than "-lh1-" must be the stored one, whose body is already the original
      // data.
      EXPECT_EQ(method, "-lh0-");
      EXPECT_EQ(packed, original);
      data = packed_body;
    }
    EXPECT_EQ(data.size(), original);
    EXPECT_EQ(archive::Crc16Update(0, data.data(), data.size()), crc) << names.back();
    at = body + packed;
  }
  EXPECT_LT(at, b.size()) << "no end byte";
  if (at < b.size()) {
    // The source archives carry a trailer behind their end byte; the converted one must stop at
    // the end byte.
    EXPECT_EQ(at + 1, b.size()) << "bytes after the end byte";
  }
  return names;
}

TEST_F(EntryCommandsTest, ConvertGivesAStandardLevel0Archive) {
  SKIP_WITHOUT_FIXTURES();
  const std::string stored = dir_.File("STORED.VRN");
  archive_test::WriteFile(stored, StoredArchive({{"A.PAS", "stored text\r\n\x1a"}, {"EMPTY.PAS", ""}}));
  // Both rounds write to the same OUT.LZH, so the second also shows that converting replaces an
  // existing file.
  for (const auto& [source, members] : std::vector<std::pair<std::string, size_t>>{{Packet(), 106}, {stored, 2}}) {
    SCOPED_TRACE(source);
    const std::string lzh = dir_.File("OUT.LZH");
    const ToolRun run = Capture([&](auto& o, auto& e) { return tools::RunConvertCommand(source, lzh, o, e); });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> names = WalkLevel0Archive(archive_test::ReadFile(lzh));
    EXPECT_EQ(names.size(), members);
    // front() on an empty vector is undefined, so a failed walk must not get that far.
    if (!names.empty()) {
      EXPECT_EQ(names.front(), source == stored ? "A.PAS" : "0001.PAS");
    }
  }
}

TEST_F(EntryCommandsTest, InstallerIsTheProgramFollowedByThePacket) {
  SKIP_WITHOUT_FIXTURES();
  // The installer program beside vrn, and an explicit one.
  const std::string bin = dir_.File("bin");
  fs::create_directory(bin);
  archive_test::WriteFile(bin + "/vorn-update", Bytes{'E', 'L', 'F', 1, 2, 3});
  // Only the directory of this path matters to the lookup; no file named vrn is created in it.
  host::SetOwnPathForTest(bin + "/vrn");
  const std::string other = dir_.File("other-program");
  archive_test::WriteFile(other, Bytes{'X'});
  const Bytes packet = archive_test::ReadFile(Packet());
  struct Case {
    std::string from;
    Bytes program;
  };
  for (const Case& c : {Case{"", {'E', 'L', 'F', 1, 2, 3}}, Case{other, {'X'}}}) {
    const std::string out = dir_.File("VORN9705");
    const ToolRun run = Capture([&](auto& o, auto& e) { return tools::RunInstallerCommand({Packet(), out, c.from}, o, e); });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    Bytes expected = c.program;
    expected.insert(expected.end(), packet.begin(), packet.end());
    // Comparing inside EXPECT_TRUE keeps a failure from printing the bytes of the whole packet.
    EXPECT_TRUE(archive_test::ReadFile(out) == expected);
    EXPECT_NE(fs::status(out).permissions() & fs::perms::owner_exec, fs::perms::none);
    // The next case uses the same name, so the old file must go or it could hide a run that wrote
    // nothing.
    fs::remove(out);
  }

  // A packet that is no archive makes no installer.
  const std::string not_packet = dir_.File("NOT.VRN");
  archive_test::WriteFile(not_packet, Bytes(300, 'z'));
  const std::string out = dir_.File("BAD");
  // The program beside vrn can still be found here, so the failure comes from the packet alone.
  const ToolRun bad = Capture([&](auto& o, auto& e) { return tools::RunInstallerCommand({not_packet, out, ""}, o, e); });
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.err, "vrn: " + not_packet + ": Not an LZH file (9965)\n");
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(EntryCommandsTest, CommandsAreRegistered) {
  SKIP_WITHOUT_FIXTURES();
  std::string packet = Packet();
  std::string lzh = dir_.File("X.LZH");
  std::string out_dir = dir_.File("o");
  fs::create_directory(out_dir);
  const std::vector<std::vector<std::string>> kLines = {
      {"vrn", "test", packet},
      {"vrn", "extract", "-C", out_dir, packet, "0001.PAS"},
      {"vrn", "convert", packet, lzh},
  };
  ::testing::internal::CaptureStdout();
  // Each line is copied because argv needs writable characters; the pointers stay valid for as
  // long as this copy lives.
  for (auto line : kLines) {
    std::vector<char*> argv;
    for (std::string& a : line) argv.push_back(a.data());
    EXPECT_EQ(tools::VrnMain(static_cast<int>(argv.size()), argv.data()), 0) << line[1];
  }
  ::testing::internal::GetCapturedStdout();
  // The files prove that each command did its work, which an exit code of 0 alone would not.
  EXPECT_TRUE(fs::exists(out_dir + "/0001.PAS"));
  EXPECT_TRUE(fs::exists(lzh));
}

}  // namespace
