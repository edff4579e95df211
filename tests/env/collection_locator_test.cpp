#include "env/collection_locator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "env/reader_config.h"
#include "host/dir_walk.h"
#include "host/file_system.h"
#include "host/process.h"
#include "tests/env/temp_dir.h"

namespace {

// Each case runs in a scratch tree on the real file layer:
//   here/      the current directory
//   other/     a directory with no archive
//   conf/      a directory holding CRT.VRN
//   bin/       a directory on PATH
//   root/      where the drive-wide walk starts
// PATH, VORN, the configured directory, the current directory and the walk's
// root are put back afterwards.
class CollectionLocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Fs().GetCurrentDir(&saved_cwd_);
    saved_path_ = host::GetEnv("PATH");
    saved_vorn_ = host::GetEnv("VORN");
    saved_configured_ = env::TheReaderConfig().configured_dir;
    for (const char* dir : {"here", "other", "conf", "bin", "root"}) {
      std::filesystem::create_directories(tmp_.Path(dir));
    }
    tmp_.Write("conf/CRT.VRN", "x");
    ASSERT_EQ(host::Fs().SetCurrentDir(tmp_.Path("here")), host::kDosOk);
    host::SetEnv("PATH", "/nonexistent-vorn-dir:" + tmp_.Path("bin"));
    host::UnsetEnv("VORN");
    env::TheReaderConfig().configured_dir.clear();
    host::SetDriveRootForTest(tmp_.Path("root") + "/");
  }

  void TearDown() override {
    host::SetDriveRootForTest("");
    env::TheReaderConfig().configured_dir = saved_configured_;
    Restore("PATH", saved_path_);
    Restore("VORN", saved_vorn_);
    host::Fs().SetCurrentDir(saved_cwd_);
  }

  static void Restore(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      host::SetEnv(name, *value);
    } else {
      host::UnsetEnv(name);
    }
  }

  void Touch(const std::string& name) {
    std::filesystem::create_directories(std::filesystem::path(tmp_.Path(name)).parent_path());
    tmp_.Write(name, "x");
  }

  std::string Find(const std::string& entry = "") {
    std::string dir = entry;
    env::FindCollectionDir(&dir);
    return dir;
  }

  env_test::TempDir tmp_;
  std::string saved_cwd_;
  std::optional<std::string> saved_path_;
  std::optional<std::string> saved_vorn_;
  std::string saved_configured_;
};

TEST_F(CollectionLocatorTest, CollectionInTheCurrentDirectory) {
  Touch("here/CRT.VRN");
  EXPECT_EQ(Find(), tmp_.Path("here") + "/");
}

// VORN wins over the search, is expanded to a full path and ends in "/",
// even when the directory holds no archive.
TEST_F(CollectionLocatorTest, VornNamesAnExistingDirectory) {
  Touch("here/CRT.VRN");
  host::SetEnv("VORN", "../other");
  EXPECT_EQ(Find(), tmp_.Path("other") + "/");
}

TEST_F(CollectionLocatorTest, ConfiguredDirectoryHoldingTheCollectionWinsOverVorn) {
  host::SetEnv("VORN", tmp_.Path("other"));
  env::TheReaderConfig().configured_dir = tmp_.Path("conf");
  EXPECT_EQ(Find(), tmp_.Path("conf") + "/");

  // Without CRT.VRN the configured directory is passed over.
  env::TheReaderConfig().configured_dir = tmp_.Path("other/../here");
  host::SetEnv("VORN", tmp_.Path("conf") + "/");
  EXPECT_EQ(Find(), tmp_.Path("conf") + "/");
}

TEST_F(CollectionLocatorTest, FoundOnlyAlongPath) {
  Touch("bin/FILES.VRN");
  Touch("root/z/CRT.VRN");
  EXPECT_EQ(Find(), tmp_.Path("bin") + "/");
}

// The walk goes through the drive in ascending order of path, and names are
// matched whatever their case.
TEST_F(CollectionLocatorTest, FoundByTheDriveWideWalk) {
  std::filesystem::create_directories(tmp_.Path("root/a/empty"));
  Touch("root/b/c/dos.vrn");
  Touch("root/z/CRT.VRN");
  EXPECT_EQ(Find(), tmp_.Path("root/b/c") + "/");
}

TEST_F(CollectionLocatorTest, NothingFoundSuggestsTheCurrentDirectory) {
  struct Case {
    const char* name;
    const char* vorn;  // nullptr: unset; relative to the scratch tree otherwise
  };
  const Case kCases[] = {
      {"VORN unset", nullptr},
      {"VORN names no directory", "missing"},
      // A file inside an existing directory is not a directory.
      {"VORN names a file", "conf/CRT.VRN"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.vorn != nullptr) {
      host::SetEnv("VORN", tmp_.Path(c.vorn));
    } else {
      host::UnsetEnv("VORN");
    }
    EXPECT_EQ(Find(), tmp_.Path("here"));
  }
}

// A directory given on entry and not replaced skips the search and keeps
// only its directory part: without a trailing "/" it loses its last
// component.
TEST_F(CollectionLocatorTest, DirectoryGivenOnEntryKeepsItsDirectoryPart) {
  Touch("here/CRT.VRN");
  EXPECT_EQ(Find(tmp_.Path("other")), tmp_.Path() + "/");
  EXPECT_EQ(Find(tmp_.Path("other") + "/"), tmp_.Path("other") + "/");
}

TEST(EnvLookup, ValuesAndTheCommandInterpreter) {
  const std::optional<std::string> saved = host::GetEnv("COMSPEC");
  host::SetEnv("COMSPEC", "/bin/sh");
  env::InitEnvLookup();
  EXPECT_EQ(env::CommandInterpreterPath(), "/bin/sh");
  EXPECT_EQ(env::GetEnvValue("COMSPEC"), "/bin/sh");
  host::UnsetEnv("COMSPEC");
  EXPECT_EQ(env::GetEnvValue("COMSPEC"), "");
  if (saved) host::SetEnv("COMSPEC", *saved);
}

}  // namespace
