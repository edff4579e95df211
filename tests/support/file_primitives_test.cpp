/*
 * Checks the existence, size and delete calls on files against a scratch directory made afresh for
 * each test. Names are resolved without regard to case, and directories never count as files. For
 * deletion a file must first open for writing. That is tested once with an injected error and once
 * with real permissions, because a privileged process can write read-only files and would make the
 * second test meaningless.
 */
#include "support/file_primitives.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "host/file_system.h"

namespace {

namespace fs = std::filesystem;

class FilePrimitives : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("file-primitives-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    // With an error code, a failed clean-up does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string Put(const std::string& name, size_t bytes) {
    const std::string path = (root_ / name).string();
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    return path;
  }
  std::string Path(const std::string& name) { return (root_ / name).string(); }

  fs::path root_;
};

TEST_F(FilePrimitives, FileExistsOnlyForFiles) {
  Put("crt.vrn", 1);
  fs::create_directory(root_ / "sub");
  // Paths are kept whole: a cut at 79 characters would name another file.
  const std::string long_name(100, 'n');
  Put(long_name, 1);
  struct Case {
    std::string path;
    bool exists;
  };
  // Besides case and type, the table covers an empty path and one of 5000 characters, longer than
  // common systems accept. Both must give a plain false.
  const Case cases[] = {
      {Path("crt.vrn"), true},
      {Path("CRT.VRN"), true},
      {Path("sub"), false},
      {Path("missing"), false},
      {Path(long_name), true},
      {"", false},
      {std::string(5000, 'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(support::FileExists(c.path), c.exists) << c.path;
}

TEST_F(FilePrimitives, FileSizeOfTheFirstMatch) {
  Put("b.pas", 20);
  Put("A.PAS", 10);
  Put("c.txt", 30);
  fs::create_directory(root_ / "sub");
  // b.pas was made first, but the answer is the 10 bytes of A.PAS, so the first match goes by name
  // and not by age.
  EXPECT_EQ(support::FileSizeOf(Path("*.PAS")), 10u);
  EXPECT_EQ(support::FileSizeOf(Path("C.TXT")), 30u);
  // A missing file, a directory and an empty path give 0, the same answer as an empty file.
  EXPECT_EQ(support::FileSizeOf(Path("missing")), 0u);
  EXPECT_EQ(support::FileSizeOf(Path("sub")), 0u);
  EXPECT_EQ(support::FileSizeOf(""), 0u);
}

TEST_F(FilePrimitives, DeleteFileErasesTheResolvedFileOnly) {
  Put("crt.vrn", 1);
  fs::create_directory(root_ / "sub");
  EXPECT_TRUE(support::DeleteFile(Path("CRT.VRN")));
  EXPECT_FALSE(fs::exists(root_ / "crt.vrn"));
  EXPECT_FALSE(support::DeleteFile(Path("CRT.VRN")));
  EXPECT_FALSE(support::DeleteFile(Path("sub")));
  EXPECT_TRUE(fs::exists(root_ / "sub"));
}

TEST_F(FilePrimitives, DeleteFileLeavesAFileItCannotOpenForWriting) {
  const std::string path = Put("ro.vrn", 1);
  host::FaultFileSystem fault(host::RealFs());
  {
    host::ScopedFs installed(fault);
    // The first open is refused as access denied, although the real file could be written.
    fault.FailNth(host::FsCall::Open, 1, host::kDosAccessDenied);
    EXPECT_FALSE(support::DeleteFile(path));
    // The delete must stop at the failed open and never get as far as removing.
    EXPECT_EQ(fault.Calls(host::FsCall::Remove), 0);
  }
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(FilePrimitives, DeleteFileLeavesAReadOnlyFile) {
  const std::string path = Put("ro.vrn", 1);
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // Append mode tries the write right without changing the contents.
  if (std::ofstream(path, std::ios::app)) GTEST_SKIP() << "this process may write read-only files";
  EXPECT_FALSE(support::DeleteFile(path));
  EXPECT_TRUE(fs::exists(path));
}

}  // namespace
