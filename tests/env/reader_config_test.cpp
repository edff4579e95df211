/*
 * Checks the settings file in both directions: text read into a ReaderConfig, and a ReaderConfig
 * formatted and written back as nine lines. The fixture moves the process into a scratch directory
 * and places the program's own path in a bin directory below it, so both places where the file is
 * looked for are under the test's control. Expected values start from FileDefaults() or a plain
 * ReaderConfig, are changed by the case and are then compared field by field. The tests without
 * the fixture cover formatting and the clean-up of extensions and printer names, which need no
 * files.
 */
#include "env/reader_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/file_system.h"
#include "host/process.h"
#include "support/strings.h"
#include "tests/env/temp_dir.h"
#include "ui/colours.h"
#include "ui/sound.h"

namespace {

using env::ReaderConfig;
using env::SortOrder;
using ui::SchemeId;

// Uses EXPECT throughout, so one call reports each field that differs. A field added to
// ReaderConfig goes unchecked until it gets a line here.
void ExpectSameConfig(const ReaderConfig& actual, const ReaderConfig& expected,
                      const std::string& label) {
  SCOPED_TRACE(label);
  EXPECT_EQ(actual.config_path, expected.config_path);
  EXPECT_EQ(actual.scheme, expected.scheme);
  EXPECT_EQ(actual.sort_order, expected.sort_order);
  EXPECT_EQ(actual.additions, expected.additions);
  EXPECT_EQ(actual.statistics, expected.statistics);
  EXPECT_EQ(actual.many_lines, expected.many_lines);
  EXPECT_EQ(actual.text_extension, expected.text_extension);
  EXPECT_EQ(actual.printer, expected.printer);
  EXPECT_EQ(actual.configured_dir, expected.configured_dir);
  EXPECT_EQ(actual.extract_dir, expected.extract_dir);
}

class ReaderConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old directory must be saved before the move, or TearDown could not return to it.
    host::Fs().GetCurrentDir(&saved_dir_);
    ASSERT_EQ(host::Fs().SetCurrentDir(dir_.Path()), host::kDosOk);
    // Asked from the file layer after the move, so that expected directories carry that layer's
    // spelling and not the one dir_ uses.
    host::Fs().GetCurrentDir(&current_);
    // Only the path is set here. The bin directory doesn't exist until a test creates it, so in
    // the other tests a search there finds nothing.
    host::SetOwnPathForTest(dir_.Path("bin/VORNREAD"));
  }
  // Runs before dir_ is destroyed, so the process has left the scratch directory by the time it is
  // removed. The colour scheme is put back because reading a file changes it for the whole
  // process.
  void TearDown() override {
    host::SetOwnPathForTest("");
    host::Fs().SetCurrentDir(saved_dir_);
    ui::ColourScheme() = ui::SchemeRowOf(SchemeId::kLightGray);
  }

  // What reading a file that sets nothing gives.
  ReaderConfig FileDefaults() const {
    // Cyan stands for a file that names no valid colour. It replaces the scheme the struct had
    // before, unlike the case without any file, where the struct's own initial scheme stays.
    ReaderConfig c;
    c.config_path = dir_.Path("READER.INI");
    c.scheme = SchemeId::kCyan;
    c.configured_dir = current_;
    c.extract_dir = current_;
    return c;
  }

  env_test::TempDir dir_;
  std::string saved_dir_;
  std::string current_;
};

