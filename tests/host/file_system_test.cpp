// The real file layer against a scratch directory, and the fault layer over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/file_system.h"
#include "host/file_system_internal.h"

namespace {

namespace fs = std::filesystem;
using host::DosError;

// Gives each test a fresh directory under the system's temporary directory and removes it
// afterwards. Put, Get and Names reach the disk through the standard library, so what they show
// does not depend on the calls being tested. Find is the exception: it runs the real layer's own
// search and keeps the order in which that search returns names.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer; afterwards
    // tmpl holds the real path.
    std::string tmpl = (fs::temp_directory_path() / "hostfs-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    // The trailing slash lets tests append a name to root_ directly.
    root_ = tmpl + "/";
  }
  void TearDown() override {
    // The error_code overloads report failure without throwing, so a cleanup problem cannot end
    // the test run.
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  void Put(const std::string& name, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the next call looks at it.
    std::ofstream(root_ + name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) {
    std::ifstream in(root_ + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting by byte value makes the lists comparable and
    // puts capitals before small letters.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> Find(const std::string& pattern, uint8_t mask) {
    host::FindState state;
    std::vector<std::string> found;
    // A failed search and a search without matches both give an empty list here, so tests that
    // care about the error number call FindFirst themselves.
    if (host::RealFs().FindFirst(root_ + pattern, mask, &state) != host::kDosOk) return found;
    host::FoundEntry entry;
    while (host::RealFs().FindNext(&state, &entry) == host::kDosOk) found.push_back(entry.name);
    return found;
  }

  host::FileSystem& real_ = host::RealFs();
  std::string root_;
};

// Needs a file system that tells case apart, since two of the names differ in nothing else. An
// exact name wins, then the variant that sorts first: 'C' is 0x43 and 'c' is 0x63, so "CRT.Vrn"
// comes before "crt.vrn".
TEST_F(ScratchDir, LookupsResolveCaseVariantsOfEveryComponent) {
  fs::create_directory(root_ + "Files");
  Put("Files/crt.vrn", "old");
  Put("Files/CRT.Vrn", "other");  // a second variant: byte order picks "CRT.Vrn"
  Put("Files/dos.vrn", "dos");

  EXPECT_EQ(real_.Resolve(root_ + "FILES/CRT.VRN"), root_ + "Files/CRT.Vrn");
  EXPECT_EQ(real_.Resolve(root_ + "files/crt.vrn"), root_ + "Files/crt.vrn");  // exact name first
  // No variant of NEW exists, so it and what follows keep the caller's spelling, while FILES
  // before it still resolves to the directory on disk.
  EXPECT_EQ(real_.Resolve(root_ + "FILES/NEW/X.VRN"), root_ + "Files/NEW/X.VRN");

  host::Handle h;
  ASSERT_EQ(real_.Open(root_ + "FILES/DOS.VRN", host::OpenMode::Read, &h), host::kDosOk);
  // Zero-filled and longer than the file, so the three bytes read are followed by a terminator and
  // the buffer can be compared as a C string.
  char buffer[8] = {};
  EXPECT_EQ(real_.Read(h, buffer, sizeof buffer).bytes, 3u);
  EXPECT_EQ(real_.Close(h), host::kDosOk);
  EXPECT_STREQ(buffer, "dos");
}

TEST_F(ScratchDir, CreateRenameAndRemoveActOnTheResolvedFile) {
  Put("crt.vrn", "old contents");
  host::Handle h;
  // Create reuses the existing file in its own spelling and empties it: 12 old bytes give way to
  // 3, and no second file "CRT.VRN" appears beside "crt.vrn".
  ASSERT_EQ(real_.Create(root_ + "CRT.VRN", &h), host::kDosOk);
  EXPECT_EQ(real_.Write(h, "new", 3).bytes, 3u);
  real_.Close(h);
  EXPECT_EQ(Names(), (std::vector<std::string>{"crt.vrn"}));
  EXPECT_EQ(Get("crt.vrn"), "new");

  // A rebuild renames its temporary file onto the archive's own name.
  Put("crt.)2(", "rebuilt");
  // Both names are resolved. The target is replaced but keeps the spelling it had on disk, so one
  // file called "crt.vrn" remains with the new contents.
  ASSERT_EQ(real_.Rename(root_ + "CRT.)2(", root_ + "CRT.VRN"), host::kDosOk);
  EXPECT_EQ(Names(), (std::vector<std::string>{"crt.vrn"}));
  EXPECT_EQ(Get("crt.vrn"), "rebuilt");

  ASSERT_EQ(real_.Remove(root_ + "Crt.Vrn"), host::kDosOk);
  EXPECT_TRUE(Names().empty());
}

TEST_F(ScratchDir, CreateExclusiveRefusesAnyExistingNameAndNeverFollowsALink) {
  Put("target", "keep");
  fs::create_symlink(root_ + "target", root_ + "planted");
  Put("Exists.Tmp", "");
  host::Handle h;
  // The link leads to an existing file. The refusal, together with the unchanged contents of
  // "target" checked below, shows that nothing was opened or emptied through it.
  EXPECT_EQ(real_.CreateExclusive(root_ + "planted", &h), host::kDosFileExists);
  // h was never initialised, so this shows that a failed call sets the handle itself.
  EXPECT_EQ(h, host::kNoHandle);
  // A name that differs from an existing one only in case counts as taken.
  EXPECT_EQ(real_.CreateExclusive(root_ + "EXISTS.TMP", &h), host::kDosFileExists);
  EXPECT_EQ(Get("target"), "keep");
  ASSERT_EQ(real_.CreateExclusive(root_ + "fresh", &h), host::kDosOk);
  real_.Close(h);
}

TEST_F(ScratchDir, ErrorNumbers) {
  fs::create_directory(root_ + "dir");
  Put("file", "x");
  host::Handle h;
  struct Case {
    std::string path;
    DosError open_error;
  };
  // A missing last component is "file not found". A missing earlier component, or one that is a
  // plain file, is "path not found". A directory opened as a file is "access denied".
  const Case cases[] = {
      {"missing", host::kDosFileNotFound},
      {"nodir/missing", host::kDosPathNotFound},
      {"file/below", host::kDosPathNotFound},
      {"dir", host::kDosAccessDenied},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(real_.Open(root_ + c.path, host::OpenMode::Read, &h), c.open_error) << c.path;
    EXPECT_EQ(h, host::kNoHandle);
  }
  // "DIR" resolves to the existing "dir", so this is a collision and not a second directory.
  EXPECT_EQ(real_.MakeDir(root_ + "DIR"), host::kDosFileExists);
  EXPECT_EQ(real_.Remove(root_ + "dir"), host::kDosAccessDenied);
  EXPECT_EQ(real_.Remove(root_ + "nodir/x"), host::kDosPathNotFound);
  EXPECT_EQ(real_.Close(12345), host::kDosInvalidHandle);
  host::FindState state;
  // A search tells a missing directory apart from an existing one in which nothing matches; the
  // next check covers the second case.
  EXPECT_EQ(real_.FindFirst(root_ + "nodir/*.*", host::kAttrAnyFile, &state), host::kDosPathNotFound);
  EXPECT_EQ(real_.FindFirst(root_ + "*.XYZ", host::kAttrAnyFile, &state), host::kDosNoMoreFiles);
}

TEST(DosErrorFromErrno, MapsHostErrorsToTheNumbersTheTextsKnow) {
  struct Case {
    int err;
    bool directory_missing;
    bool writing;
    DosError dos;
  };
  // The expected values are plain numbers, so a changed constant would show up here. The two flags
  // split errors that errno alone cannot: ENOENT is 2, or 3 when the directory is missing, and
  // ENOSPC is 101 while writing, otherwise 162.
  const Case cases[] = {
      {ENOENT, false, false, 2}, {ENOENT, true, false, 3},  {ENOTDIR, false, false, 3},
      {EMFILE, false, false, 4}, {ENFILE, false, false, 4}, {EACCES, false, false, 5},
      {EPERM, false, false, 5},  {EROFS, false, false, 5},  {ETXTBSY, false, false, 5},
      {EBADF, false, false, 6},  {ENOMEM, false, false, 8}, {EXDEV, false, false, 17},
      {EEXIST, false, false, 80}, {ENOSPC, false, true, 101}, {EDQUOT, false, true, 101},
      {ENOSPC, false, false, 162}, {EIO, false, false, 162},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::internal::DosErrorFromErrno(c.err, c.directory_missing, c.writing), c.dos)
        << "errno " << c.err;
  }
}

TEST(WildcardMatch, DosRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // "*.*" also takes names without a dot, and "README.*" takes a bare "readme". A named extension
  // must be there, so "*.PAS" refuses "pas". "?" stands for exactly one character, which is why
  // "C?T.VRN" refuses "ct.vrn". The pattern has to use up the whole name, so "*.VRN" refuses
  // "crt.vrn.bak".
  const Case cases[] = {
      {"*.*", "crt.vrn", true},      {"*.*", "README", true},      {"*.*", ".hidden", true},
      {"*", "a.b.c", true},          {"*.VRN", "crt.vrn", true},   {"*.VRN", "crt.vrn.bak", false},
      {"C?T.VRN", "crt.vrn", true},  {"C?T.VRN", "ct.vrn", false}, {"????.PAS", "0001.pas", true},
      {"README.*", "readme", true},  {"README.*", "readme.txt", true}, {"*.PAS", "pas", false},
      {"CRT.VRN", "CRT.VRN", true},  {"CRT.VRN", "crt.vrnx", false}, {"A*B*C", "axxbyyc", true},
      {"A*B*C", "axxbyy", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::internal::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

// The mask adds kinds of entry to the ordinary files. With 0 the search still returns read-only
// files but leaves out directories and names that begin with a dot, which count as hidden.
TEST_F(ScratchDir, SearchHonoursTheAttributeMask) {
  Put("b.vrn", "12345");
  Put("A.VRN", "1");
  Put(".hidden.vrn", "");
  Put("note.txt", "");
  fs::create_directory(root_ + "sub.vrn");
  Put("ro.vrn", "");
  // A file counts as read-only when it has no write permission, so the bits of owner, group and
  // others all go.
  fs::permissions(root_ + "ro.vrn", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  // Find does not sort, so these lists also fix the order of the search: byte order, with '.'
  // before 'A' before 'b'.
  EXPECT_EQ(Find("*.vrn", 0), (std::vector<std::string>{"A.VRN", "b.vrn", "ro.vrn"}));
  EXPECT_EQ(Find("*.VRN", host::kAttrDirectory),
            (std::vector<std::string>{"A.VRN", "b.vrn", "ro.vrn", "sub.vrn"}));
  EXPECT_EQ(Find("*.*", host::kAttrAnyFile),
            (std::vector<std::string>{".hidden.vrn", "A.VRN", "b.vrn", "note.txt", "ro.vrn", "sub.vrn"}));
  // The volume label bit alone does not add to the ordinary files: the result is empty although
  // files are present.
  EXPECT_TRUE(Find("*.*", host::kAttrVolumeLabel).empty());

  host::FindState state;
  ASSERT_EQ(real_.FindFirst(root_ + "B.VRN", host::kAttrAnyFile, &state), host::kDosOk);
  // FindFirst has already gathered the matches in the state, before any FindNext.
  ASSERT_EQ(state.matches.size(), 1u);
  EXPECT_EQ(state.matches[0].size_bytes, 5u);

  struct Case {
    const char* name;
    uint8_t attributes;
  };
  const Case cases[] = {
      {"b.vrn", host::kAttrArchive},
      {".hidden.vrn", host::kAttrArchive | host::kAttrHidden},
      {"sub.vrn", host::kAttrDirectory},
      {"ro.vrn", host::kAttrArchive | host::kAttrReadOnly},
  };
  for (const auto& c : cases) {
    // Starts with a value that no case expects, so a call that left it untouched would fail the
    // comparison.
    uint8_t attributes = 0xFF;
    ASSERT_EQ(real_.GetAttributes(root_ + c.name, &attributes), host::kDosOk);
    EXPECT_EQ(attributes, c.attributes) << c.name;
  }
}

TEST_F(ScratchDir, SettingReadOnlyRemovesEveryWritePermission) {
  Put("f", "");
  ASSERT_EQ(real_.SetAttributes(root_ + "F", host::kAttrReadOnly), host::kDosOk);
  EXPECT_EQ(fs::status(root_ + "f").permissions() &
                (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);
  ASSERT_EQ(real_.SetAttributes(root_ + "F", 0), host::kDosOk);
  // Clearing the attribute must give write permission back to the owner at least; group and others
  // are left unchecked.
  EXPECT_NE(fs::status(root_ + "f").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(ScratchDir, TimeStampsRoundTripAndAreClamped) {
  Put("f", "");
  // Hours start at bit 11 and minutes at bit 5. Seconds are stored halved, so 22 becomes 11 and an
  // odd second could not survive the round trip.
  const uint16_t time = (13 << 11) | (45 << 5) | 11;           // 13:45:22
  // The year counts from 1980 in the top seven bits, so 1997 is stored as 17 and the largest year
  // is 1980 + 127 = 2107.
  const uint16_t date = ((1997 - 1980) << 9) | (5 << 5) | 17;  // 1997-05-17
  ASSERT_EQ(real_.SetFileTime(root_ + "F", time, date), host::kDosOk);
  uint16_t t = 0, d = 0;
  ASSERT_EQ(real_.GetFileTime(root_ + "F", &t, &d), host::kDosOk);
  EXPECT_EQ(t, time);
  EXPECT_EQ(d, date);

  struct Case {
    time_t mtime;
    uint16_t dos_time;
    uint16_t dos_date;
  };
  // Times outside the range clamp to its ends. The second value lies in the year 2223 and must
  // come back as 2107-12-31 23:59:58, the last moment the two words can hold.
  const Case cases[] = {
      {0, 0, (1 << 5) | 1},                                              // 1970: 1980-01-01
      {static_cast<time_t>(8000000000), (23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31},
  };
  for (const auto& c : cases) {
    // The first entry is the access time, left alone; the second is the modification time. The
    // host call is used because packed DOS words cannot express either of these dates.
    struct timespec times[2] = {{0, UTIME_OMIT}, {c.mtime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root_ + "f").c_str(), times, 0), 0);
    ASSERT_EQ(real_.GetFileTime(root_ + "f", &t, &d), host::kDosOk);
    EXPECT_EQ(t, c.dos_time) << c.mtime;
    EXPECT_EQ(d, c.dos_date) << c.mtime;
  }
}

TEST_F(ScratchDir, FreeSpaceOfAFileYetToBeMadeIsItsDirectorysIn64Bits) {
  uint64_t free_bytes = 0;
  // Neither "not" nor "yet" exists, so the answer has to match that of root_, the nearest
  // directory that does.
  ASSERT_EQ(real_.FreeSpace(root_ + "not/yet/made.ddd", &free_bytes), host::kDosOk);
  const auto expected = fs::space(root_).available;
  // Other programs write meanwhile; a wide margin still catches a 32-bit cut.
  EXPECT_NEAR(static_cast<double>(free_bytes), static_cast<double>(expected), 64.0 * 1024 * 1024);
}

TEST_F(ScratchDir, LockDirWaitsThenGivesUp) {
  int first = -1, second = -1;
  ASSERT_EQ(real_.LockDir(root_, 0, &first), host::kDosOk);
  const auto start = std::chrono::steady_clock::now();
  // The lock conflicts even with a holder in the same process. The call has to keep trying for the
  // whole 150 ms before it gives up, and it leaves the output at -1.
  EXPECT_EQ(real_.LockDir(root_, 150, &second), host::kDosAccessDenied);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_EQ(second, -1);
  real_.UnlockDir(first);
  // With a wait of 0 this succeeds only if UnlockDir has released the lock already.
  ASSERT_EQ(real_.LockDir(root_, 0, &second), host::kDosOk);
  real_.UnlockDir(second);
}

TEST_F(ScratchDir, NamesWithoutACodePage437FormAreSkippedAndNamesConvert) {
  Put("\xE2\x82\xAC.txt", "");  // the euro sign has no code-page-437 form
  Put("caf\xC3\xA9.txt", "");   // é is 0x82 in code page 437
  EXPECT_EQ(Find("*.*", host::kAttrAnyFile), (std::vector<std::string>{"caf\x82.txt"}));
  uint8_t attributes = 0;
  // The name goes in as code page 437 and must find the UTF-8 name on disk. Only the plain letters
  // differ in case; the byte 0x82 is the same in both.
  EXPECT_EQ(real_.GetAttributes(root_ + "CAF\x82.TXT", &attributes), host::kDosOk);
}

TEST_F(ScratchDir, FaultLayerFailsTheChosenCallsOnly) {
  host::FaultFileSystem fault(real_);
  // Declared after the fault layer, so it is destroyed first and never outlives the object it
  // refers to.
  host::ScopedFs installed(fault);
  // Hides the namespace alias of the same name for the rest of this test.
  host::FileSystem& fs = host::Fs();
  ASSERT_EQ(&fs, &fault);

  host::Handle h;
  ASSERT_EQ(fs.Create(root_ + "f", &h), host::kDosOk);
  // Only the second write fails: it reports 0 bytes and leaves nothing in the file, which ends up
  // as "ac". The failed call still counts, so the total is 3.
  fault.FailNth(host::FsCall::Write, 2, host::kIoDiskWriteError);
  EXPECT_EQ(fs.Write(h, "a", 1).error, host::kDosOk);
  const host::IoResult failed = fs.Write(h, "b", 1);
  EXPECT_EQ(failed.error, host::kIoDiskWriteError);
  EXPECT_EQ(failed.bytes, 0u);
  EXPECT_EQ(fs.Write(h, "c", 1).error, host::kDosOk);
  EXPECT_EQ(fault.Calls(host::FsCall::Write), 3);
  fs.Close(h);
  EXPECT_EQ(Get("f"), "ac");

  // Unlike FailNth this stays in force: the first open works and every one from the second on is
  // refused.
  fault.FailFrom(host::FsCall::Open, 2, host::kDosAccessDenied);
  EXPECT_EQ(fs.Open(root_ + "f", host::OpenMode::Read, &h), host::kDosOk);
  fs.Close(h);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fs.Open(root_ + "f", host::OpenMode::Read, &h), host::kDosAccessDenied);
    EXPECT_EQ(h, host::kNoHandle);
  }

  uint64_t free_bytes = 0;
  fault.SetFreeSpace(4096);
  ASSERT_EQ(fs.FreeSpace(root_, &free_bytes), host::kDosOk);
  EXPECT_EQ(free_bytes, 4096u);

  // Reset clears the call counts, the planned failures and the fixed free space together; the
  // checks below look at each of them.
  fault.Reset();
  EXPECT_EQ(fault.Calls(host::FsCall::Open), 0);
  EXPECT_EQ(fs.Open(root_ + "f", host::OpenMode::Read, &h), host::kDosOk);
  fs.Close(h);
  ASSERT_EQ(fs.FreeSpace(root_, &free_bytes), host::kDosOk);
  EXPECT_NE(free_bytes, 4096u);
}

}  // namespace
