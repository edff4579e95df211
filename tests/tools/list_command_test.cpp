/*
 * Checks the list command directly, through a helper that catches both output streams, and through
 * VrnMain() with a full command line. The direct runs cover the JSON document, the plain table
 * with its sorting and name patterns, and archives that are shifted, cut short or missing. Across
 * these tests the exit code is 0 for success, 1 for an archive error or a filter that matches
 * nothing, and 2 for a command line that is refused. Tests built on the shared fixtures are
 * skipped without them, except that the command-line test still runs its first part.
 */
#include "tools/list_command.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>
#include <sstream>

#include "archive/current_archive.h"
#include "archive/status_text.h"
#include "tests/archive/archive_test_util.h"
#include "tools/vrn_main.h"

namespace {

struct ListRun {
  int exit_code = 0;
  std::string out;
  std::string err;
};

// The options are given by position: archive path, name patterns, sort key, and whether to print
// JSON.
ListRun List(tools::ListOptions options) {
  std::ostringstream out, err;
  ListRun run;
  run.exit_code = tools::RunListCommand(options, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::string Packet() { return archive_test::FixturesDir() + "/packet/SAMPLE.VRN"; }

class ListCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { archive::ResetCurrentArchive(); }
  archive_test::TempDir dir_;
};

TEST_F(ListCommandTest, JsonDescribesThePacket) {
  SKIP_WITHOUT_FIXTURES();
  const ListRun run = List({Packet(), {}, "number", true});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["status"], 0);
  EXPECT_EQ(doc["firstEntryOffset"], 0);
  EXPECT_EQ(doc["trailer"]["title"], "VORN FILES AFTER : 03/06/97");
  EXPECT_EQ(doc["trailer"]["entryCount"], 106);
  ASSERT_EQ(doc["entries"].size(), 106u);
  // Sorting by number keeps the packet's order and the index starts at 0, so 22 is 0023.PAS.
  const nlohmann::json& e = doc["entries"][22];
  EXPECT_EQ(e["storedName"], "0023.PAS");
  EXPECT_EQ(e["method"], "-vn1-");
  EXPECT_EQ(e["packedSize"], 494);
  EXPECT_EQ(e["unpackedSize"], 874);
  // The id is above the range of a signed 32-bit number, so it must appear in the JSON as a
  // positive value.
  EXPECT_EQ(e["snippetId"], 0xB889374Cu);
  EXPECT_EQ(e["dataCrc"], 0x61D6);
  EXPECT_EQ(e["archiveName"], "CRT.VRN");
  EXPECT_EQ(e["title"], "Quick screen writes #27");
  // The first entry starts at offset 0, so its header fills the 197 bytes before its body.
  EXPECT_EQ(doc["entries"][0]["dataOffset"], 197);
  for (const char* key : {"fileTime", "fileDate", "attribute", "contributor", "keywords"}) {
    EXPECT_TRUE(e.contains(key)) << key;
  }
}

TEST_F(ListCommandTest, JsonOfDamagedAndMissingArchives) {
  SKIP_WITHOUT_FIXTURES();
  const archive_test::Bytes packet = archive_test::ReadFile(Packet());
  // Puts 300 bytes of filler before the packet, so the first entry should be found at offset 300
  // with the entries and trailer intact.
  archive_test::Bytes leading(300 + packet.size(), 'x');
  std::copy(packet.begin(), packet.end(), leading.begin() + 300);
  archive_test::WriteFile(dir_.File("LEAD.VRN"), leading);
  archive_test::Bytes cut(packet.begin(), packet.begin() + 5000);
  archive_test::WriteFile(dir_.File("CUT.VRN"), cut);

  struct Case {
    std::string file;
    int status;
    // Held as JSON rather than a number, so that nullptr can stand for the null expected when no
    // entry was found.
    nlohmann::json first_entry;
    bool trailer;
    size_t entries;
  };
  // A trailer may be absent without an error: the collection file has none and still gives status
  // 0, while the cut packet lacks one and fails.
  const Case kCases[] = {
      {dir_.File("LEAD.VRN"), 0, 300, true, 106},
      {dir_.File("CUT.VRN"), archive::kStatusBadFormat, 0, false, 4},  // the 5th body runs past the cut
      {dir_.File("MISSING.VRN"), archive::kStatusFileNotOpen, nullptr, false, 0},
      {archive_test::FixturesDir() + "/collection/FILES.VRN", 0, 0, false, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const ListRun run = List({c.file, {}, "number", true});
    // The document must parse even when the archive fails; for the cut packet it still lists the
    // four whole entries.
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    EXPECT_EQ(doc["status"], c.status);
    EXPECT_EQ(doc["firstEntryOffset"], c.first_entry);
    EXPECT_EQ(doc["trailer"].is_null(), !c.trailer);
    EXPECT_EQ(doc["entries"].size(), c.entries);
    EXPECT_EQ(run.exit_code, c.status == 0 ? 0 : 1);
    EXPECT_EQ(run.err, c.status == 0 ? ""
                                     : "vrn: " + c.file + ": " + archive::StatusText(c.status) + " (" +
                                           std::to_string(c.status) + ")\n");
  }
}

TEST_F(ListCommandTest, PlainListingWithSortAndPatterns) {
  SKIP_WITHOUT_FIXTURES();
  const ListRun run = List({Packet(), {"000?.PAS"}, "subject", false});
  EXPECT_EQ(run.exit_code, 0);
  std::istringstream lines(run.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  // One heading row, nine matching entries and the trailer row.
  ASSERT_EQ(rows.size(), 1u + 9u + 1u);
  // Titles of 0001..0009 in order: "Another information toolkit #11" (0009) first.
  EXPECT_NE(rows[1].find("0009.PAS"), std::string::npos);
  // The id is padded to eight hex digits, here with a leading zero.
  EXPECT_NE(rows[1].find("0DEC2CF0"), std::string::npos);
  EXPECT_NE(rows[1].find("UNITINFO.VRN"), std::string::npos);
  EXPECT_NE(rows[1].find("Another information toolkit #11"), std::string::npos);
  EXPECT_EQ(rows.back(), "Trailer: \"VORN FILES AFTER : 03/06/97\", 106 entries");

  const ListRun first = List({Packet(), {"0001.PAS"}, "number", false});
  // Matches a full row, so a change to a column width or to the date format fails here.
  EXPECT_NE(first.out.find("   1  0001.PAS      -vn1-         827       1948  1996-11-28 08:51:14  3010B2CC  "
                           "FAQ.VRN       Fast asked viewer #6\n"),
            std::string::npos)
      << first.out;
}

TEST_F(ListCommandTest, NoEntryPassingTheFilterPrintsOnlyTheTrailer) {
  SKIP_WITHOUT_FIXTURES();
  const ListRun run = List({Packet(), {"*.TXT"}, "number", false});
  EXPECT_EQ(run.exit_code, 1);
  // The heading row is left out when nothing matches, and the trailer still gives the archive's
  // own count, not the number of matches.
  EXPECT_EQ(run.out, "Trailer: \"VORN FILES AFTER : 03/06/97\", 106 entries\n");
  EXPECT_EQ(run.err, "vrn: " + Packet() + ": No files in VORN file (19906)\n");
  const ListRun none = List({archive_test::FixturesDir() + "/collection/FILES.VRN", {}, "date", false});
  EXPECT_EQ(none.exit_code, 0);
  // Picks out the last line. Starting at size - 2 steps over the final newline: for "a\nb\n" the
  // search starts at 2, finds the newline at 1, and the text from 2 is "b\n".
  EXPECT_EQ(none.out.substr(none.out.rfind('\n', none.out.size() - 2) + 1), "no trailer\n");
}

TEST_F(ListCommandTest, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* in_stdout;
  };
  // An unknown sort key and a missing archive name both give 2. X.VRN need not exist, since an
  // archive that cannot be opened would give 1.
  const Case kCases[] = {
      {{"vrn", "list", "--help"}, 0, "--sort"},
      {{"vrn", "list", "--sort", "size", "X.VRN"}, 2, ""},
      {{"vrn", "list"}, 2, ""},
  };
  for (const Case& c : kCases) {
    std::vector<char*> argv;
    // The cast only fits the argv type; VrnMain() must not write through these pointers.
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int rc = tools::VrnMain(static_cast<int>(argv.size()), argv.data());
    const std::string out = testing::internal::GetCapturedStdout();
    // The text is dropped, but the capture has to be closed, because gtest allows one at a time
    // for each stream.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, c.exit_code) << c.args.back();
    EXPECT_NE(out.find(c.in_stdout), std::string::npos) << out;
  }
  // A plain test of the directory is used because a skip here would mark the whole test as skipped
  // after its first part had run.
  if (std::filesystem::is_directory(archive_test::FixturesDir())) {
    const std::string packet = Packet();
    std::vector<std::string> args = {"vrn", "list", "--json", "--sort", "date", packet, "0023.PAS"};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    testing::internal::CaptureStdout();
    EXPECT_EQ(tools::VrnMain(static_cast<int>(argv.size()), argv.data()), 0);
    // Parsing the whole of stdout also shows that nothing but the document was printed there.
    const nlohmann::json doc = nlohmann::json::parse(testing::internal::GetCapturedStdout());
    ASSERT_EQ(doc["entries"].size(), 1u);
    EXPECT_EQ(doc["entries"][0]["storedName"], "0023.PAS");
  }
}

}  // namespace