TEST_F(ReaderConfigFileTest, FilesAndTheSettingsTheyGive) {
  std::filesystem::create_directory(dir_.Path("coll"));
  // One of the cases captures this string by reference, so it must outlive the table.
  const std::string coll = dir_.Path("coll");
  struct Case {
    const char* label;
    std::string text;
    // Changes just the fields in which the result differs from FileDefaults().
    std::function<void(ReaderConfig*)> expect;
  };
  // Later lines override earlier ones only when their value is valid: GREEN followed by PURPLE
  // stays green, and Date followed by X or nothing stays Date. The 43/50 key can only switch on,
  // so a NO after true has no effect. Values are upper-cased before they are cut: .txt.longer
  // becomes .TXT.LONGER, and its first 8 characters are .TXT.LON.
  const Case kCases[] = {
      {"no lines", "", [](ReaderConfig*) {}},
      {"section and comment", "[Colors]\r\nCOLOR=BLUE ; my choice\r\n",
       [](ReaderConfig* c) { c->scheme = SchemeId::kBlue; }},
      {"value upper-cased, LF line ends", "; settings\ncolor=blue\n",
       [](ReaderConfig* c) { c->scheme = SchemeId::kBlue; }},
      {"braces cut out, last line wins", "COLOR=RED\r\n{old}COLOR=MAGENTA\r\n",
       [](ReaderConfig* c) { c->scheme = SchemeId::kMagenta; }},
      {"unknown colour ignored", "COLOR=GREEN\r\nCOLOR=PURPLE\r\n",
       [](ReaderConfig* c) { c->scheme = SchemeId::kGreen; }},
      {"blank before = matches no key", "COLOR =BLUE\r\nSORT =DATE\r\nTEXTEXT =TXT\r\n",
       [](ReaderConfig*) {}},
      {"sort by first letter", "SORT=Subject\r\n",
       [](ReaderConfig* c) { c->sort_order = SortOrder::kSubject; }},
      {"unknown sort changes nothing", "SORT=Date\r\nSORT=X\r\nSORT=\r\n",
       [](ReaderConfig* c) { c->sort_order = SortOrder::kDate; }},
      {"empty TEXTEXT keeps PAS", "TEXTEXT=\r\n", [](ReaderConfig*) {}},
      {"TEXTEXT cut to 8", "TEXTEXT=.txt.longer\r\n",
       [](ReaderConfig* c) { c->text_extension = ".TXT.LON"; }},
      {"43/50", "43/50=YES\r\n", [](ReaderConfig* c) { c->many_lines = true; }},
      {"43/50 true, then no", "43/50=true\r\n43/50=NO\r\n",
       [](ReaderConfig* c) { c->many_lines = true; }},
      {"flags and printer", "VORNADDS=false\r\nSHOWSTATS=Yes\r\nPRINTER=lpt2:x\r\nUSEPKUNZIP=YES\r\n",
       [](ReaderConfig* c) {
         // Additions start on and statistics off, so this case turns both round. The fourth line
         // of its text shows in none of the compared fields.
         c->additions = false;
         c->statistics = true;
         c->printer = "LPT2";
       }},
      {"VORNADDS yes keeps it on", "VORNADDS=YES\r\nSHOWSTATS=NO\r\n", [](ReaderConfig*) {}},
      {"missing VORNDIR gives the current directory",
       "VORNDIR=/no/such/dir\r\nEXTRACTDIR=/no/such/either/\r\n", [](ReaderConfig*) {}},
      {"existing VORNDIR as written, upper case", "VORNDIR=" + coll + "/\r\nEXTRACTDIR=" + coll + "\r\n",
       [&coll](ReaderConfig* c) {
         // Reading adds no slash: the first path keeps the one it was written with and the second
         // stays without. Formatting is the step that adds it.
         c->configured_dir = support::StrUpper(coll + "/");
         c->extract_dir = support::StrUpper(coll);
       }},
      {"byte 26 ends the text", "COLOR=RED\r\n\x1a" "COLOR=BLUE\r\n",
       [](ReaderConfig* c) { c->scheme = SchemeId::kRed; }},
      {"last line without line end", "SORT=FROM",
       [](ReaderConfig* c) { c->sort_order = SortOrder::kFrom; }},
  };
  // Write truncates the file and the config is new each time, so no setting carries over from one
  // case to the next.
  for (const Case& c : kCases) {
    dir_.Write("READER.INI", c.text);
    ReaderConfig config;
    config.config_path = dir_.Path("READER.INI");
    EXPECT_EQ(env::ReadReaderConfig(&config), env::ConfigReadResult::kRead) << c.label;
    ReaderConfig expected = FileDefaults();
    c.expect(&expected);
    ExpectSameConfig(config, expected, c.label);
  }
}

