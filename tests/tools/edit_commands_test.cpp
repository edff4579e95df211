/*
 * Runs the archive tool's add, delete and pack commands in-process and reads the resulting
 * archives back through the archive engine. Commands go through one helper that resets the engine,
 * and results through another that gathers each entry's header and packed body. The add test
 * compares bodies with stored codec results, and the pack test rebuilds a sample archive from its
 * own unpacked texts. Both need the fixture files and are skipped without them. The other tests
 * cover counts, field limits and leaving nothing behind after a refusal.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_ops.h"
#include "archive/current_archive.h"
#include "archive/entry_list.h"
#include "archive/lzhuf.h"
#include "tests/archive/archive_test_util.h"
#include "tools/vrn_main.h"

namespace {

using archive_test::Bytes;
namespace fs = std::filesystem;

// Runs one command as if in a fresh process: the engine's current archive is shared state, so it
// is reset and set up again first. The argument list is taken by value because the program name is
// added to it and argv needs writable text. The pointers are gathered after that insert, which may
// move the strings.
int Vrn(std::vector<std::string> args) {
  args.insert(args.begin(), "vrn");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  archive::ResetCurrentArchive();
  archive::EngineInit();
  return tools::VrnMain(static_cast<int>(argv.size()), argv.data());
}

struct Entry {
  archive::EntryHeader header;
  Bytes body;
};

// Lists an archive with each entry's packed body. The directory supplies headers and offsets, and
// the bodies are cut from the raw file, so they are compared as stored and not after decoding.
// Headers are copied before the list is disposed of.
std::vector<Entry> Entries(const std::string& path) {
  archive::EntryList* list = archive::CreateList();
  archive::ReadDirectory(path, list, host::OpenMode::Read);
  EXPECT_EQ(archive::Current().status, 0) << path;
  const Bytes all = archive_test::ReadFile(path);
  std::vector<Entry> entries;
  for (const archive::EntryNode* n = list->head; n != nullptr; n = n->next) {
    entries.push_back({n->header, Bytes(all.begin() + n->dataOffset, all.begin() + n->dataOffset + n->header.packedSize)});
  }
  archive::DisposeList(list);
  return entries;
}

class EditCommandsTest : public ::testing::Test {
 protected:
  archive_test::TempDir dir_;
};

TEST_F(EditCommandsTest, AddStoresTheCodecVectorsBodies) {
  SKIP_WITHOUT_FIXTURES();
  const std::string codec = archive_test::FixturesDir() + "/codec";
  int vectors = 0;
  for (const auto& e : fs::directory_iterator(codec)) {
    if (e.path().extension() != ".in") continue;
    SCOPED_TRACE(e.path().filename().string());
    ++vectors;
    // Each vector gets its own archive, so the single entry in it is the one just added.
    const std::string archive = dir_.File("V" + std::to_string(vectors) + ".VRN");
    ASSERT_EQ(Vrn({"add", archive, e.path().string()}), 0);
    const std::vector<Entry> entries = Entries(archive);
    ASSERT_EQ(entries.size(), 1u);
    const Bytes input = archive_test::ReadFile(e.path().string());
    fs::path vn1 = e.path();
    vn1.replace_extension(".vn1");
    const Bytes expected = archive_test::ReadFile(vn1.string());
    // A body is stored as it is only when packing would make it larger. At equal size the packed
    // form is kept.
    const bool stored = expected.size() > input.size();
    EXPECT_EQ(entries[0].header.method, stored ? "-vn0-" : "-vn1-");
    EXPECT_EQ(entries[0].body, stored ? input : expected);
  }
  // Guards against passing with an empty or wrongly placed codec directory.
  EXPECT_GE(vectors, 10);
}

TEST_F(EditCommandsTest, AddThenDeleteKeepsTheTrailerCount) {
  for (const char* name : {"0001.PAS", "0002.PAS", "0003.PAS"}) archive_test::WriteFile(dir_.File(name), Bytes(300, 'p'));
  const std::string archive = dir_.File("FILES.VRN");
  ASSERT_EQ(Vrn({"add", "--title", "T", "--id", "1234ABCD", "--date", "1997-06-03 10:20:30", archive,
                 dir_.File("000?.PAS")}),
            0);
  archive::OpenArchive(archive, host::OpenMode::Read);
  archive::ArchiveTrailer t;
  archive::ReadTrailer(&t);
  // The "T" given with --title goes to the entries, as checked below, and not to the trailer.
  EXPECT_EQ(t.title, "FILE HANDLING ROUTINES");
  EXPECT_EQ(t.entryCount, 3);
  archive::CloseArchive();
  const std::vector<Entry> entries = Entries(archive);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].header.snippetId, 0x1234ABCDu);
  EXPECT_EQ(entries[1].header.title, "T");
  EXPECT_EQ(entries[1].header.fileDate, archive_test::DosDate(1997, 6, 3));
  EXPECT_EQ(entries[1].header.fileTime, archive_test::DosTime(10, 20, 30));

  ASSERT_EQ(Vrn({"delete", archive, "0002.PAS"}), 0);
  archive::OpenArchive(archive, host::OpenMode::Read);
  archive::ReadTrailer(&t);
  EXPECT_EQ(t.entryCount, 2);
  EXPECT_EQ(t.title, "FILE HANDLING ROUTINES");
  archive::CloseArchive();
  // Deleting the last entries removes the archive file itself.
  ASSERT_EQ(Vrn({"delete", archive, "*.*"}), 0);
  EXPECT_FALSE(fs::exists(archive));

  // Fields that do not fit are refused before anything is made.
  EXPECT_NE(Vrn({"add", "--title", std::string(41, 't'), archive, dir_.File("0001.PAS")}), 0);
  EXPECT_NE(Vrn({"add", "--archive-name", "LONGER.NAME.X", archive, dir_.File("0001.PAS")}), 0);
  EXPECT_NE(Vrn({"add", "--id", "xyz", archive, dir_.File("0001.PAS")}), 0);
  // The archive was deleted above, so its absence shows that none of the refused commands made it.
  EXPECT_FALSE(fs::exists(archive));
}

// Unpacks a DOS date and time into the text form that pack reads. The date holds years since 1980,
// month and day in 7, 4 and 5 bits, and the time counts seconds in pairs. 1997-06-03 is 17 * 512 +
// 6 * 32 + 3 = 8899, and 10:20:30 is 10 * 2048 + 20 * 32 + 15 = 21135.
std::string Stamp(uint16_t date, uint16_t time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980u + (date >> 9), (date >> 5) & 0x0Fu,
                date & 0x1Fu, static_cast<unsigned>(time >> 11), (time >> 5) & 0x3Fu, (time & 0x1Fu) * 2u);
  return text;
}

// Every header byte that carries meaning, and the body, must come out the
// same; bytes of a string field beyond its length and the banner may differ.
TEST_F(EditCommandsTest, PackRebuildsTheSamplePacket) {
  SKIP_WITHOUT_FIXTURES();
  const std::string sample = archive_test::FixturesDir() + "/packet/SAMPLE.VRN";
  const std::vector<Entry> original = Entries(sample);
  ASSERT_EQ(original.size(), 106u);
  std::ofstream manifest(dir_.File("packet.txt"));
  // A comment line and an empty line come first, and pack has to pass over both.
  manifest << "# the sample packet\n\n";
  for (const Entry& e : original) {
    Bytes text;
    ASSERT_EQ(archive::LzhufDecodeBuffer(e.body, e.header.unpackedSize, &text), 0);
    // The path in the manifest is relative to the manifest's own directory, not to the current
    // one.
    const std::string file = "text/" + e.header.storedName;
    fs::create_directories(dir_.File("text"));
    // Half the texts lack their end byte: pack adds it.
    if (e.header.storedName[3] % 2 == 0) text.pop_back();
    archive_test::WriteFile(dir_.File(file), text);
    manifest << file << "|" << e.header.archiveName << "|" << e.header.title << "|" << e.header.contributor
             << "|" << e.header.keywords << "|" << Stamp(e.header.fileDate, e.header.fileTime) << "|"
             << e.header.attribute << "\n";
  }
  // Closing writes out what is still buffered, so pack reads the whole manifest.
  manifest.close();
  const std::string packet = dir_.File("PACKET.VRN");
  ASSERT_EQ(Vrn({"pack", dir_.File("packet.txt"), "-o", packet, "--title", "VORN FILES AFTER : 03/06/97"}), 0);

  const Bytes a = archive_test::ReadFile(sample);
  const Bytes b = archive_test::ReadFile(packet);
  ASSERT_EQ(a.size(), b.size());
  const std::vector<Entry> rebuilt = Entries(packet);
  ASSERT_EQ(rebuilt.size(), 106u);
  for (size_t i = 0; i < rebuilt.size(); ++i) {
    const archive::EntryHeader& x = original[i].header;
    const archive::EntryHeader& y = rebuilt[i].header;
    SCOPED_TRACE(x.storedName);
    EXPECT_EQ(archive::EncodeFixedHeader(y), archive::EncodeFixedHeader(x));  // meaningful fields
    EXPECT_EQ(y.storedName, x.storedName);
    EXPECT_EQ(y.dataCrc, x.dataCrc);
    EXPECT_EQ(y.headerChecksum, x.headerChecksum);
    EXPECT_EQ(rebuilt[i].body, original[i].body);
  }
  archive::OpenArchive(packet, host::OpenMode::Read);
  archive::ArchiveTrailer t;
  archive::ReadTrailer(&t);
  EXPECT_EQ(t.title, "VORN FILES AFTER : 03/06/97");
  EXPECT_EQ(t.entryCount, 106);
  archive::CloseArchive();
  EXPECT_EQ(std::vector<uint8_t>(a.end() - 68, a.end()), std::vector<uint8_t>(b.end() - 68, b.end()));
  // Only the manifest, the text directory and the packet may remain, so a temporary file left by
  // pack would fail here.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.File("")), fs::directory_iterator()), 3);
}

TEST_F(EditCommandsTest, PackRefusesRowsThatDoNotFit) {
  archive_test::WriteFile(dir_.File("a.pas"), Bytes(10, 'a'));
  // Each row breaks one rule: a title of 41 characters, an archive name beyond 8.3, a contributor
  // of 36, keywords of 71, month 13, a file that is not there, and missing fields.
  const std::string rows[] = {
      "a.pas|CRT.VRN|" + std::string(41, 't') + "|c|k",
      "a.pas|TOOLONGNAME.VRN|t|c|k",
      "a.pas|CRT.VRN|t|" + std::string(36, 'c') + "|k",
      "a.pas|CRT.VRN|t|c|" + std::string(71, 'k'),
      "a.pas|CRT.VRN|t|c|k|1997-13-01 00:00:00",
      "missing.pas|CRT.VRN|t|c|k",
      "a.pas|CRT.VRN|t",
  };
  for (const std::string& row : rows) {
    SCOPED_TRACE(row);
    // A good row comes first, so the refusal must also undo or hold back work on rows that fit.
    // The unnamed stream closes at the end of the statement, before pack reads the file.
    std::ofstream(dir_.File("m.txt")) << "a.pas|CRT.VRN|t|c|k\n" << row << "\n";
    EXPECT_EQ(Vrn({"pack", dir_.File("m.txt"), "-o", dir_.File("P.VRN"), "--title", "X"}), 1);
    EXPECT_FALSE(fs::exists(dir_.File("P.VRN")));
  }
}

}  // namespace
