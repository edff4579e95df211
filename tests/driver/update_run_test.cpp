#include "driver/run_screens.h"
#include "driver/update_run.h"

#include <gtest/gtest.h>

#include <string>

namespace driver {
namespace {

// The progress window's entry line: the counter in 4 columns, then archive
// and title in 58 columns, cut there (the elapsed time is written over its
// last columns, from column 59 of the screen).
TEST(EntryLine, CounterAndTextColumns) {
  const std::string long_title(50, 'T');
  struct Case {
    int counter;
    std::string archive;
    std::string title;
    std::string want;
  };
  const Case cases[] = {
      {7, "CRT.VRN", "Centred text", "7   " + std::string("CRT.VRN Centred text") + std::string(38, ' ')},
      {106, "DOS.VRN", "x", "106 DOS.VRN x" + std::string(49, ' ')},
      {1000, "A.VRN", "b", "1000A.VRN b" + std::string(51, ' ')},
      {3, "DATATYPE.VRN", long_title, "3   DATATYPE.VRN " + long_title.substr(0, 45)},
  };
  for (const Case& c : cases) {
    const std::string line = EntryLine(c.counter, c.archive, c.title);
    EXPECT_EQ(line, c.want) << "counter " << c.counter;
    EXPECT_EQ(line.size(), 62u) << "counter " << c.counter;
  }
}

TEST(BatchEntryLine, NumberArchiveStateTitle) {
  EXPECT_EQ(BatchEntryLine(7, "CRT.VRN", "Centred text", true), "   7 CRT.VRN      installed Centred text");
  EXPECT_EQ(BatchEntryLine(106, "DATATYPE.VRN", "x", false), " 106 DATATYPE.VRN present   x");
}

}  // namespace
}  // namespace driver