TEST_F(ReaderConfigFileTest, ReadAppliesTheChosenScheme) {
  dir_.Write("READER.INI", "COLOR=RED\r\n");
  ReaderConfig config;
  config.config_path = dir_.Path("READER.INI");
  ASSERT_EQ(env::ReadReaderConfig(&config), env::ConfigReadResult::kRead);
  // On a monochrome display the applied row differs from the chosen scheme. The table test above
  // still expects the chosen scheme in config.scheme, so the two must not be mixed up.
  const SchemeId shown = ui::IsMonochromeDisplay() ? SchemeId::kMonochrome : SchemeId::kRed;
  EXPECT_EQ(ui::ColourScheme(), ui::SchemeRowOf(shown));
}

TEST_F(ReaderConfigFileTest, FileInTheProgramsOwnDirectory) {
  std::filesystem::create_directory(dir_.Path("bin"));
  dir_.Write("bin/READER.INI", "SORT=DATE\r\n");
  ReaderConfig config;  // "READER.INI" in the current directory: absent
  ASSERT_EQ(env::ReadReaderConfig(&config), env::ConfigReadResult::kRead);
  // The path is changed to the file that was found, so a later WriteReaderConfig with the same
  // config goes to that file.
  EXPECT_EQ(config.config_path, dir_.Path("bin/READER.INI"));
  EXPECT_EQ(config.sort_order, SortOrder::kDate);
}

// With no file in either place the path ends up at the one in the program's own directory, and
// both directories become the current one. The scheme keeps its initial value, as the file
// defaults are not applied.
TEST_F(ReaderConfigFileTest, NoFileKeepsTheLoadValues) {
  ReaderConfig config;
  ASSERT_EQ(env::ReadReaderConfig(&config), env::ConfigReadResult::kNoFile);
  ReaderConfig expected;
  expected.config_path = dir_.Path("bin/READER.INI");
  expected.configured_dir = current_;
  expected.extract_dir = current_;
  ExpectSameConfig(config, expected, "no file");
}

TEST_F(ReaderConfigFileTest, UnopenableFileLeavesTheFileDefaults) {
  dir_.Write("READER.INI", "COLOR=RED\r\nSORT=DATE\r\n");
  host::FaultFileSystem faulty(host::RealFs());
  // Declared after the faulty layer, so it is destroyed first and the normal layer is back before
  // TearDown changes directory.
  host::ScopedFs scoped(faulty);
  faulty.FailNth(host::FsCall::Open, 1, host::kDosAccessDenied);
  ReaderConfig config;
  config.config_path = dir_.Path("READER.INI");
  // Planted so that the comparison shows the defaults being set although no line could be read:
  // kFrom must give way to the default order, and neither RED nor DATE from the file may appear.
  config.sort_order = SortOrder::kFrom;
  EXPECT_EQ(env::ReadReaderConfig(&config), env::ConfigReadResult::kUnreadable);
  ExpectSameConfig(config, FileDefaults(), "unopenable");
}

TEST(FormatReaderConfig, WritesNineLinesInOrder) {
  ReaderConfig config;
  config.sort_order = SortOrder::kSubject;
  config.text_extension = "TXT";
  config.extract_dir = "/home/ann/out";
  config.printer = "LPT2";
  config.configured_dir = "/srv/vorn/";
  config.additions = false;
  config.statistics = true;
  // The colour name comes from the attribute 31 and the 43/50 line from the last argument, not
  // from the fields of config, which are left at their initial values here. A directory gets a
  // slash only if it lacks one: /home/ann/out gains it, /srv/vorn/ doesn't get a second.
  EXPECT_EQ(env::FormatReaderConfig(config, 31, true),
            "COLOR=BLUE\r\n"
            "43/50=YES\r\n"
            "SORT=SUBJECT\r\n"
            "TEXTEXT=TXT\r\n"
            "EXTRACTDIR=/home/ann/out/\r\n"
            "PRINTER=LPT2\r\n"
            "VORNDIR=/srv/vorn/\r\n"
            "VORNADDS=NO\r\n"
            "SHOWSTATS=YES\r\n");
  // An empty directory stays empty. A slash added to it would turn "not set" into the root
  // directory.
  EXPECT_EQ(env::FormatReaderConfig(ReaderConfig{}, 120, false),
            "COLOR=LIGHTGRAY\r\n43/50=NO\r\nSORT=NUMBER\r\nTEXTEXT=PAS\r\nEXTRACTDIR=\r\n"
            "PRINTER=LPT1\r\nVORNDIR=\r\nVORNADDS=YES\r\nSHOWSTATS=NO\r\n");
}

