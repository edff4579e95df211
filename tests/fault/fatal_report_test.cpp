/*
 * Drives the fatal-error report from record to outcome against a fake screen, clock and key
 * reader. The key reader copies the screen while the window is open, and the tests compare that
 * copy with the expected text, positions and colours. Cases in which the report ends the process
 * run in a child process. The report's settings, its pending code and the exit chain are global,
 * so the fixtures reset them around each test. The log tests also move into a scratch directory,
 * because the log file is looked for there.
 */
#include "fault/fatal_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fault/exit_chain.h"
#include "fault/runtime_trap.h"
#include "host/file_system.h"
#include "host/process.h"
#include "host/screen.h"
#include "host/sound.h"
#include "report_fixture.h"

namespace {

using fault::FatalErrorRecord;
using fault::ReportOutcome;
using fault_test::ReportScreen;
using fault_test::Script;
using fault_test::ShownAt;

class FatalReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fault::ResetFatalReportForTest();
    fault::ResetTrapForTest();
    fault::ClearExitChainForTest();
  }
  void TearDown() override {
    fault::ResetFatalReportForTest();
    fault::ClearExitChainForTest();
  }
};

TEST_F(FatalReportTest, CloseFailureWindowWithActionAndRetry) {
  ReportScreen screen("r");
  // The fields are source, action, whether Retry is offered, and the error code.
  const FatalErrorRecord record{"Closefile - DATA.TMP", "Print Screen And Notify MORVEX", true, 5};
  ASSERT_EQ(fault::ReportFatalError(record), ReportOutcome::Retry);
  ASSERT_EQ(Script().reads, 1);

  // Longest text 30: width 55 from column 12, 11 rows from row 10.
  EXPECT_NE(ShownAt(10, 12, 55).find(" Unrecoverable Error "), std::string::npos);
  // Text starts two columns inside the window, at 14. The label part is 21 characters long, so
  // values start at column 14 + 21 = 35. The width follows from the longest value: 30 + 25 = 55,
  // centred at (80 - 55) / 2 = 12.
  EXPECT_EQ(ShownAt(12, 14, 41), "Error Source      :  Closefile - DATA.TMP");
  EXPECT_EQ(ShownAt(13, 14, 30), "Error Code        :  5 - $0005");
  EXPECT_EQ(ShownAt(14, 14, 40), "Error Description :  File access denied ");
  EXPECT_EQ(ShownAt(16, 14, 51), "Action To Take    :  Print Screen And Notify MORVEX");
  EXPECT_EQ(ShownAt(18, 30, 5), "Retry");
  EXPECT_EQ(ShownAt(18, 40, 5), "Abort");
  // Rows and columns count from 1 but the copies from 0: index 11 is row 12, index 13 is column 14
  // where the label starts, and index 34 is column 35 where the value starts.
  const std::string& attrs12 = Script().attributes[11];
  EXPECT_EQ(static_cast<uint8_t>(attrs12[13]), 0xB6);  // label
  EXPECT_EQ(static_cast<uint8_t>(attrs12[34]), 0xB8);  // value
  // Both attributes above have their top bit set. In text mode that bit gives a bright background
  // only while blinking is off, so the report has to switch blinking off before it waits for the
  // key.
  EXPECT_FALSE(Script().blink_at_read);

  // The alarm: three error beeps of 150 Hz then 400 Hz.
  std::vector<uint16_t> tones;
  for (size_t i = 0; i < host::ToneRecordSize(); ++i) {
    // Only entries with the sound on count; the list then holds the tones in the order they were
    // started.
    if (host::ToneRecord()[i].on) tones.push_back(host::ToneRecord()[i].frequency_hz);
  }
  EXPECT_EQ(tones, (std::vector<uint16_t>{150, 400, 150, 400, 150, 400}));

  // The window is gone and the screen as it was.
  EXPECT_EQ(ui::WindowCount(), 0);
  // Blinking was off during the read, so this shows that the report put the mode back.
  EXPECT_TRUE(host::Blinking());
  // This cell held the first letter of the source text while the window was open.
  EXPECT_EQ(host::CellCharacter(host::CellAt(12, 35)), ' ');
  EXPECT_EQ(fault::PendingErrorCode(), 0);
}

