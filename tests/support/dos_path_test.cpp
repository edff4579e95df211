/*
 * Checks path helpers that work on text alone, lookups and walks in a real directory tree, an
 * ordered list and the extended error call. The tree tests share a fixture that builds a scratch
 * directory, makes it the current directory and the drive's root, and empties PATH, so that
 * lookups find what the test made and not the host's own files. Expected paths are built from the
 * fixture's base path, which ends in a slash. These settings belong to the whole process, so the
 * fixture has to put them back before another test runs.
 */
#include "support/dos_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "host/dir_walk.h"
#include "host/file_system.h"
#include "host/heap.h"
#include "host/process.h"

namespace support {
namespace {

namespace fs = std::filesystem;

TEST(PathTexts, HostFormTable) {
  struct Case {
    const char* what;
    std::string got;
    std::string want;
  };
  // Joins what is left of the path and the name with "|" so that one comparison checks both. The
  // path is taken by value because SplitDirName shortens it in place.
  const auto split = [](std::string p) {
    std::string n;
    SplitDirName(&p, &n);
    return p + "|" + n;
  };
  const Case cases[] = {
      {"slash empty", PathWithSlash(""), ""},
      {"slash root", PathWithSlash("/"), "/"},
      {"slash adds", PathWithSlash("/data"), "/data/"},
      {"slash kept", PathWithSlash("/data/"), "/data/"},
      {"strip root", StripTrailingSlash("/"), "/"},
      {"strip", StripTrailingSlash("/data/"), "/data"},
      {"strip one only", StripTrailingSlash("/data//"), "/data/"},
      {"strip none", StripTrailingSlash("data"), "data"},
      {"split", split("/data/file.txt"), "/data|file.txt"},
      {"split root", split("/file"), "/|file"},
      {"split none", split("file"), "|file"},
      {"split trailing", split("/data/"), "/data|"},
      {"split lone letter is a name", split("C"), "|C"},
      {"dir name", DirNameOf("/data/file.txt"), "/data"},
      {"dir name root", DirNameOf("/file"), "/"},
      {"dir name of root", DirNameOf("/"), "/"},
      {"dir name none", DirNameOf("file"), ""},
      {"dir name relative", DirNameOf("a/b"), "a"},
      {"file name", FileNameOf("/data/file.txt"), "file.txt"},
      {"file name none", FileNameOf("file"), "file"},
      {"file name long", FileNameOf("/d/" + std::string(100, 'x')), std::string(100, 'x')},
      {"colon is a character", FileNameOf("/d/a:b"), "a:b"},
      {"path dir", PathDir("/data/sub/file.txt"), "/data/sub/"},
      {"path dir none", PathDir("file.txt"), ""},
      {"name ext", PathNameExt("/data/file.tar.gz"), "file.tar.gz"},
      {"name", PathName("/data/file.tar.gz"), "file"},
      {"name of dotted dir", PathName("/dir.x/file"), "file"},
      {"with extension", WithExtension("read.me", "BAK"), "read.BAK"},
      {"with extension none", WithExtension("readme", "BAK"), "readme.BAK"},
      {"with extension dotted dir", WithExtension("dir.x/file", "BAK"), "dir.x/file.BAK"},
      {"default extension kept", WithDefaultExtension("crt.vrn", "VRN"), "crt.vrn"},
      {"default extension dotted dir", WithDefaultExtension("dir.x/file", "VRN"), "dir.x/file.VRN"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

  // Positions count from 1 and the last dot wins: in "a.b.c" the dots are at 2 and 4.
  EXPECT_EQ(ExtensionDot("a.b.c").position, 4);
  EXPECT_TRUE(ExtensionDot("a.b.c").has_extension);
  // The dot is still reported at 4, but a slash follows it, so it belongs to the directory and is
  // no extension.
  EXPECT_EQ(ExtensionDot("dir.x/file").position, 4);
  EXPECT_FALSE(ExtensionDot("dir.x/file").has_extension);
  // Position 0 means that there is no dot at all.
  EXPECT_EQ(ExtensionDot("file").position, 0);
  EXPECT_FALSE(ExtensionDot("file").has_extension);

  // A name that begins with its only dot is all extension, which leaves the name part empty.
  const PathParts parts = SplitPath("/a/.profile");
  EXPECT_EQ(parts.dir, "/a/");
  EXPECT_EQ(parts.name, "");
  EXPECT_EQ(parts.ext, ".profile");
}

// A scratch tree in a real temporary directory; the current directory, PATH,
// the own path and the walk's root are pointed into it and restored after.
class PathFilesTest : public ::testing::Test {
 protected:
  PathFilesTest() {
    // The test's own name is part of the directory name, which keeps the trees of different tests
    // apart.
    root_ = fs::temp_directory_path() / ("vorn_dos_path_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Files left under the same name would turn up in the walks and wildcard lookups.
    fs::remove_all(root_);
    fs::create_directories(root_);
    base_ = root_.string() + "/";
    host::Fs().GetCurrentDir(&saved_cwd_);
    saved_path_ = host::GetEnv("PATH");
    // LocateFile and LocateAnywhere also search PATH, so the host's own entries must not take
    // part. Tests that need PATH set it themselves.
    host::SetEnv("PATH", "");
    host::Fs().SetCurrentDir(base_);
    host::SetDriveRootForTest(base_);
  }
  ~PathFilesTest() override {
    host::SetDriveRootForTest("");
    host::SetOwnPathForTest("");
    if (saved_path_) host::SetEnv("PATH", *saved_path_);
    // Moves out of the tree before it is deleted, since the tests run with their current directory
    // inside it.
    host::Fs().SetCurrentDir(saved_cwd_);
    fs::remove_all(root_);
  }

  void MakeDir(const std::string& rel) { fs::create_directories(root_ / rel); }
  // Missing parent directories are made on the way, so a test can name a deep file in one call.
  void MakeFile(const std::string& rel) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << "x";
  }

  fs::path root_;
  std::string base_;
  std::string saved_cwd_;
  std::optional<std::string> saved_path_;
};

TEST_F(PathFilesTest, DirectoryTests) {
  MakeDir("Data.Dir");
  MakeFile("Data.Dir/x.txt");
  MakeDir("plain");
  struct Case {
    std::string path;
    bool dir_exists;
    bool is_dir_path;
  };
  // DirExists also accepts a path whose directory part exists, while IsDirPath wants the whole
  // path to be a directory. A missing name without a dot counts as the directory itself, so
  // "missing" fails although its parent is there, and "plain/nothing.txt" passes on the strength
  // of "plain".
  const Case cases[] = {
      {"/", true, true},
      {base_ + "plain", true, true},
      {base_ + "plain/", true, true},
      {base_ + "PLAIN", true, true},               // resolved without case
      {base_ + "plain/nothing.txt", true, false},  // the directory part is tested
      {base_ + "Data.Dir", true, true},
      {base_ + "data.dir/x.txt", true, false},
      {base_ + "missing", false, false},
      {base_ + "missing/x.txt", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirExists(c.path), c.dir_exists) << c.path;
    EXPECT_EQ(IsDirPath(c.path), c.is_dir_path) << c.path;
  }
  EXPECT_TRUE(DriveValid());

  EXPECT_EQ(DirOfSpec(base_ + "plain/*.txt"), base_ + "plain/");
  EXPECT_EQ(DirOfSpec(base_ + "plain/x.txt"), base_ + "plain/");
  EXPECT_EQ(DirOfSpec(base_ + "Data.Dir"), base_ + "Data.Dir/");  // existing, dot and all
  // Nothing called "new" exists and the name has no dot, so it is taken for a directory and gets a
  // slash. "x.txt" below has a dot and is dropped as a file name.
  EXPECT_EQ(DirOfSpec(base_ + "new"), base_ + "new/");
  EXPECT_EQ(DirOfSpec("/x.txt"), "/");
  EXPECT_EQ(DirOfSpec("x.txt"), "");

  // Both the directory and the pattern differ in case from what is on disk.
  EXPECT_TRUE(AnyFileExists(base_ + "DATA.DIR/*.TXT"));
  EXPECT_TRUE(AnyFileExists(base_ + "plain"));  // directories count
  // The directory is empty, so this also shows that "." and ".." do not count as matches.
  EXPECT_FALSE(AnyFileExists(base_ + "plain/*"));
}

TEST_F(PathFilesTest, JoinPathAndFullPath) {
  MakeDir("tools");
  MakeFile("tools/prog");
  struct Case {
    std::string d;
    std::string n;
    std::string want;
  };
  // The first argument may be a file or a directory. "tools/prog" exists as a file, so the
  // directory that holds it is used. Blanks around the second argument are trimmed, and a leading
  // slash in it does not make it absolute.
  const Case cases[] = {
      {base_ + "tools/prog", "reader.ini", base_ + "tools/reader.ini"},
      {base_ + "tools", "reader.ini", base_ + "tools/reader.ini"},
      {base_ + "tools/", " other/reader.ini ", base_ + "tools/reader.ini"},  // a dotted name drops its dir
      {base_ + "tools", "sub/name", base_ + "tools/sub/name"},               // an undotted one keeps it
      {base_ + "tools", "/abs", base_ + "tools/abs"},
      {"", "crt.vrn", "/crt.vrn"},  // no directory: the root
      {"/", "crt.vrn", "/crt.vrn"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.d, c.n), c.want) << c.d << " + " << c.n;

  // Relative paths start from the current directory, which the fixture set to the base. "." is
  // dropped and ".." takes "b" away, leaving a/c. None of these directories exist, so the result
  // does not depend on the disk.
  EXPECT_EQ(FullPath("a/./b/../c"), base_ + "a/c");
  EXPECT_EQ(FullPath("sub/"), base_ + "sub/");
  // ".." cannot climb above the root.
  EXPECT_EQ(FullPath("/.."), "/");
  EXPECT_EQ(FullPath("//x//y"), "/x/y");
  // An empty path gives the current directory without its closing slash, whereas "sub/" above
  // keeps the slash it came with.
  EXPECT_EQ(FullPath(""), StripTrailingSlash(base_));
}

TEST_F(PathFilesTest, LocateFile) {
  MakeFile("here.txt");
  MakeFile("own/prog");
  MakeFile("own/reader.ini");
  MakeFile("bin1/tool.exe");
  MakeDir("bin2/dironly.exe");
  host::SetOwnPathForTest(base_ + "own/prog");
  // tool.exe is in the last entry, so the search has to get past a directory that does not exist
  // and one that does not hold the file.
  host::SetEnv("PATH", base_ + "nowhere:" + base_ + "bin2:" + base_ + "bin1");

  struct Case {
    std::string n;
    bool found;
    std::string path;
  };
  const Case cases[] = {
      {"here.txt", true, base_ + "here.txt"},
      {"reader.ini", true, base_ + "own/reader.ini"},
      {"tool.exe", true, base_ + "bin1/tool.exe"},
      {"dironly.exe", false, "dironly.exe"},  // directories are not files
      {"missing.txt", false, "missing.txt"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    // When nothing is found the result carries the name as it was given, not an empty path.
    const LocateResult r = LocateFile(c.n);
    EXPECT_EQ(r.found, c.found) << c.n;
    EXPECT_EQ(r.path, c.path) << c.n;
  }
}

TEST_F(PathFilesTest, LocateAnywhereWalksTheDriveInPathOrder) {
  MakeFile("zeta/COLL/crt.vrn");
  MakeFile("b/deep/er/crt.vrn");
  MakeFile("b-c/dos.vrn");
  // A directory is passed over, with everything below it, when its name contains $$FM$$ in either
  // case or starts with a dot. The three copies of files.vrn cover these forms and a file one
  // level deeper.
  MakeFile("$$FM$$/files.vrn");
  MakeFile("x/$$fm$$y/below/files.vrn");
  MakeFile(".hidden/files.vrn");
  MakeFile("cur/only.txt");
  MakeDir("zeta/sub.vrn");

  // "b-c/" sorts before "b/": bytes compare, "-" before "/".
  EXPECT_EQ(LocateAnywhere("*.VRN"), base_ + "b-c/*.VRN");
  // Two directories hold this file and "b/" sorts before "zeta/". The answer is the directory
  // found plus the name as asked for, so it stays in capitals although the file on disk is in
  // small letters.
  EXPECT_EQ(LocateAnywhere("CRT.VRN"), base_ + "b/deep/er/CRT.VRN");
  EXPECT_EQ(LocateAnywhere("FILES.VRN"), "");  // only under skipped directories
  EXPECT_EQ(LocateAnywhere("sub.vrn"), base_ + "zeta/sub.vrn");  // any entry, directories too
  // The name is tried below each directory of the walk, and "er/crt.vrn" fits at b/deep/.
  EXPECT_EQ(LocateAnywhere("er/crt.vrn"), base_ + "b/deep/er/crt.vrn");  // a name with a directory
  EXPECT_EQ(LocateAnywhere("nothing.at.all"), "");
  EXPECT_EQ(LocateAnywhere(""), "");

  // The current directory comes before the walk, PATH after it.
  host::Fs().SetCurrentDir(base_ + "cur");
  EXPECT_EQ(LocateAnywhere("only.txt"), base_ + "cur/only.txt");
  host::Fs().SetCurrentDir(base_);
  host::SetEnv("PATH", base_ + "zeta/COLL");
  // The walk alone would give b/deep/er for this name, as the CRT.VRN check above shows. Getting
  // zeta/COLL means that the PATH entry is tried before the walk.
  EXPECT_EQ(LocateAnywhere("crt.vrn"), base_ + "zeta/COLL/crt.vrn");
}

TEST_F(PathFilesTest, DirWalkOrderAndSkips) {
  MakeDir("b/c");
  MakeDir("a");
  MakeDir(".git/objects");
  MakeDir("m$$FM$$/n");
  // Points at a real directory with a child, so a walk that followed links would list "link/" and
  // "link/c/" too.
  fs::create_directory_symlink(root_ / "b", root_ / "link");
  DirWalk walk;
  DirWalkReset(&walk);
  // A reset already sets the current directory to the drive's root, and DirWalkStart then begins
  // from whatever is set there.
  EXPECT_EQ(walk.current, base_);
  DirWalkStart(&walk);
  std::vector<std::string> seen;
  // An empty current directory marks the end of the walk.
  while (!walk.current.empty()) {
    seen.push_back(walk.current);
    DirWalkNext(&walk);
  }
  // Parents come before their children and siblings in name order. The hidden directory, the
  // $$FM$$ one and the link are left out.
  const std::vector<std::string> want = {base_, base_ + "a/", base_ + "b/", base_ + "b/c/"};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(walk.count, 4u);

  // A start directory that does not exist falls back to the drive's root.
  walk.current = base_ + "missing/";
  DirWalkStart(&walk);
  EXPECT_EQ(walk.current, base_);
}

TEST_F(PathFilesTest, UnreadableDirectoriesAreSkipped) {
  MakeFile("locked/inner/crt.vrn");
  fs::permissions(root_ / "locked", fs::perms::none);
  if (fs::exists(root_ / "locked/inner")) {
    fs::permissions(root_ / "locked", fs::perms::owner_all);
    GTEST_SKIP() << "running with rights that read any directory";
  }
  const std::vector<host::WalkedDir> dirs = host::ListDirectoryTree(base_, "crt.vrn");
  // The rights go back before the checks, because a failing ASSERT returns at once and the fixture
  // could not delete a locked directory that has contents.
  fs::permissions(root_ / "locked", fs::perms::owner_all);
  // Only the base is listed: the locked directory is left out itself, not just what lies below it.
  ASSERT_EQ(dirs.size(), 1u);
  EXPECT_EQ(dirs[0].path, base_);
}

TEST(DirWalkHost, PseudoFileSystemsAreNotEntered) {
  if (!fs::exists("/proc/self")) GTEST_SKIP() << "no /proc on this host";
  const std::vector<host::WalkedDir> dirs = host::ListDirectoryTree("/proc/", "");
  EXPECT_TRUE(dirs.empty());
}

TEST(OrderedList, SortedAndPlacedAdds) {
  OrderedList list;
  list.Initialise(sizeof(int32_t), KeyType::Signed32);
  // The value is also passed as the tag, so later checks can tell which element sits at an end of
  // the list without decoding its data.
  const auto add = [&list](int32_t v, AddMode mode) { return list.Add(&v, mode, static_cast<uint32_t>(v)); };
  for (int32_t v : {5, -3, 9, 5, 0}) ASSERT_TRUE(add(v, AddMode::Sorted));
  const auto values = [&list] {
    std::vector<int32_t> out;
    for (OrderedNode* n = list.head(); n != nullptr; n = n->next) {
      int32_t v;
      // The element is held as plain bytes, so it is copied out rather than read through a cast
      // pointer, which could break alignment rules.
      std::memcpy(&v, n->data, sizeof v);
      out.push_back(v);
      if (n->next != nullptr) {
        // Checks the backward links along with the forward ones, since each insert has to mend
        // both.
        EXPECT_EQ(n->next->previous, n);
      }
    }
    return out;
  };
  EXPECT_EQ(values(), (std::vector<int32_t>{-3, 0, 5, 5, 9}));
  EXPECT_EQ(list.count(), 5);
  EXPECT_EQ(list.tail()->tag, 9u);
  // A new element goes in front of equal ones.
  const OrderedNode* first_five = list.head()->next->next;
  add(5, AddMode::Sorted);
  // Add leaves the new element current, so the element after it must be the five that used to be
  // first.
  EXPECT_EQ(list.current()->next, first_five);

  add(100, AddMode::Head);
  add(200, AddMode::Tail);
  list.SetCurrent(list.head());
  add(300, AddMode::AfterCurrent);
  // Each placed add moves the current element to the new one, which is why 400 lands between 100
  // and 300.
  add(400, AddMode::BeforeCurrent);  // before the 300 just added
  EXPECT_EQ(values(), (std::vector<int32_t>{100, 400, 300, -3, 0, 5, 5, 5, 9, 200}));
  // Without a current element, modes 3 and 4 use the ends of the list.
  list.SetCurrent(nullptr);
  add(1, AddMode::AfterCurrent);
  EXPECT_EQ(list.tail()->tag, 1u);
  list.SetCurrent(nullptr);
  add(2, AddMode::BeforeCurrent);
  EXPECT_EQ(list.head()->tag, 2u);

  list.Clear();
  EXPECT_EQ(list.head(), nullptr);
  EXPECT_EQ(list.count(), 0);
  // Clear drops the elements but keeps the set-up from Initialise.
  EXPECT_EQ(list.element_size(), sizeof(int32_t));
}

TEST(OrderedList, StringKeysAndHeapReserve) {
  OrderedList list;
  constexpr uint16_t kSize = 8;
  list.Initialise(kSize, KeyType::String);
  const auto add = [&list](const std::string& s) {
    // A string element is a length byte followed by the text, so 8 bytes hold at most 7
    // characters. The rest stays zero.
    uint8_t element[kSize] = {};
    element[0] = static_cast<uint8_t>(s.size());
    std::memcpy(element + 1, s.data(), s.size());
    return list.Add(element, AddMode::Sorted, 0);
  };
  for (const char* s : {"b", "ab", "a", "\xE0", "B"}) add(s);
  std::vector<std::string> got;
  for (OrderedNode* n = list.head(); n != nullptr; n = n->next) {
    got.emplace_back(reinterpret_cast<const char*>(n->data + 1), n->data[0]);
  }
  // Bytes compare as unsigned codes without folding case: "B" is 0x42 and comes before "a" at
  // 0x61, and 0xE0 comes last. As a signed char it would come first. A shorter string goes before
  // a longer one that starts with it.
  EXPECT_EQ(got, (std::vector<std::string>{"B", "a", "ab", "b", "\xE0"}));

  // Adds that would leave less than 1024 bytes of heap are dropped silently.
  host::ScopedHeapBudget budget(kSize + 1023);
  // The budget is 8 + 1023 = 1031 bytes, so an 8-byte element would leave 1023, one short of the
  // reserve.
  EXPECT_FALSE(add("z"));
  EXPECT_EQ(list.count(), 5);
}

TEST(ExtendedErrorInfo, HostHasNoneAndOutputsStay) {
  InitDosPath();
  uint16_t code = 5;
  uint8_t error_class = 1, action = 2, locus = 3;
  // On a false return the outputs are left alone, so the caller's starting values must survive.
  EXPECT_FALSE(ExtendedErrorInfo(&code, &error_class, &action, &locus));
  EXPECT_EQ(code, 5);
  EXPECT_EQ(locus, 3);
  // DOS offers extended error information from major version 3 on, so a lower number agrees with
  // the false result above.
  EXPECT_LT(DosVersion().major, 3);
}

}  // namespace
}  // namespace support