TEST(FormatReaderConfig, ColourNamedBySlotZero) {
  const std::pair<SchemeId, const char*> kCases[] = {
      {SchemeId::kLightGray, "COLOR=LIGHTGRAY\r\n"}, {SchemeId::kBlue, "COLOR=BLUE\r\n"},
      {SchemeId::kCyan, "COLOR=CYAN\r\n"},           {SchemeId::kRed, "COLOR=RED\r\n"},
      {SchemeId::kMagenta, "COLOR=MAGENTA\r\n"},     {SchemeId::kGreen, "COLOR=GREEN\r\n"},
      {SchemeId::kMonochrome, "COLOR=\r\n"},
  };
  for (const auto& [id, line] : kCases) {
    // The first attribute of a scheme's row is the key for its name. The monochrome row matches no
    // name, which leaves the value empty.
    const std::string text = env::FormatReaderConfig(ReaderConfig{}, ui::SchemeRowOf(id)[0], false);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), line);
  }
}

TEST_F(ReaderConfigFileTest, WrittenFileReadsBackTheSameSettings) {
  // The comment and the extra key must be gone afterwards: writing replaces the whole file and
  // doesn't edit the old one.
  dir_.Write("READER.INI", "; old comment\r\nUSEPKUNZIP=YES\r\n");
  std::filesystem::create_directory(dir_.Path("coll"));
  ReaderConfig config;
  config.config_path = dir_.Path("READER.INI");
  config.scheme = SchemeId::kGreen;
  config.sort_order = SortOrder::kFrom;
  config.statistics = true;
  // A missing directory would read back as the current one, so the round trip also requires the
  // file layer to find coll under this upper-case spelling.
  config.configured_dir = support::StrUpper(dir_.Path("coll"));
  config.extract_dir = support::StrUpper(dir_.Path("coll")) + "/";
  config.text_extension = "BAS";
  config.printer = "LPT3";

  for (SchemeId shown : {SchemeId::kGreen, SchemeId::kMonochrome}) {
    // The colour written is that of the active row, not config.scheme. It has to be set in each
    // round because reading the file back applies a scheme as well.
    ui::ColourScheme() = ui::SchemeRowOf(shown);
    ASSERT_EQ(env::WriteReaderConfig(&config, false), env::ConfigWriteResult::kWritten);
    EXPECT_EQ(dir_.Read("READER.INI"),
              env::FormatReaderConfig(config, ui::SchemeRowOf(shown)[0], false));

    ReaderConfig back;
    back.config_path = config.config_path;
    ASSERT_EQ(env::ReadReaderConfig(&back), env::ConfigReadResult::kRead);
    ReaderConfig expected = config;
    // Formatting completes this path with a slash. The extract directory already ends in one and
    // comes back unchanged.
    expected.configured_dir += "/";
    // The monochrome row has no name: it reads back as no colour given.
    if (shown == SchemeId::kMonochrome) expected.scheme = SchemeId::kCyan;
    ExpectSameConfig(back, expected, std::string(ui::SchemeName(shown)));
  }
}

