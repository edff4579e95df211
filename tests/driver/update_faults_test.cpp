// A full disk or an I/O error in the middle of an install or a removal: the
// run ends with the status message and exit code 1, the archive being
// rebuilt is unchanged, and the collection directory holds nothing but its
// archives (no rebuild file, no snippet file).
#include <cstdio>
#include <string_view>

#include "driver/obsolete_removal.h"
#include "driver_test_util.h"
#include "env/message_box.h"
#include "host/file_system.h"
#include "host/process.h"

namespace {

using driver_test::DirectoryImage;
using driver_test::DriverTest;
using host::FsCall;

void StderrLine(std::string_view line) noexcept {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

enum class Step { Install, Removal };
enum class Which { First, Last };

struct FaultCase {
  Step step;
  FsCall call;
  Which which;
  host::DosError error;
  const char* message;
};

constexpr char kDiskFull[] = "vorn-update: ERROR : VORN file. Disk is full";
constexpr char kDenied[] = "vorn-update: ERROR : VORN file. File access denied";

// The first write of an install saves the snippet's text, whose failure is
// always reported as a full disk; the last write of either step puts the
// end byte and the trailer into the new archive, just before its flush.
constexpr FaultCase kCases[] = {
    {Step::Install, FsCall::Write, Which::First, host::kIoDiskWriteError, kDiskFull},
    {Step::Install, FsCall::Write, Which::First, host::kDosAccessDenied, kDiskFull},
    {Step::Install, FsCall::Write, Which::Last, host::kIoDiskWriteError, kDiskFull},
    {Step::Install, FsCall::Write, Which::Last, host::kDosAccessDenied, kDenied},
    {Step::Install, FsCall::Sync, Which::Last, host::kIoDiskWriteError, kDiskFull},
    {Step::Install, FsCall::Sync, Which::Last, host::kDosAccessDenied, kDenied},
    {Step::Install, FsCall::Rename, Which::Last, host::kIoDiskWriteError, kDiskFull},
    {Step::Install, FsCall::Rename, Which::Last, host::kDosAccessDenied, kDenied},
    {Step::Removal, FsCall::Write, Which::First, host::kIoDiskWriteError, kDiskFull},
    {Step::Removal, FsCall::Write, Which::Last, host::kDosAccessDenied, kDenied},
    {Step::Removal, FsCall::Sync, Which::Last, host::kIoDiskWriteError, kDiskFull},
    {Step::Removal, FsCall::Sync, Which::Last, host::kDosAccessDenied, kDenied},
    {Step::Removal, FsCall::Rename, Which::Last, host::kIoDiskWriteError, kDiskFull},
    {Step::Removal, FsCall::Rename, Which::Last, host::kDosAccessDenied, kDenied},
};

constexpr uint32_t kInstalledId = 0xD030AB80;  // a packet entry CRT.VRN lacks
constexpr uint32_t kWithdrawnId = 0x37FD6EB2;  // one of DOS.VRN's five entries

class UpdateFaultsTest : public DriverTest {
 protected:
  std::string Target(Step step, const std::string& dir) const {
    return dir + (step == Step::Install ? "/CRT.VRN" : "/DOS.VRN");
  }

  void RunStep(Step step, const std::string& dir) {
    if (step == Step::Install) {
      ApplyEntryTo(PacketEntry(kInstalledId), Target(step, dir));
    } else {
      driver::DeleteObsoleteSnippet(Target(step, dir), kWithdrawnId);
    }
  }

  // How many calls of a kind the step makes when nothing fails, on a copy
  // of its own.
  int CallsOf(Step step, FsCall call) {
    driver_test::ScratchDir copy;
    for (const auto& [name, bytes] : DirectoryImage(dir_.Path())) driver_test::WriteBytes(copy.File(name), bytes);
    host::FaultFileSystem counting(host::RealFs());
    {
      host::ScopedFs scoped(counting);
      RunStep(step, copy.Path());
    }
    EXPECT_EQ(driver_test::ReadRawArchive(Target(step, copy.Path())).entries.size(),
              driver_test::ReadRawArchive(Target(step, dir_.Path())).entries.size() + (step == Step::Install ? 1 : -1));
    return counting.Calls(call);
  }
};

TEST_F(UpdateFaultsTest, FailedCallEndsTheRunAndKeepsTheArchive) {
  SKIP_WITHOUT_FIXTURES();
  CopyCollection();
  const auto before = DirectoryImage(dir_.Path());
  for (const FaultCase& c : kCases) {
    const int nth = c.which == Which::First ? 1 : CallsOf(c.step, c.call);
    SCOPED_TRACE(::testing::Message() << (c.step == Step::Install ? "install" : "removal") << ", call kind "
                                      << static_cast<int>(c.call) << " #" << nth << ", error " << c.error);
    ASSERT_GT(nth, 0);
    EXPECT_EXIT(
        {
          env::SetMessageLineWriter(StderrLine);
          host::FaultFileSystem faulty(host::RealFs());
          host::ScopedFs scoped(faulty);
          faulty.FailNth(c.call, nth, c.error);
          RunStep(c.step, dir_.Path());
          std::fprintf(stderr, "the step went on after the failure\n");
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), std::string("^") + c.message + "\n$");
    EXPECT_EQ(DirectoryImage(dir_.Path()), before);
    EXPECT_TRUE(driver_test::fs::is_empty(host::WorkDir()));
  }
}

}  // namespace
