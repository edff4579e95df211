/*
 * Tests the registry of open files: lookup by name, closing the least recently used file when the
 * limit is passed, and what happens when a close fails. Entries refer to real files in a scratch
 * directory, opened through a file layer that counts closes and can make one fail. New entries go
 * to the front of the list, and many expectations rest on that order. The registry is global, so
 * it is initialised before and after each test.
 */
#include "fault/file_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fault/exit_chain.h"
#include "fault/fatal_report.h"
#include "host/file_system.h"
#include "report_fixture.h"

namespace {

using fault::RegisteredKind;

// Real files in a scratch directory, reached through a file layer that
// counts (and can fail) the closes.
class FileRegistryTest : public ::testing::Test {
 protected:
  FileRegistryTest() : fs_(host::RealFs()), scoped_(fs_) {}

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("fault-registry-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    fault::ResetFatalReportForTest();
    fault::ClearExitChainForTest();
    fault::InitFileRegistry();
  }
  void TearDown() override {
    fault::InitFileRegistry();
    std::filesystem::remove_all(dir_);
  }

  host::Handle CreateFile(const std::string& name) {
    host::Handle handle = host::kNoHandle;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. After a failure the caller may get kNoHandle.
    EXPECT_EQ(host::Fs().Create((dir_ / name).string(), &handle), host::kDosOk);
    return handle;
  }
  // Registers a record-oriented file of that name (on disk as file<stamp>).
  void Register(const std::string& name, uint64_t stamp) {
    // The stamp marks how recently the file was used and also names the file on disk, so two
    // entries with the same name but different stamps get separate files.
    ASSERT_TRUE(fault::RegisterFileForTest(name, RegisteredKind::Record,
                                           CreateFile("file" + std::to_string(stamp)), nullptr, stamp));
  }
  // Joins the names in list order, newest registration first, with a comma after each one.
  std::string Names() {
    std::string names;
    for (int i = 0; i < fault::RegisteredFileCount(); ++i) names += fault::RegisteredFileName(i) + ",";
    return names;
  }
  std::string FileText(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Must stay declared before scoped_, which is built from it: members are constructed in this
  // order and destroyed in reverse.
  host::FaultFileSystem fs_;
  host::ScopedFs scoped_;
  std::filesystem::path dir_;
};

TEST_F(FileRegistryTest, StartsEmptyWithLimitFifty) {
  EXPECT_EQ(fault::RegisteredFileCount(), 0);
  EXPECT_EQ(fault::OpenFileLimit(), fault::kDefaultOpenFileLimit);
  fault::CloseAllRegisteredFiles();
  // A limit of 0 does not mean "no files": the limit reads 50 afterwards.
  fault::SetOpenFileLimit(0);
  EXPECT_EQ(fault::OpenFileLimit(), 50);
  EXPECT_EQ(fs_.Calls(host::FsCall::Close), 0);
}

// The error context is filled in even though no entry matches: the source is "Closefile - " plus
// the name, the action is the standard text, and Retry is off. Nothing is closed and "A" stays
// registered.
TEST_F(FileRegistryTest, CloseOfAnUnknownNameOnlySetsTheErrorContext) {
  Register("A", 1);
  fault::SetStandardActionText("Print Screen And Notify MORVEX");
  fault::CloseRegisteredFile("MISSING");
  EXPECT_EQ(fault::RegisteredFileCount(), 1);
  EXPECT_EQ(fs_.Calls(host::FsCall::Close), 0);
  EXPECT_EQ(fault::ErrorContext().source, "Closefile - MISSING");
  EXPECT_EQ(fault::ErrorContext().action, "Print Screen And Notify MORVEX");
  EXPECT_FALSE(fault::ErrorContext().retry_offered);
}

TEST_F(FileRegistryTest, NamesMatchExactlyAndTheFirstOfTwinsCloses) {
  Register("DATA", 1);
  Register("data", 2);
  Register("DATA", 3);  // registered last: first in the list
  EXPECT_EQ(Names(), "DATA,data,DATA,");
  // Matching is case-sensitive and starts at the front, so this closes the entry with stamp 3. The
  // two left over bring the count of closes to 3 below.
  fault::CloseRegisteredFile("DATA");
  EXPECT_EQ(Names(), "data,DATA,");
  EXPECT_EQ(fs_.Calls(host::FsCall::Close), 1);
  fault::CloseAllRegisteredFiles();
  EXPECT_EQ(fault::RegisteredFileCount(), 0);
  EXPECT_EQ(fs_.Calls(host::FsCall::Close), 3);
}

TEST_F(FileRegistryTest, LongNamesCompareByTheirFirstEightyCharacters) {
  const std::string name90(90, 'n');
  Register(name90, 1);
  EXPECT_EQ(fault::RegisteredFileName(0), std::string(80, 'n'));
  // This name has 89 characters and differs from the registered one only after the 80th, so it
  // still matches.
  fault::CloseRegisteredFile(std::string(80, 'n') + "different");
  EXPECT_EQ(fault::RegisteredFileCount(), 0);
}

TEST_F(FileRegistryTest, LoweringTheLimitClosesTheLeastRecentlyUsed) {
  Register("OLD", 10);
  Register("NEWEST", 30);
  Register("OLDEST", 5);
  Register("MIDDLE", 20);
  // The list is MIDDLE 20, OLDEST 5, NEWEST 30, OLD 10. Going down to two closes the smallest
  // stamps, 5 and then 10, wherever they stand in the list. Registering LATEST next pushes out
  // MIDDLE, whose 20 is by then the smallest.
  fault::SetOpenFileLimit(2);
  EXPECT_EQ(Names(), "MIDDLE,NEWEST,");
  EXPECT_EQ(fault::OpenFileLimit(), 2);
  // Registering past the limit makes room the same way.
  Register("LATEST", 40);
  EXPECT_EQ(Names(), "LATEST,NEWEST,");
}

TEST_F(FileRegistryTest, LeastRecentlyUsedTiesAndHugeStampsFavourTheFirstNode) {
  Register("B", 7);
  Register("A", 7);
  // The list is A, B with equal stamps. The search moves on only for a smaller stamp, so the first
  // node, A, is closed.
  fault::SetOpenFileLimit(1);
  EXPECT_EQ(Names(), "B,");
  fault::InitFileRegistry();
  // Stamps at or above the search's start value are never chosen over the
  // first node, whatever their order.
  Register("HUGE1", 0x7FFFFFFF7FFFFFFFull);
  Register("HUGE2", 0xFFFFFFFFFFFFFFFFull);
  // HUGE2 is at the front. HUGE1 has the smaller stamp, but it is not below the start value, so
  // the search stays on HUGE2 and closes that.
  fault::SetOpenFileLimit(1);
  EXPECT_EQ(Names(), "HUGE1,");
}

// A text entry reaches its handle through the owner, which must therefore outlive the
// registration. Closing writes the pending text first, then closes the handle and sets it to
// kNoHandle in the owner. The entry of kind None is removed without a close, hence one close for
// two entries.
TEST_F(FileRegistryTest, TextFileWritesItsPendingOutputWhenClosed) {
  fault::TextFile owner{CreateFile("NOTES.TXT"), "unwritten line\r\n"};
  ASSERT_TRUE(fault::RegisterFileForTest("NOTES.TXT", RegisteredKind::Text, host::kNoHandle, &owner, 1));
  ASSERT_TRUE(fault::RegisterFileForTest("NOTHING", RegisteredKind::None, host::kNoHandle, nullptr, 2));
  fault::CloseAllRegisteredFiles();
  EXPECT_EQ(FileText("NOTES.TXT"), "unwritten line\r\n");
  EXPECT_EQ(owner.handle, host::kNoHandle);
  EXPECT_EQ(fs_.Calls(host::FsCall::Close), 1);
}

TEST_F(FileRegistryTest, AFailedCloseIsReportedAndEndsTheProgram) {
  Register("DATA.TMP", 1);
  fault::SetStandardActionText("Print Screen And Notify MORVEX");
  // The first close fails with code 5. Closing a file offers no Retry, so the key "x" ends the
  // process. The dollar sign in the pattern is escaped because it would otherwise match the end of
  // the output.
  fs_.FailNth(host::FsCall::Close, 1, host::kDosAccessDenied);
  EXPECT_EXIT(
      {
        fault_test::ReportScreen screen("x", true);
        fault::CloseRegisteredFile("DATA.TMP");
      },
      ::testing::ExitedWithCode(fault::kFatalReportExitCode),
      "Error Source      :  Closefile - DATA.TMP.*5 - \\$0005.*File access denied "
      ".*Action To Take    :  Print Screen And Notify MORVEX");
}

}  // namespace
