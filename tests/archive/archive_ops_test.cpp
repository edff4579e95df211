/*
 * Runs the archive engine's add and delete operations on real files in a scratch directory and
 * checks what they leave on disk. The open archive, its status and the options are state of the
 * engine, not of the fixture, so the fixture resets them around each test. A typical test builds
 * an archive of stored entries, opens it, runs one operation, reads the status from
 * archive::Current() and then compares the stored names or the raw bytes. The last test also swaps
 * the host file system for one that fails on demand, to show that an operation leaves either the
 * old or the new archive.
 */
#include "archive/archive_ops.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

#include "archive/crc.h"
#include "archive/current_archive.h"
#include "archive/entry_list.h"
#include "archive/lzhuf.h"
#include "host/file_system.h"
#include "tests/archive/archive_test_util.h"

namespace {

using archive_test::Bytes;
namespace fs = std::filesystem;

// Padding to four digits makes the text order of the names equal to their number order, so
// numbered entries are already sorted.
std::string Name(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d.PAS", number);
  return text;
}

class ArchiveOpsTest : public ::testing::Test {
 protected:
  // The option is set anew for each test because one of the tests clears it.
  void SetUp() override {
    archive::ResetCurrentArchive();
    archive::EngineInit();
    archive::SetEngineOption(archive::EngineOption::StoreNamesWithoutDirectory);
    // Source files get a directory of their own, which keeps them out of the top-level scan in
    // LeftOvers.
    fs::create_directories(dir_.File("src"));
  }
  void TearDown() override {
    archive::EngineInit();
    archive::ResetCurrentArchive();
  }

  std::string Archive() const { return dir_.File("TOPIC.VRN"); }
  std::string Src(const std::string& name) const { return dir_.File("src/" + name); }

  // An archive of stored entries named by number.
  void MakeArchive(int first, int last) {
    std::vector<archive_test::EntrySpec> specs;
    for (int i = first; i <= last; ++i) specs.push_back({Name(i), "T", "C", 0, 0, 0, "body " + Name(i)});
    // The empty title leaves the trailer out, so the file stops at the end byte.
    archive_test::WriteFile(Archive(), archive_test::ArchiveBytes(specs, ""));
  }

  // Gives the names in the order in which they are listed, so comparing the result checks
  // placement as well as presence. The names are copied out before the list that holds them is
  // disposed of.
  std::vector<std::string> StoredNames() {
    archive::EntryList* list = archive::CreateList();
    archive::ReadDirectory(Archive(), list, host::OpenMode::Read);
    std::vector<std::string> names;
    for (const archive::EntryNode* n = list->head; n != nullptr; n = n->next) names.push_back(n->header.storedName);
    archive::DisposeList(list);
    return names;
  }

  // The first entry's header and body.
  archive::EntryHeader FirstHeader(Bytes* body = nullptr) {
    archive::OpenArchive(Archive(), host::OpenMode::Read);
    archive::EntryHeader h;
    uint32_t offset = 0;
    EXPECT_TRUE(archive::ReadNextHeader(&h, &offset));
    archive::CloseArchive();
    if (body != nullptr) {
      const Bytes all = archive_test::ReadFile(Archive());
      // The offset reported with the header is where the body starts, and packedSize is its length
      // in the file. The bytes are read directly from disk after the engine has closed the
      // archive.
      body->assign(all.begin() + offset, all.begin() + offset + h.packedSize);
    }
    return h;
  }

  // A failed ASSERT here returns only from this helper, not from the calling test, so callers
  // check the status again themselves.
  void Add(const std::string& path) {
    archive::OpenArchive(Archive());
    ASSERT_EQ(archive::Current().status, 0);
    archive::AddFile(path);
  }

  // Temporary files are recognised by ".)" in their names, so this text has to agree with the
  // names the engine gives them. Subdirectories are not searched.
  bool LeftOvers() const {
    for (const auto& e : fs::directory_iterator(dir_.File(""))) {
      if (e.path().filename().string().find(".)") != std::string::npos) return true;
    }
    return false;
  }