TEST_F(ReaderConfigFileTest, FailedCreateLeavesTheOldFile) {
  dir_.Write("READER.INI", "SORT=DATE\r\n");
  host::FaultFileSystem faulty(host::RealFs());
  host::ScopedFs scoped(faulty);
  // The fault hits the create call itself, so the old contents must not have been removed or moved
  // before it. The check reads through a standard stream, which the faulty layer doesn't affect.
  faulty.FailNth(host::FsCall::Create, 1, host::kDosAccessDenied);
  ReaderConfig config;
  config.config_path = dir_.Path("READER.INI");
  EXPECT_EQ(env::WriteReaderConfig(&config, false), env::ConfigWriteResult::kNotCreated);
  EXPECT_EQ(dir_.Read("READER.INI"), "SORT=DATE\r\n");
}

TEST(PathSaysReader, UpperCasedPathContainsRead) {
  // The whole path is searched, not only the program name: Thread contains READ once upper-cased,
  // so a directory is enough. In /rea/d the slash separates the letters and nothing matches.
  const std::pair<const char*, bool> kCases[] = {
      {"/usr/bin/reader", true},      {"/opt/Thread/vorn-update", true},
      {"/usr/bin/vorn-update", false}, {"/rea/d", false},
      {"", false},
  };
  for (const auto& [path, says] : kCases) EXPECT_EQ(env::PathSaysReader(path), says) << path;
}

TEST(NormaliseTextExtension, DotsAndStarsRemoved) {
  EXPECT_EQ(env::NormaliseTextExtension(".PAS"), "PAS");
  // The characters are removed wherever they stand, not just at the front: *.T*XT loses both stars
  // and the dot.
  EXPECT_EQ(env::NormaliseTextExtension("*.T*XT"), "TXT");
  EXPECT_EQ(env::NormaliseTextExtension("..."), "");
}

TEST(NormalisePrinter, NamedPortCountsOnlyWithSeveralPrinters) {
  struct Case {
    const char* name;
    int selected;
    int printers;
    const char* result;
    int select;
  };
  // LPT2 and LPT3 are accepted only if there are several printers and the number is within the
  // count; select then holds that number. LPT3 with 2 printers fails this, so the name comes from
  // the selected port 1 and select is 0, meaning no change of port. PRN and LPT4 fall back the
  // same way. The selected port isn't checked against the count: port 3 with 1 printer still gives
  // LPT3.
  const Case kCases[] = {
      {"LPT2", 1, 2, "LPT2", 2},  {"LPT3", 1, 3, "LPT3", 3}, {"LPT3", 1, 2, "LPT1", 0},
      {"LPT1", 2, 3, "LPT1", 0},  {"LPT2", 1, 1, "LPT1", 0}, {"LPT2", 3, 1, "LPT3", 0},
      {"PRN", 2, 3, "LPT2", 0},   {"LPT4", 1, 3, "LPT1", 0}, {"LPT", 1, 3, "LPT1", 0},
  };
  for (const Case& c : kCases) {
    const env::PrinterChoice choice = env::NormalisePrinter(c.name, c.selected, c.printers);
    EXPECT_EQ(choice.name, c.result) << c.name << " " << c.selected << " " << c.printers;
    EXPECT_EQ(choice.select_port, c.select) << c.name << " " << c.selected << " " << c.printers;
  }
}

}  // namespace

namespace {

TEST(NormaliseReaderConfig, SelectsTheNamedPrinterPort) {
  env::ReaderConfig config;
  config.text_extension = ".TXT";
  config.printer = "LPT2";
  env::NormaliseReaderConfig(&config, 2);
  EXPECT_EQ(config.text_extension, "TXT");
  EXPECT_EQ(config.printer, "LPT2");
  EXPECT_EQ(ui::PrinterPort(), 1);  // LPT2, counted from 0

  // Depends on the call above, which left port 1 selected. PRN names no port, so the name is
  // rebuilt from the selection: 1 + 1 gives LPT2.
  config.printer = "PRN";
  env::NormaliseReaderConfig(&config, 2);
  EXPECT_EQ(config.printer, "LPT2");  // keeps the selected port
  // The selection belongs to the whole process, so it is put back to the first printer for the
  // tests that follow.
  ui::PrinterPort() = 0;
  ui::SelectPrinter(1);
}

}  // namespace
