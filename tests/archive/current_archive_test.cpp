/*
 * These tests drive the code that opens, walks, reads and writes one archive, whose state (status,
 * cursor, entry count, name) sits in a single shared object returned by Current(). Most of them
 * build an archive in memory, write it to a scratch file, open it, and then check that state after
 * a walk over the entries or a trailer read or write. Errors come back through the status, which
 * is why the tests reset the archive before a new case: a status left over from an earlier one can
 * stop later calls. The tests over real archives run only when the fixtures are present.
 */
#include "archive/current_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/archive/archive_test_util.h"

namespace {

using archive::Current;
using archive_test::ArchiveBytes;
using archive_test::Bytes;
using archive_test::EntrySpec;

class CurrentArchiveTest : public ::testing::Test {
 protected:
  // The archive state is shared by the whole process, so it is reset on both sides of each test.
  // TearDown runs before dir_ is destroyed, so the reset happens while the scratch directory still
  // exists.
  void SetUp() override { archive::ResetCurrentArchive(); }
  void TearDown() override { archive::ResetCurrentArchive(); }

  // Writes bytes to a scratch file and opens it as the current archive.
  std::string Open(const Bytes& bytes) {
    // Every call reuses the same file name, so a second Open in one test replaces the earlier
    // archive.
    const std::string path = dir_.File("A.VRN");
    archive_test::WriteFile(path, bytes);
    archive::OpenArchive(path);
    return path;
  }

  archive_test::TempDir dir_;
};

// The stored names are all eight characters long, which makes the three entries equally long
// although their titles and contributors differ. Tests rely on this when they reach entry n at n
// times the length of the first.
const std::vector<EntrySpec> kThree = {
    {"0001.PAS", "One", "Ann"}, {"0002.PAS", "Two", "Bob"}, {"0003.PAS", "Three", "Cy"}};

TEST_F(CurrentArchiveTest, FixturesWalkToTheirEndAndTrailer) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    const char* file;
    uint16_t entries;
    const char* title;  // nullptr: no trailer
  };
  const Case kCases[] = {
      {"packet/SAMPLE.VRN", 106, "VORN FILES AFTER : 03/06/97"},
      {"collection/CMDLINE.VRN", 1, "COMMAND LINE ROUTINES"},
      {"collection/CRT.VRN", 4, "CRT ROUTINES"},
      {"collection/DOS.VRN", 5, "DOS & ENVIRONMENT ROUTINES"},
      {"collection/FILES.VRN", 4, nullptr},
      {"collection/STRINGS.VRN", 3, "UNTITLED"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string path = archive_test::FixturesDir() + "/" + c.file;
    EXPECT_TRUE(archive::IsArchiveFile(path));
    archive::OpenArchive(path, host::OpenMode::Read);
    ASSERT_EQ(Current().status, 0);
    EXPECT_EQ(Current().firstEntryOffset, 0u);
    // The returned offset lies just past the end byte: adding the trailer length gives the file
    // size, and without a trailer it is the file size itself.
    const uint32_t end = archive::FindEndOfEntries();
    EXPECT_EQ(Current().status, 0);
    EXPECT_EQ(Current().entriesWalked, c.entries);
    const uint64_t size = std::filesystem::file_size(path);
    archive::ArchiveTrailer trailer;
    archive::ReadTrailer(&trailer);
    // A title of "UNTITLED" is also what a failed read leaves behind, so the title alone proves
    // nothing for STRINGS.VRN. The zero status and the stored count of 3 show that its trailer was
    // really read.
    if (c.title != nullptr) {
      EXPECT_EQ(end + archive::kTrailerLength, size);
      EXPECT_EQ(Current().status, 0);
      EXPECT_EQ(trailer.title, c.title);
      EXPECT_EQ(trailer.entryCount, c.entries);
    } else {
      EXPECT_EQ(end, size);
      EXPECT_EQ(Current().status, archive::kStatusNotAnArchive);
      EXPECT_EQ(trailer.title, "UNTITLED");
      EXPECT_EQ(trailer.entryCount, 0);
    }
    archive::CloseArchive();
  }
}