  archive_test::TempDir dir_;
};

TEST_F(ArchiveOpsTest, MergeAppendsAfterAndReplacesInPlace) {
  // With the file added below there are 285 entries, more than one byte can count: a count cut to
  // 8 bits would show 29.
  MakeArchive(1, 284);
  archive_test::WriteFile(Src(Name(285)), Bytes(500, 'a'));
  Add(Src(Name(285)));
  ASSERT_EQ(archive::Current().status, 0);
  // The add has to close the archive itself; the test never calls CloseArchive after it.
  EXPECT_EQ(archive::Current().file, host::kNoHandle);
  std::vector<std::string> names = StoredNames();
  ASSERT_EQ(names.size(), 285u);
  EXPECT_EQ(names.back(), "0285.PAS");
  EXPECT_EQ(archive::LastRewriteCounts().written, 285u);

  // A lower-case file name replaces the upper-case entry, in its place.
  archive_test::WriteFile(Src("0100.pas"), Bytes(700, 'b'));
  Add(Src("0100.pas"));
  ASSERT_EQ(archive::Current().status, 0);
  names = StoredNames();
  ASSERT_EQ(names.size(), 285u);
  EXPECT_EQ(names[99], "0100.PAS");
  // One old entry is dropped and one new one written, which is why the total stays at 285.
  EXPECT_EQ(archive::LastRewriteCounts().removed, 1u);
  archive::EntryList* list = archive::CreateList();
  archive::ReadDirectory(Archive(), list, host::OpenMode::Read);
  const archive::EntryNode* n = list->head;
  // Ninety-nine steps from the head reach the hundredth entry. Its old body, "body 0100.PAS", had
  // 13 bytes, so a size of 700 proves that the content was replaced and not just the name kept.
  for (int i = 0; i < 99; ++i) n = n->next;
  EXPECT_EQ(n->header.unpackedSize, 700u);
  archive::DisposeList(list);

  // No trailer until the caller writes one.
  archive::OpenArchive(Archive(), host::OpenMode::Read);
  archive::ArchiveTrailer t;
  archive::ReadTrailer(&t);
  EXPECT_EQ(archive::Current().status, archive::kStatusNotAnArchive);
  archive::CloseArchive();
}

TEST_F(ArchiveOpsTest, DeleteOfAMissingNameRewritesUnchanged) {
  MakeArchive(1, 5);
  const Bytes before = archive_test::ReadFile(Archive());
  archive::NameSpecList names;
  ASSERT_TRUE(archive::AddNameSpec(&names, "0099.PAS", true));
  archive::OpenArchive(Archive());
  archive::DeleteEntries(names);
  EXPECT_EQ(archive::Current().status, 0);
  EXPECT_EQ(archive_test::ReadFile(Archive()), before);

  // The two wildcard names are added and freed without being used. Had "000?.PAS" stayed in the
  // list, it would match all five entries, so the three survivors expected below also show that a
  // freed list starts empty again.
  archive::FreeNameSpecList(&names);
  ASSERT_TRUE(archive::AddNameSpec(&names, "000?.PAS", true));
  ASSERT_TRUE(archive::AddNameSpec(&names, "*.XYZ", true));
  archive::FreeNameSpecList(&names);
  ASSERT_TRUE(archive::AddNameSpec(&names, "0002.PAS", true));
  ASSERT_TRUE(archive::AddNameSpec(&names, "0004.PAS", true));
  archive::OpenArchive(Archive());
  archive::DeleteEntries(names);
  EXPECT_EQ(archive::Current().status, 0);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"0001.PAS", "0003.PAS", "0005.PAS"}));
  archive::FreeNameSpecList(&names);
  EXPECT_FALSE(LeftOvers());
}

