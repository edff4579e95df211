/*
 * Removes withdrawn snippets from a copy of the sample collection and reads the archives back with
 * the test's own reader. A removal is seen in three places: the observer's list, the bytes in the
 * directory and the notice on the in-memory screen. The obsolete table and the observer's list
 * outlive a single test, so they are cleared around their use. The tests also cover an archive
 * without a trailer, a run without a screen and a rebuild that cannot write.
 */
#include "driver/obsolete_removal.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "driver_test_util.h"
#include "env/message_box.h"
#include "host/file_system.h"
#include "ui/colours.h"

namespace {

using driver_test::Bytes;
using driver_test::DirectoryImage;
using driver_test::DriverTest;
using driver_test::RawArchive;
using driver_test::ReadBytes;
using driver_test::ReadRawArchive;
using driver_test::SnippetIds;
using Ids = std::vector<uint32_t>;

// Held in a static because the observer is a plain function with no argument through which a test
// could pass its own list.
std::vector<std::string>& Told() {
  static std::vector<std::string> told;
  return told;
}

// One line per removal, such as "DOS.VRN 37FD6EB2", with " deleted" added when the archive file
// went too.
void Record(const std::string& archive_name, uint32_t snippet_id, bool archive_deleted) noexcept {
  Told().push_back(archive_name + " " + support::HexText(snippet_id, 8) + (archive_deleted ? " deleted" : ""));
}

class ObsoleteRemovalTest : public DriverTest {};

// Slots count from 1 to 20 while the table is indexed from 0, so slot 20 lands at index 19 and
// slots 0 and 21 are dropped.
TEST(ObsoleteTable, RegisterIgnoresSlotsOutsideTheTable) {
  driver::ClearObsoleteTable();
  driver::RegisterObsolete(0, 1, "ZERO.VRN");
  driver::RegisterObsolete(21, 2, "BEYOND.VRN");
  // A name longer than 79 characters is cut to 79, not refused.
  driver::RegisterObsolete(20, 3, std::string(100, 'N'));
  for (int i = 0; i < 19; ++i) EXPECT_TRUE(driver::ObsoleteTable()[i].archive_name.empty()) << i;
  EXPECT_EQ(driver::ObsoleteTable()[19].archive_name, std::string(79, 'N'));
  EXPECT_EQ(driver::ObsoleteTable()[19].snippet_id, 3u);
  driver::ClearObsoleteTable();
}

// DOS.VRN loses one of five, SORTING.VRN two of four (two slots naming one
// archive, the second reading what the first left), CMDLINE.VRN its only
// entry and with it the file; the archives no slot names stay as they are.
TEST_F(ObsoleteRemovalTest, RemovesWithdrawnSnippetsOnceOnly) {
  SKIP_WITHOUT_FIXTURES();
  CopyCollection();
  const auto before = DirectoryImage(dir_.Path());
  driver::SetRemovalObserver(Record);
  Told().clear();
  // SetUp emptied the table and the test registers nothing, so the call has to fill the slots
  // itself.
  driver::RemoveObsoleteSnippets();

  // The order matters as well: removals are reported in the order in which they are done.
  EXPECT_EQ(Told(), (std::vector<std::string>{"DOS.VRN 37FD6EB2", "SORTING.VRN EE2ECC1E", "SORTING.VRN 65882E33",
                                              "CMDLINE.VRN 11844F9E deleted"}));
  EXPECT_FALSE(driver_test::fs::exists(dir_.File("CMDLINE.VRN")));
  const struct {
    const char* archive;
    Ids ids;
    const char* title;
  } kChanged[] = {
      {"DOS.VRN", {0xB6E6C41E, 0x740CD7EE, 0x9D48D4EE, 0x8D4DAD43}, "DOS & ENVIRONMENT ROUTINES"},
      {"SORTING.VRN", {0x60E0CFD2, 0x3A59B57F}, "SORTING ROUTINES"},
  };
  for (const auto& c : kChanged) {
    const RawArchive a = ReadRawArchive(dir_.File(c.archive));
    EXPECT_EQ(SnippetIds(a), c.ids) << c.archive;
    EXPECT_TRUE(a.hasTrailer) << c.archive;
    EXPECT_EQ(a.entryCount, c.ids.size()) << c.archive;
    EXPECT_EQ(a.title, c.title);
  }
  const auto after = DirectoryImage(dir_.Path());
  EXPECT_EQ(after.size(), before.size() - 1);
  for (const char* name : {"CRT.VRN", "FILES.VRN", "MATH.VRN", "STRINGS.VRN", "TURTLE.VRN"}) {
    EXPECT_EQ(after.at(name), before.at(name)) << name;
  }
  // The notice stands on row 17 in the emphasis colour.
  EXPECT_EQ(Text(17, 7, 41), driver::kObsoleteNotice);
  EXPECT_EQ(host::CellAttribute(host::CellAt(17, 7)), ui::ColourScheme()[ui::kSlotEmphasis]);

  Told().clear();
  // The snippets are already gone, so a second pass must report nothing and rewrite no archive.
  driver::RemoveObsoleteSnippets();
  EXPECT_TRUE(Told().empty());
  EXPECT_EQ(DirectoryImage(dir_.Path()), after);
}

// Without a readable trailer the count read means nothing: the trailer
// written afterwards counts the entries that remain.
TEST_F(ObsoleteRemovalTest, ArchiveWithoutTrailerIsCountedAfresh) {
  SKIP_WITHOUT_FIXTURES();
  CopyCollection();
  Bytes bytes = ReadBytes(dir_.File("DOS.VRN"));
  // Cuts off exactly the 129 trailer bytes. The end byte before them stays, so the list of entries
  // is still closed.
  bytes.resize(bytes.size() - 129);
  driver_test::WriteBytes(dir_.File("DOS.VRN"), bytes);
  driver::DeleteObsoleteSnippet(dir_.File("DOS.VRN"), 0x37FD6EB2);
  const RawArchive a = ReadRawArchive(dir_.File("DOS.VRN"));
  EXPECT_EQ(a.entries.size(), 4u);
  ASSERT_TRUE(a.hasTrailer);
  EXPECT_EQ(a.entryCount, 4);
}

TEST_F(ObsoleteRemovalTest, BatchRunShowsNothing) {
  driver::SetScreenRun(false);
  // 65000 ms are 65 seconds, shown as 01:05 further down.
  clock_.AdvanceMs(65000);
  driver::RemoveObsoleteSnippets();
  driver::ShowElapsed();
  EXPECT_EQ(Text(17, 7, 41), std::string(41, ' '));
  EXPECT_EQ(Text(16, 59, 12), std::string(12, ' '));
  // The same call now shows the time, which proves that the blank cells above came from the batch
  // setting and not from a stopped timer.
  driver::SetScreenRun(true);
  driver::ShowElapsed();
  EXPECT_EQ(Text(16, 59, 12), "Time : 01:05");
  EXPECT_EQ(host::CellAttribute(host::CellAt(16, 59)), ui::ColourScheme()[ui::kSlotEmphasis]);
}

void StderrLine(std::string_view line) noexcept {
  // The length is passed as the precision because a string_view need not end in a zero byte.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

// A rebuild that fails (a full disk) must not pass for a removal.
TEST_F(ObsoleteRemovalTest, FailedRebuildIsReported) {
  SKIP_WITHOUT_FIXTURES();
  CopyCollection();
  const Bytes before = ReadBytes(dir_.File("DOS.VRN"));
  // The block runs in a child process, so the failing file system and the line writer do not reach
  // the tests that follow. The directory on disk is shared, so the comparison afterwards sees what
  // the child left behind.
  EXPECT_EXIT(
      {
        env::SetMessageLineWriter(StderrLine);
        host::FaultFileSystem faulty(host::RealFs());
        host::ScopedFs scoped(faulty);
        faulty.FailFrom(host::FsCall::Write, 1, host::kIoDiskWriteError);
        driver::RemoveObsoleteSnippets();
      },
      ::testing::ExitedWithCode(1), "vorn-update: ERROR : VORN file. Disk is full");
  EXPECT_EQ(ReadBytes(dir_.File("DOS.VRN")), before);
}

}  // namespace