TEST_F(CurrentArchiveTest, HeaderReadsAndEncodesBackToItsBytes) {
  SKIP_WITHOUT_FIXTURES();
  const std::string path = archive_test::FixturesDir() + "/packet/SAMPLE.VRN";
  const Bytes file = archive_test::ReadFile(path);
  archive::OpenArchive(path, host::OpenMode::Read);
  archive::EntryHeader h;
  uint32_t offset = 0;
  uint32_t entry_start = 0;
  for (int i = 1; i <= 103; ++i) {
    // Taken before each read, so after the loop it holds the start of entry 103, while offset
    // holds the start of that entry's body.
    entry_start = Current().cursor;
    ASSERT_TRUE(archive::ReadNextHeader(&h, &offset)) << i;
  }
  EXPECT_EQ(h.storedName, "0103.PAS");
  EXPECT_EQ(h.headerSize, 195);
  // The size byte does not count the first two bytes of the header, so the body starts 195 + 2 =
  // 197 bytes after the entry.
  EXPECT_EQ(offset, entry_start + 197);
  EXPECT_EQ(h.snippetId, 0x0122F122u);
  EXPECT_EQ(h.dataCrc, 0xBAD1);
  EXPECT_EQ(h.packedSize, 445u);
  EXPECT_EQ(h.archiveName, "FILES.VRN");
  EXPECT_EQ(h.title, "Portable record files #25");
  Bytes encoded;
  ASSERT_TRUE(archive::EncodeEntryHeader(h, &encoded));
  // Encoding must give back exactly the bytes between the entry's start and its body, so a field
  // lost or reordered on the way through EntryHeader shows up here.
  EXPECT_EQ(encoded, Bytes(file.begin() + entry_start, file.begin() + offset));
  EXPECT_EQ(archive::HeaderChecksum(h), h.headerChecksum);
}

TEST_F(CurrentArchiveTest, HeaderChecksumCoversMethodThroughCrc) {
  archive::EntryHeader h;
  h.method = archive::kMethodCompressed;
  h.storedName = "AB";
  h.dataCrc = 0x0102;
  // The sum depends on headerSize: with 0 it takes in just the CRC bytes, 1 + 2 = 3. SealHeader
  // therefore has to settle the size before it computes the checksum.
  h.headerSize = 0;
  EXPECT_EQ(archive::HeaderChecksum(h), 3);  // only the CRC bytes
  archive::SealHeader(&h);
  // The size is 187 plus the length of the stored name, here 187 + 2. The expected sum below is
  // 503, which keeps its low byte, 247.
  EXPECT_EQ(h.headerSize, 189);
  // "-vn1-" + name length 2 + "AB" + CRC bytes.
  EXPECT_EQ(h.headerChecksum, static_cast<uint8_t>('-' + 'v' + 'n' + '1' + '-' + 2 + 'A' + 'B' + 1 + 2));
  Bytes encoded;
  // The comma expression first assigns the name, then encodes. A name of 69 characters would need
  // a size of 187 + 69 = 256, one more than a byte can hold; 68 is the longest that fits.
  EXPECT_FALSE((h.storedName = std::string(69, 'X'), archive::EncodeEntryHeader(h, &encoded)));
}

