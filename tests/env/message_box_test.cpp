/*
 * Checks the message box in its three outcomes: drawn on the screen until a key is read, written
 * as one line through a replaceable writer, or ending the process. A screen test first builds a
 * MessageScreen, which resets the shared Seen() record and scripts the key reader. The message
 * call then fills that record at its key read, and the assertions examine the copy afterwards.
 * Cases that end the program run in a child process, which the parent judges by exit code and
 * stderr.
 */
#include "env/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/current_archive.h"
#include "host/sound.h"
#include "tests/env/message_screen.h"
#include "ui/screen_writer.h"

namespace {

using env_test::Seen;

// The box stands on rows MiddleRow .. MiddleRow + 2, its text on the middle
// one, two columns in from the frame.
std::string TextRow() { return Seen().rows.at(ui::MiddleRow()); }
// Screen rows count from 1 and the vector from 0, so index MiddleRow() - 1 is screen row
// MiddleRow(), the top edge of the box.
std::string FrameRow() { return Seen().rows.at(ui::MiddleRow() - 1); }

TEST(ShowMessage, CentresTheBoxAndCutsLongTexts) {
  struct Case {
    size_t length;
    size_t shown;       // characters of the text on the screen
    int frame_column;   // first column of the box
  };
  // 70 characters: column 40 - 35 = 5. 76 and more: the 80-column box has
  // room only at column 1.
  const Case kCases[] = {{10, 10, 35}, {70, 70, 5}, {76, 76, 1}, {90, 76, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.length);
    env_test::MessageScreen screen;
    std::string text;
    for (size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
    // A non-zero status is planted so that the check for 0 below proves that showing the message
    // clears it.
    archive::Current().status = archive::kStatusCrcMismatch;
    env::ShowMessage(text, false);
    EXPECT_EQ(Seen().reads, 1);
    EXPECT_EQ(archive::Current().status, 0);
    EXPECT_GT(host::ToneRecordSize(), 0u);  // the error beep
    ASSERT_EQ(Seen().rows.size(), 25u);
    // The frame column counts from 1, the string from 0: with the frame in column 35, index 36 is
    // column 37, two columns in. The extra two characters are the blank and the right border. For
    // 90 characters substr stops at the row end: 80 - 2 = 78, which is 76 + 2.
    EXPECT_EQ(TextRow().substr(c.frame_column + 1, c.length + 2), text.substr(0, c.shown) + " \xB3")
        << TextRow();
    EXPECT_NE(FrameRow()[c.frame_column - 1], ' ');
    // A box in column 1 has no cell to its left, and the index would fall below 0.
    if (c.frame_column > 1) {
      EXPECT_EQ(FrameRow()[c.frame_column - 2], ' ');
    }
  }
}

// The lines live in a static because KeepLine carries no state of its own. They outlast a test, so
// a test must clear them before it collects.
std::vector<std::string>& WrittenLines() {
  static std::vector<std::string> lines;
  return lines;
}
void KeepLine(std::string_view line) noexcept { WrittenLines().emplace_back(line); }

TEST(ShowMessage, BatchFormWritesOneLineAndDoesNotWait) {
  env_test::MessageScreen screen;
  WrittenLines().clear();
  env::SetMessageLineWriter(KeepLine);
  archive::Current().status = archive::kStatusCrcMismatch;
  env::ShowMessage("Update complete", false);
  env::ShowMessage(std::string(80, 'q'), false);
  // The writer stays set beyond the test, and later tests in this process need the box on the
  // screen.
  env::SetMessageLineWriter(nullptr);
  EXPECT_EQ(Seen().reads, 0);
  EXPECT_EQ(archive::Current().status, 0);
  EXPECT_EQ(WrittenLines(),
            (std::vector<std::string>{"vorn-update: Update complete", "vorn-update: " + std::string(76, 'q')}));
}

TEST(ReportStatus, MessagesOfTheStatusCodes) {
  struct Case {
    archive::StatusCode code;
    const char* message;
  };
  const Case kCases[] = {
      {8, "ERROR : out of memory"},
      {19964, "ERROR : BAD VORN file format"},
      {9965, "ERROR : BAD VORN file format"},
      {2, "ERROR : VORN file. File not found"},
      {19962, "ERROR : VORN file. Bad CRC, file is probably corrupted"},
      {19906, "ERROR : VORN file. No files in VORN file"},
      {100, "ERROR : VORN file. Attempt to read beyond end of file"},
      {9967, "ERROR : VORN file. Unknown error code 9967"},
  };
  // The child has its own memory, so the parent can't read its Seen(). The screen is therefore
  // built inside the statement with printing on, and the pattern looks for the message in the
  // printed row 13.
  for (const Case& c : kCases) {
    EXPECT_EQ(env::StatusMessage(c.code), c.message) << c.code;
    // Shown on the screen, then the program ends with exit code 1.
    EXPECT_EXIT(
        {
          env_test::MessageScreen screen(true);
          env::ReportStatus(c.code);
        },
        ::testing::ExitedWithCode(env::kFatalMessageExitCode), std::string("row13\\|.*") + c.message)
        << c.code;
  }
}

TEST(ReportStatus, SuccessShowsNothing) {
  env_test::MessageScreen screen;
  for (archive::StatusCode code : {0, 10000, 20000}) env::ReportStatus(code);
  EXPECT_EQ(Seen().reads, 0);
  EXPECT_EQ(host::ToneRecordSize(), 0u);
}

TEST(ShowMessage, FatalBatchMessageEndsTheProgram) {
  EXPECT_EXIT(
      {
        env::SetMessageLineWriter([](std::string_view line) noexcept {
          // A string_view need not end in a zero byte, so the length goes in as the precision.
          std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        });
        env::ShowMessage("ERROR : Nothing to install", true);
      },
      ::testing::ExitedWithCode(1), "vorn-update: ERROR : Nothing to install");
}

}  // namespace