TEST_F(ArchiveOpsTest, StoredFallBackForDataThatDoesNotShrink) {
  // A fixed seed gives the same noise on every run, so whether the data shrinks does not vary
  // between runs.
  std::mt19937 random(7);
  Bytes noise(3000);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  struct Case {
    const char* what;
    Bytes data;
    const char* method;
  };
  const Case kCases[] = {
      {"random", noise, "-vn0-"},
      {"short", Bytes(noise.begin(), noise.begin() + 40), "-vn0-"},
      // A body as long as the data is kept compressed: only a longer one
      // falls back.
      {"one byte, one-byte body", Bytes{'x'}, "-vn1-"},
      {"empty", Bytes{}, "-vn0-"},
      {"text", Bytes(5000, 'q'), "-vn1-"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each case starts without an archive, so its entry is the first and only one, as FirstHeader
    // and the size check at the end require.
    fs::remove(Archive());
    archive_test::WriteFile(Src("DATA.TXT"), c.data);
    archive::CreateArchive(Archive());
    archive::AddFile(Src("DATA.TXT"));
    ASSERT_EQ(archive::Current().status, 0);
    Bytes body;
    const archive::EntryHeader h = FirstHeader(&body);
    EXPECT_EQ(h.method, c.method) << h.packedSize << " " << h.unpackedSize;
    EXPECT_EQ(h.unpackedSize, c.data.size());
    // The checksum covers the original data, not the packed body, so the same expectation holds
    // for both methods.
    EXPECT_EQ(h.dataCrc, archive::Crc16Update(0, c.data.data(), c.data.size()));
    if (h.method == std::string("-vn0-")) {
      EXPECT_EQ(body, c.data);
    } else {
      Bytes decoded;
      ASSERT_EQ(archive::LzhufDecodeBuffer(body, h.unpackedSize, &decoded), 0);
      EXPECT_EQ(decoded, c.data);
    }
    // The archive ends right after the last body: its end byte.
    const Bytes all = archive_test::ReadFile(Archive());
    // The 8 is the length of the stored name "DATA.TXT", which comes on top of the fixed header
    // size; the final 1 is the end byte. A trailer or stray bytes would make the file longer.
    EXPECT_EQ(all.size(), archive::kHeaderOverhead + 8 + h.packedSize + 1);
  }
}

// Sets two groups of fields: descriptive ones that must reach the archive unchanged, and three at
// the end that the engine must overwrite with its own values.
void CopyPacketFields(archive::EntryHeader* h, const std::string&) noexcept {
  h->snippetId = 0xB889374C;
  h->title = "Quick screen writes #27";
  h->contributor = "SOMEONE";
  h->keywords = "CRT,SCREEN";
  h->archiveName = "CRT.VRN";
  h->fileTime = 0x1234;
  h->fileDate = 0x2345;
  h->attribute = 0x20;
  h->method = "-xx9-";   // the engine's own fields win
  h->packedSize = 1;
  h->storedName = "OTHER.NAME";
}

TEST_F(ArchiveOpsTest, HookFillsFieldsAndTheEngineKeepsItsOwn) {
  archive_test::WriteFile(Src("0023.PAS"), Bytes(2000, 'z'));
  archive::SetHeaderFillHook(CopyPacketFields);
  archive::CreateArchive(Archive());
  archive::AddFile(Src("0023.PAS"));
  ASSERT_EQ(archive::Current().status, 0);
  const archive::EntryHeader h = FirstHeader();
  EXPECT_EQ(h.snippetId, 0xB889374Cu);
  EXPECT_EQ(h.title, "Quick screen writes #27");
  EXPECT_EQ(h.contributor, "SOMEONE");
  EXPECT_EQ(h.keywords, "CRT,SCREEN");
  EXPECT_EQ(h.archiveName, "CRT.VRN");
  EXPECT_EQ(h.fileTime, 0x1234);
  EXPECT_EQ(h.fileDate, 0x2345);
  EXPECT_EQ(h.method, "-vn1-");
  EXPECT_EQ(h.storedName, "0023.PAS");
  EXPECT_EQ(h.unpackedSize, 2000u);
  EXPECT_LT(h.packedSize, 2000u);
  // The checksum is worked out again from the header as read back, so it agrees only if the engine
  // sealed the header after the hook had filled its fields.
  EXPECT_EQ(h.headerChecksum, archive::HeaderChecksum(h));
}

TEST_F(ArchiveOpsTest, StoredNamePlacementFollowsTheOption) {
  MakeArchive(1, 3);
  std::string cwd;
  ASSERT_EQ(host::Fs().GetCurrentDir(&cwd), 0);
  // The relative path "src/0002.PAS" used further down resolves only from the scratch directory.
  ASSERT_EQ(host::Fs().SetCurrentDir(dir_.File("")), 0);
  archive_test::WriteFile(Src("0002.PAS"), Bytes(100, 'n'));
  Add(Src("0002.PAS"));
  ASSERT_EQ(archive::Current().status, 0);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"0001.PAS", "0002.PAS", "0003.PAS"}));

  archive::ClearEngineOption(archive::EngineOption::StoreNamesWithoutDirectory);
  Add("src/0002.PAS");
  // The current directory belongs to the whole process, so it is put back before the next ASSERT
  // can leave the test.
  host::Fs().SetCurrentDir(cwd);
  ASSERT_EQ(archive::Current().status, 0);
  // With its directory the name sorts after every bare name; the entry of
  // the bare name stays.
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"0001.PAS", "0002.PAS", "0003.PAS", "SRC/0002.PAS"}));
}

TEST_F(ArchiveOpsTest, RefusalsLeaveTheArchiveAsItWas) {
  MakeArchive(1, 3);
  const Bytes before = archive_test::ReadFile(Archive());
  const std::string long_name = std::string(66, 'L') + ".PAS";  // 70 characters
  archive_test::WriteFile(Src(long_name), Bytes(10, 'x'));
  struct Case {
    std::string pattern;
    archive::StatusCode status;
  };
  const Case kCases[] = {
      {Src(long_name), archive::kStatusNameTooLong},
      {Src("NOSUCH*.PAS"), archive::kStatusFileNotFound},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pattern);
    // Add opens the archive before the engine refuses the pattern, so the comparison below covers
    // an archive that was already open for the operation.
    Add(c.pattern);
    EXPECT_EQ(archive::Current().status, c.status);
    EXPECT_EQ(archive_test::ReadFile(Archive()), before);
    EXPECT_FALSE(LeftOvers());
  }
  archive::NameSpecList empty;
  archive::OpenArchive(Archive());
  archive::AddFiles(empty);
  EXPECT_EQ(archive::Current().status, archive::kStatusNoFilesToAdd);
  archive::CloseArchive();
}