// Damaged archives, each made from a sound three-entry archive by one change.
TEST_F(CurrentArchiveTest, DamagedArchivesStopTheWalk) {
  const Bytes sound = ArchiveBytes(kThree);
  const size_t entry = archive_test::EntryBytes(kThree[0]).size();  // all three are this long
  struct Case {
    const char* what;
    // Changes a fresh copy of the sound archive in place, so the cases do not build on each other.
    std::function<void(Bytes*)> damage;
    archive::StatusCode walk_status;
    uint16_t walked;
  };
  // Offsets count from the start of an entry: the checksum is at 1, the method id at 2 to 6,
  // packedSize at 7 to 10, the name length at 186 and the name from 187. Damage to the second
  // entry leaves one entry walked, damage to the third leaves two. A cut at 190 ends the file
  // within the header and reads past the end, whereas a cut at 199 leaves the header whole and two
  // body bytes, which counts as bad format.
  const Case kCases[] = {
      {"sound", [](Bytes*) {}, 0, 3},
      {"wrong checksum", [&](Bytes* b) { (*b)[entry + 1] ^= 0x55; }, archive::kStatusBadFormat, 1},
      {"no dash at byte 6", [&](Bytes* b) { (*b)[entry + 6] = 'x'; }, archive::kStatusBadFormat, 1},
      {"name too long for the size byte", [&](Bytes* b) { (*b)[entry + 186] = 69; }, archive::kStatusBadFormat, 1},
      {"body cut short", [&](Bytes* b) { b->resize(2 * entry + 199); }, archive::kStatusBadFormat, 2},
      {"cut after the last body", [&](Bytes* b) { b->resize(3 * entry); }, archive::kStatusBadFormat, 3},
      {"cut inside the name", [&](Bytes* b) { b->resize(2 * entry + 190); }, archive::kStatusReadPastEof, 2},
      {"hostile packedSize",
       [&](Bytes* b) {
         // The size becomes 4294967295. Added to a 32-bit offset it wraps, for example 197 +
         // 4294967295 gives 196, so a check on the plain sum would let this entry pass and send
         // the walk backwards.
         for (int i = 0; i < 4; ++i) (*b)[entry + 7 + i] = 0xFF;
       },
       archive::kStatusBadFormat, 1},
      {"packedSize past the end",
       [&](Bytes* b) { (*b)[entry + 9] = 0x01; },  // +65536
       archive::kStatusBadFormat, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = sound;
    c.damage(&bytes);
    Open(bytes);
    // Opening succeeds for every case because it only has to find the first entry, which none of
    // them damages; the fault appears during the walk.
    ASSERT_EQ(Current().status, 0);
    archive::FindEndOfEntries();
    EXPECT_EQ(Current().status, c.walk_status);
    EXPECT_EQ(Current().entriesWalked, c.walked);
    archive::ResetCurrentArchive();
  }
}

TEST_F(CurrentArchiveTest, WrongChecksumLeavesCursorPastTheEntry) {
  Bytes bytes = ArchiveBytes(kThree);
  const uint32_t entry = static_cast<uint32_t>(archive_test::EntryBytes(kThree[0]).size());
  // Flips one bit of the stored checksum and leaves the bytes it sums alone, so the two can no
  // longer agree.
  bytes[1] ^= 1;
  Open(bytes);
  archive::EntryHeader h;
  uint32_t offset = 0;
  EXPECT_FALSE(archive::ReadNextHeader(&h, &offset));
  EXPECT_EQ(Current().status, archive::kStatusBadFormat);
  // The entry is refused, yet the cursor has already moved over its header and body to the start
  // of the second entry.
  EXPECT_EQ(Current().cursor, entry);
}

TEST_F(CurrentArchiveTest, OpeningFindsTheFirstEntryInTheSearchArea) {
  const Bytes sound = ArchiveBytes(kThree);
  struct Case {
    const char* what;
    Bytes bytes;
    archive::StatusCode open_status;
    uint32_t first_entry;
  };
  // The filler holds no dash, so it cannot be mistaken for a method id.
  auto behind = [&](size_t count) {
    Bytes b(count, 'x');
    b.insert(b.end(), sound.begin(), sound.end());
    return b;
  };
  // The method id sits two bytes into an entry, so 2040 leading bytes put it at 2042 and 2046 put
  // it at 2048. An id at position 0 leaves no room for the two header bytes before it, so it
  // cannot mark an entry.
  const Case kCases[] = {
      {"at the start", sound, 0, 0},
      {"behind 300 leading bytes", behind(300), 0, 300},
      {"method id at byte 2042, the last one searched", behind(2040), 0, 2040},
      {"method id beyond byte 2047", behind(2046), archive::kStatusNotAnArchive, 0},
      {"method id at position 0", Bytes(sound.begin() + 2, sound.end()), archive::kStatusNotAnArchive, 0},
      {"end byte and trailer only", ArchiveBytes({}), archive::kStatusNotAnArchive, 0},
      {"empty file", Bytes{}, archive::kStatusNotAnArchive, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    archive::ResetCurrentArchive();
    const std::string path = Open(c.bytes);
    EXPECT_EQ(Current().status, c.open_status);
    EXPECT_FALSE(Current().isNew);
    // The name is recorded even when the file turns out not to be an archive.
    EXPECT_EQ(Current().archiveName, path);
    if (c.open_status == 0) {
      EXPECT_EQ(Current().firstEntryOffset, c.first_entry);
      archive::FindEndOfEntries();
      EXPECT_EQ(Current().status, 0);
      EXPECT_EQ(Current().entriesWalked, 3);
      // Recognition looks at the first bytes only.
      EXPECT_EQ(archive::IsArchiveFile(path), c.first_entry == 0);
    }
  }
  // One end byte plus a trailer of 129 bytes.
  EXPECT_EQ(ArchiveBytes({}).size(), 130u);
}

// Only "-vn" at bytes 2 to 4 counts: the digit may be missing or different, while the same text
// one byte earlier or a file of four bytes fails.
TEST_F(CurrentArchiveTest, IsArchiveFileLooksAtBytes2To4) {
  const struct {
    const char* bytes;
    bool is_archive;
  } kCases[] = {{"xx-vn", true}, {"xx-vn0-", true}, {"xx-v", false}, {"x-vn1-", false}, {"", false}};
  for (const auto& c : kCases) {
    const std::string path = dir_.File("F.VRN");
    const std::string text = c.bytes;
    archive_test::WriteFile(path, Bytes(text.begin(), text.end()));
    EXPECT_EQ(archive::IsArchiveFile(path), c.is_archive) << c.bytes;
  }
}

TEST_F(CurrentArchiveTest, MissingFilesFailToOpenAndToWalk) {
  archive::OpenArchive(dir_.File("NONE.VRN"));
  EXPECT_EQ(Current().status, archive::kStatusFileNotFound);
  EXPECT_EQ(Current().archiveName, dir_.File("NONE.VRN"));
  EXPECT_FALSE(archive::IsArchiveFile(dir_.File("NONE.VRN")));
  archive::EntryHeader h;
  uint32_t offset = 0;
  EXPECT_FALSE(archive::ReadNextHeader(&h, &offset));
  // The walk replaces the earlier "file not found" with its own status, so a caller who wants the
  // reason for a failed open must look before reading on.
  EXPECT_EQ(Current().status, archive::kStatusFileNotOpen);
}

TEST_F(CurrentArchiveTest, WriteTrailerPutsTheTrailerAfterTheEndByte) {
  // An empty title makes ArchiveBytes leave out the trailer, so the end byte is the last byte. The
  // entries are the same in with_garbage, so its end byte has the same offset.
  const Bytes no_trailer = ArchiveBytes(kThree, "");
  const uint64_t end_byte = no_trailer.size() - 1;
  Bytes with_garbage = ArchiveBytes(kThree, "OLD");
  with_garbage.insert(with_garbage.end(), 500, 0xEE);
  struct Case {
    const char* what;
    Bytes bytes;
    uint32_t count;
    uint16_t stored;
  };
  // A count of 0 asks for the number of entries found by the walk. Other counts are stored in 16
  // bits: 0x10007 is 65543, and 65543 - 65536 leaves 7.
  const Case kCases[] = {
      {"count 0 stores the entries walked", no_trailer, 0, 3},
      {"count 5 stores 5", no_trailer, 5, 5},
      {"count keeps its low 16 bits", no_trailer, 0x10007, 7},
      {"garbage after an old trailer", with_garbage, 0, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    archive::ResetCurrentArchive();
    const std::string path = Open(c.bytes);
    // The empty banner and the count of 99 must both be overwritten by the call; the title is the
    // caller's to choose.
    archive::ArchiveTrailer trailer{"", "NEW TITLE", 99};
    archive::WriteTrailer(&trailer, c.count);
    EXPECT_EQ(Current().status, 0);
    EXPECT_EQ(trailer.entryCount, c.stored);
    EXPECT_EQ(trailer.banner, archive::kBannerText);
    // The file has to end right after the new trailer, so the old trailer and the 500 bytes behind
    // it must be cut off, not just partly overwritten.
    EXPECT_EQ(std::filesystem::file_size(path), end_byte + 1 + archive::kTrailerLength);
    archive::ArchiveTrailer read_back;
    archive::ReadTrailer(&read_back);
    EXPECT_EQ(Current().status, 0);
    EXPECT_EQ(read_back.title, "NEW TITLE");
    EXPECT_EQ(read_back.entryCount, c.stored);
  }
}

TEST_F(CurrentArchiveTest, TrailerFailuresKeepDefaultsAndWriteNothing) {
  Bytes foreign = ArchiveBytes(kThree);
  foreign[foreign.size() - archive::kTrailerLength + 1] = 'm';  // "mORVEX"
  const Bytes no_trailer = ArchiveBytes(kThree, "");
  // One archive has a trailer with a wrong banner and the other has none; both must give the same
  // status and leave the defaults in place.
  for (const Bytes& bytes : {foreign, no_trailer}) {
    archive::ResetCurrentArchive();
    const std::string path = Open(bytes);
    archive::ArchiveTrailer trailer;
    archive::ReadTrailer(&trailer);
    EXPECT_EQ(Current().status, archive::kStatusNotAnArchive);
    EXPECT_EQ(trailer.title, "UNTITLED");
    EXPECT_EQ(trailer.entryCount, 0);
    // A status already set stops the write.
    archive::WriteTrailer(&trailer, 3);
    EXPECT_EQ(Current().status, archive::kStatusNotAnArchive);
    EXPECT_EQ(archive_test::ReadFile(path), bytes);
  }
  // A damaged entry stops the write as well.
  archive::ResetCurrentArchive();
  Bytes damaged = no_trailer;
  // WriteTrailer walks the entries itself to find the end byte. With the first checksum wrong it
  // never gets there, so it must not touch the file.
  damaged[1] ^= 1;
  const std::string path = Open(damaged);
  archive::ArchiveTrailer trailer;
  archive::WriteTrailer(&trailer, 0);
  EXPECT_EQ(Current().status, archive::kStatusBadFormat);
  EXPECT_EQ(archive_test::ReadFile(path), damaged);
}

TEST_F(CurrentArchiveTest, FailedTrailerWriteReportsTheHostError) {
  const std::string path = Open(ArchiveBytes(kThree, ""));
  // The fault layer goes in after the archive is open, so the first write it sees comes from
  // WriteTrailer. It is declared before the scope that uses it because locals are destroyed in
  // reverse order.
  host::FaultFileSystem faulty(host::RealFs());
  host::ScopedFs scoped(faulty);
  faulty.FailNth(host::FsCall::Write, 1, host::kIoDiskWriteError);
  archive::ArchiveTrailer trailer;
  archive::WriteTrailer(&trailer, 0);
  EXPECT_EQ(Current().status, host::kIoDiskWriteError);
}

TEST_F(CurrentArchiveTest, CreateArchiveRecordsTheNameWithoutMakingAFile) {
  archive::CreateArchive(dir_.File("NEWTOPIC"));
  EXPECT_EQ(Current().status, 0);
  EXPECT_TRUE(Current().isNew);
  // A name without an extension gets ".LZH"; the next case shows that a given extension is kept.
  EXPECT_EQ(Current().archiveName, dir_.File("NEWTOPIC.LZH"));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("NEWTOPIC.LZH")));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("NEWTOPIC")));

  archive::CreateArchive(dir_.File("OTHER.VRN"));
  EXPECT_EQ(Current().archiveName, dir_.File("OTHER.VRN"));

  const Bytes old = ArchiveBytes(kThree);
  archive_test::WriteFile(dir_.File("OLD.VRN"), old);
  archive::CreateArchive(dir_.File("OLD.VRN"));
  EXPECT_EQ(Current().status, archive::kStatusCannotCreate);
  // A refused create leaves the previous name in place, and the existing file keeps its bytes.
  EXPECT_EQ(Current().archiveName, dir_.File("OTHER.VRN"));
  EXPECT_EQ(archive_test::ReadFile(dir_.File("OLD.VRN")), old);
}

}  // namespace