// The marker bytes take up no cell: "Retry" still fills columns 30 to 34. Index 29 is therefore
// the R in the alternate attribute and index 30 the plain e; "Abort" works the same way from index
// 39.
TEST_F(FatalReportTest, OnlyTheHotLetterOfACaptionTakesTheAlternateAttribute) {
  ReportScreen screen("r");
  ASSERT_EQ(fault::ReportFatalError({"S", "", true, 201}), ReportOutcome::Retry);
  const std::string& row18 = Script().attributes[17];
  // "Retry" at column 30 and "Abort" at column 40, each caption stored with
  // byte 1 on both sides of its hot letter.
  EXPECT_EQ(static_cast<uint8_t>(row18[29]), 0x7F);
  EXPECT_EQ(static_cast<uint8_t>(row18[30]), 0x7E);
  EXPECT_EQ(static_cast<uint8_t>(row18[39]), 0x7F);
  EXPECT_EQ(static_cast<uint8_t>(row18[40]), 0x7E);
}

// The empty action drops two rows, giving 9 instead of 11. The width is 27 + 25 = 52, the left
// column (80 - 52) / 2 = 14, and the values start at 14 + 2 + 21 = 37. The code is shown in
// decimal and as four hex digits: 10465 is $28E1.
TEST_F(FatalReportTest, TitleCodeTextAndHeightFollowTheCode) {
  ReportScreen screen("r");
  ASSERT_EQ(fault::ReportFatalError({"S", "", true, 10465}), ReportOutcome::Retry);
  // Longest text 27: width 52 from column 14, 9 rows: row 18 is the bottom
  // border, with the buttons on it.
  EXPECT_NE(ShownAt(10, 14, 52).find(" Filer Problem "), std::string::npos);
  EXPECT_EQ(ShownAt(13, 37, 13), "10465 - $28E1");
  EXPECT_EQ(ShownAt(14, 37, 27), ".SAV File already Exists !!");
  EXPECT_EQ(ShownAt(16, 16, 20).find("Action"), std::string::npos);
  EXPECT_EQ(ShownAt(18, 30, 5), "Retry");
}

// A record with code 0 takes the pending code, here 163, which then chooses the title and the
// description. Showing it uses it up, so the pending code is 0 afterwards and cannot turn up in a
// later report.
TEST_F(FatalReportTest, PendingCodeStandsInForAMissingCode) {
  ReportScreen screen("r");
  fault::SetPendingErrorCode(163);
  ASSERT_EQ(fault::ReportFatalError({"S", "", true, 0}), ReportOutcome::Retry);
  EXPECT_NE(Script().rows[9].find(" Network Problem "), std::string::npos);
  EXPECT_NE(Script().rows[13].find("Sharing Confilct"), std::string::npos);
  EXPECT_EQ(fault::PendingErrorCode(), 0);
}

TEST_F(FatalReportTest, WideTextsAreClampedToTheScreen) {
  ReportScreen screen("r");
  // 79 + 25 would give a width of 104, which is cut to 80. The value then starts at 1 + 2 + 21 =
  // 24 and has room for 79 - 24 + 1 = 56 characters.
  const std::string source(79, 'x');
  ASSERT_EQ(fault::ReportFatalError({source, "", true, 2}), ReportOutcome::Retry);
  // Width 80 from column 1; the value runs from column 24 to 79, and the
  // frame keeps column 80.
  EXPECT_EQ(ShownAt(12, 24, 56), std::string(56, 'x'));
  EXPECT_NE(ShownAt(12, 80, 1), "x");
  EXPECT_NE(ShownAt(12, 1, 1), " ");
}

// With code 0 in the record and none pending, the report returns before it sounds the alarm or
// waits for a key.
TEST_F(FatalReportTest, NothingShownWhenNoCodeCanBeFound) {
  ReportScreen screen("r");
  EXPECT_EQ(fault::ReportFatalError({"S", "A", true, 0}), ReportOutcome::NothingShown);
  EXPECT_EQ(Script().reads, 0);
  EXPECT_EQ(host::ToneRecordSize(), 0u);
}

TEST_F(FatalReportTest, OnlyAEndsWhenRetryIsOffered) {
  // Enter, Escape and an unrelated key count as Retry too. Each round builds a new ReportScreen,
  // which resets the script to its single key. A failure prints the key as a number, since some of
  // these characters are not printable.
  for (char key : {'r', 'R', '\r', '\x1b', 'x'}) {
    ReportScreen screen(std::string(1, key));
    EXPECT_EQ(fault::ReportFatalError({"S", "", true, 201}), ReportOutcome::Retry) << int{key};
  }
}

// The exit code is the whole check, as the empty pattern matches any output. If the report
// returned instead, the child would not exit and the test would fail.
TEST(FatalReportDeathTest, AbortKeyEndsWithExitCodeOne) {
  for (const char* keys : {"a", "A"}) {
    EXPECT_EXIT(
        {
          ReportScreen screen(keys);
          fault::ReportFatalError({"S", "", true, 201});
        },
        ::testing::ExitedWithCode(fault::kFatalReportExitCode), "")
        << keys;
  }
}