TEST_F(ArchiveOpsTest, LeftOverTemporaryFilesAreRemovedNotFollowed) {
  MakeArchive(1, 2);
  archive_test::WriteFile(Src("0003.PAS"), Bytes(50, 'c'));
  const std::string victim = dir_.File("victim");
  archive_test::WriteFile(victim, Bytes{'k', 'e', 'e', 'p'});
  for (bool as_link : {true, false}) {
    SCOPED_TRACE(as_link ? "link" : "stale file");
    const std::string temp = archive::RewriteName(Archive());
    if (as_link) {
      // Writing through this link would overwrite the victim file, whose four bytes are checked
      // after the add.
      fs::create_symlink(victim, temp);
    } else {
      archive_test::WriteFile(temp, Bytes(10, 'j'));
    }
    Add(Src("0003.PAS"));
    ASSERT_EQ(archive::Current().status, 0);
    // symlink_status looks at the link itself; a plain exists(temp) would follow it and report on
    // the victim instead.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
    EXPECT_EQ(archive_test::ReadFile(victim), (Bytes{'k', 'e', 'e', 'p'}));
    // The first pass adds 0003.PAS to two entries and the second pass replaces it, so both end
    // with three.
    EXPECT_EQ(StoredNames().size(), 3u);
  }
}

// Fails each call of a kind in turn, for an add and for a delete: the
// operation either fails and leaves the archive byte for byte as it was, or
// succeeds and gives the same archive as an undisturbed run.
TEST_F(ArchiveOpsTest, InjectedFailuresLeaveOldOrNewArchive) {
  MakeArchive(1, 6);
  archive_test::WriteFile(Src("0004.PAS"), Bytes(9000, 'w'));
  const Bytes before = archive_test::ReadFile(Archive());
  archive::NameSpecList names;
  ASSERT_TRUE(archive::AddNameSpec(&names, "0002.PAS", true));
  const std::function<void()> kOps[] = {
      [&] { archive::OpenArchive(Archive()); archive::AddFile(Src("0004.PAS")); },
      [&] { archive::OpenArchive(Archive()); archive::DeleteEntries(names); },
  };
  const host::FsCall kCalls[] = {host::FsCall::Open,  host::FsCall::CreateExclusive, host::FsCall::Read,
                                 host::FsCall::Write, host::FsCall::Seek,            host::FsCall::Size,
                                 host::FsCall::Truncate, host::FsCall::Sync,         host::FsCall::Close,
                                 host::FsCall::Rename, host::FsCall::FindFirst,      host::FsCall::Lock,
                                 host::FsCall::SyncDir};
  for (const auto& op : kOps) {
    // An undisturbed run supplies the expected new archive, after which the old bytes are put
    // back.
    op();
    ASSERT_EQ(archive::Current().status, 0);
    const Bytes after = archive_test::ReadFile(Archive());
    archive_test::WriteFile(Archive(), before);
    // The probe injects no failure. It counts the calls of each kind, which bounds the loop over
    // nth, and its result must equal the plain run.
    host::FaultFileSystem probe(host::RealFs());
    {
      host::ScopedFs use(probe);
      op();
    }
    ASSERT_EQ(archive_test::ReadFile(Archive()), after);
    archive_test::WriteFile(Archive(), before);
    int failures = 0;
    for (host::FsCall call : kCalls) {
      for (int nth = 1; nth <= probe.Calls(call); ++nth) {
        SCOPED_TRACE(testing::Message() << "call " << static_cast<int>(call) << " #" << nth);
        // A new object for each round starts its call count from zero, so nth means the same call
        // as in the probe run.
        host::FaultFileSystem faulty(host::RealFs());
        faulty.FailNth(call, nth, host::kIoDiskWriteError);
        {
          // The block ends the replacement before the checks and the next round begin.
          host::ScopedFs use(faulty);
          op();
        }
        const archive::StatusCode status = archive::Current().status;
        EXPECT_EQ(archive_test::ReadFile(Archive()), status == 0 ? after : before);
        EXPECT_FALSE(LeftOvers());
        EXPECT_EQ(archive::Current().file, host::kNoHandle);
        if (status != 0) ++failures;
        // A round that succeeded has left the new archive, so the old one is restored for the next
        // failure.
        archive_test::WriteFile(Archive(), before);
      }
    }
    // Guards against an empty pass: if the injected errors never reached the operation, every
    // round would succeed and the checks above would prove little.
    EXPECT_GT(failures, 5);
  }
  archive::FreeNameSpecList(&names);
}

}  // namespace