// The key is "r", which would mean Retry if it were offered; here it ends the process like any
// other key. The second argument of ReportScreen makes the key reader print rows 10 to 20 to
// stderr, where the pattern finds the window's text.
TEST(FatalReportDeathTest, WithoutRetryAnyKeyEndsWithExitCodeOne) {
  EXPECT_EXIT(
      {
        ReportScreen screen("r", true);
        fault::ReportFatalError({"S", "", false, 2});
      },
      ::testing::ExitedWithCode(fault::kFatalReportExitCode),
      "Error Description :  File not found .*Any Key Continues");
}

// Both 90-character texts are cut to 79. Setting a context also clears the code, so a code from an
// earlier error cannot stick to the new source. The reset afterwards brings back the default
// action text.
TEST(ErrorContext, SourceAndActionAreCutTo79AndCodeCleared) {
  const std::string long_text(90, 'q');
  fault::SetErrorContext(long_text, long_text, true);
  EXPECT_EQ(fault::ErrorContext().source, std::string(79, 'q'));
  EXPECT_EQ(fault::ErrorContext().action, std::string(79, 'q'));
  EXPECT_TRUE(fault::ErrorContext().retry_offered);
  EXPECT_EQ(fault::ErrorContext().code, 0);
  fault::ResetFatalReportForTest();
  EXPECT_EQ(fault::StandardActionText(), "Print Screen And Call Supervisor");
}

// Runs the report with a scratch directory as the current directory, because LAST.ERR is written
// there. The test's name is part of the directory's name, which keeps the tests of this fixture
// apart.
class ErrorLogTest : public FatalReportTest {
 protected:
  void SetUp() override {
    FatalReportTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("fault-log-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ASSERT_EQ(host::Fs().GetCurrentDir(&saved_dir_), host::kDosOk);
    ASSERT_EQ(host::Fs().SetCurrentDir(dir_.string()), host::kDosOk);
    // A fixed program path makes the log's "Prog" line predictable.
    host::SetOwnPathForTest("/opt/vorn/VORN9705");
  }
  void TearDown() override {
    // Leave the scratch directory before it is deleted, so that the process does not stay in a
    // directory that is gone.
    host::Fs().SetCurrentDir(saved_dir_);
    host::SetOwnPathForTest("");
    std::filesystem::remove_all(dir_);
    FatalReportTest::TearDown();
  }
  std::string LogText() const {
    std::ifstream in(dir_ / "LAST.ERR", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir_;
  std::string saved_dir_;
};

// The report itself still runs and gets its key; only the log file is absent.
TEST_F(ErrorLogTest, OffAsShippedWritesNothing) {
  ReportScreen screen("r");
  ASSERT_FALSE(fault::LogFatalErrors());
  fault::ReportFatalError({"S", "", true, 2});
  EXPECT_FALSE(std::filesystem::exists(dir_ / "LAST.ERR"));
}

TEST_F(ErrorLogTest, EachShownReportAppendsOneRecord) {
  // Two keys, one for each report.
  ReportScreen screen("rr");
  host::LocalDateTime now;
  now.year = 2026;
  now.month = 12;
  now.day = 20;
  now.hour = 15;
  now.minute = 7;
  now.day_of_week = 0;
  // The time has to be set after ReportScreen is built, since the clock belongs to it. It stands
  // still between the reports, so both records carry the same minute.
  screen.clock().SetNow(now);
  fault::SetLogFatalErrorsForTest(true);
  fault::ReportFatalError({"Closefile - DATA.TMP", "", true, 2});
  fault::ReportFatalError({"0000:1234", "", true, 10465});
  // The file is read in binary mode, so the CR LF line ends are compared too. Hour 15 becomes
  // "3:07 pm" and day_of_week 0 "Sunday". A source that looks like an address stays in the
  // "Source" line and does not fill "Addr". The second record follows the first rather than
  // replacing it.
  EXPECT_EQ(LogText(),
            "Date   : Sunday  December 20, 2026 3:07 pm\r\n"
            "Prog   : /opt/vorn/VORN9705\r\n"
            "Source : Closefile - DATA.TMP\r\n"
            "Error  : 2 ,$0002\r\n"
            "Addr   : 0000:0000\r\n"
            "\r\n"
            "Date   : Sunday  December 20, 2026 3:07 pm\r\n"
            "Prog   : /opt/vorn/VORN9705\r\n"
            "Source : 0000:1234\r\n"
            "Error  : 10465 ,$28E1\r\n"
            "Addr   : 0000:0000\r\n"
            "\r\n");
}

}  // namespace
