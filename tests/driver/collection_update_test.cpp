// The whole update of the sample collection with the sample packet, done as
// the update run does it: the removal first, then every packet entry in
// order. The expected result lists every archive the directory must hold
// afterwards, entry by entry.
#include <nlohmann/json.hpp>

#include "driver/obsolete_removal.h"
#include "driver/snippet_install.h"
#include "driver_test_util.h"
#include "sha256.h"
#include "support/strings.h"

namespace {

using driver_test::DirectoryImage;
using driver_test::DriverTest;
using driver_test::RawArchive;
using driver_test::ReadRawArchive;
using driver_test::Sha256Hex;
using Json = nlohmann::json;

// The archive checks below compare hashes, so the hash helper is proved first. The 1000 bytes fill
// 15 blocks of 64 and leave 40 over, which covers both the chaining of blocks and the padding of a
// partial one.
TEST(Sha256Hex, KnownDigests) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex(std::string(1000, 'a')),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

class CollectionUpdateTest : public DriverTest {
 protected:
  // Returns how many entries were installed.
  int UpdateRun() {
    driver::RemoveObsoleteSnippets();
    int installed = 0;
    for (const archive::EntryNode* n = Packet().head; n != nullptr; n = n->next) {
      // ApplyEntry returns false when the snippet is already there, so the count covers real
      // installs only. The second run in the test below relies on this to come out as 0.
      if (ApplyEntry(*n)) ++installed;
    }
    // ApplyEntry leaves the current node pointing at the last entry it tried. It is cleared here
    // so that the run state does not keep a pointer into the packet's list.
    driver::CurrentNode() = nullptr;
    return installed;
  }

  // `want` describes one archive. With `exists` false the file must be gone and nothing else is
  // looked at; otherwise title, count and entries are compared in order. A failed ASSERT leaves
  // only this method, so the caller still goes on to the next archive.
  void ExpectArchive(const std::string& name, const Json& want) {
    SCOPED_TRACE(name);
    const std::string path = dir_.File(name);
    if (!want.at("exists").get<bool>()) {
      EXPECT_FALSE(driver_test::fs::exists(path));
      return;
    }
    ASSERT_TRUE(driver_test::fs::exists(path));
    // An archive marked unchanged is checked by the hash of the whole file and then falls through
    // to the checks of its entries as well.
    if (want.value("unchanged", false)) {
      EXPECT_EQ(Sha256Hex(driver_test::ReadBytes(path)), want.at("sha256").get<std::string>());
    }
    const RawArchive a = ReadRawArchive(path);
    ASSERT_TRUE(a.hasTrailer);
    EXPECT_EQ(a.title, want.at("title").get<std::string>());
    EXPECT_EQ(a.entryCount, want.at("entryCount").get<int>());
    const Json& entries = want.at("entries");
    // The loop indexes both lists with one counter, so a difference in length has to end the check
    // here.
    ASSERT_EQ(a.entries.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      const Json& e = entries[i];
      const driver_test::RawEntry& got = a.entries[i];
      SCOPED_TRACE(e.at("storedName").get<std::string>());
      EXPECT_EQ(support::HexText(got.snippetId, 8), e.at("snippetId").get<std::string>());
      EXPECT_EQ(got.storedName, e.at("storedName").get<std::string>());
      // An entry kept from the collection must be carried over byte for byte, so one hash over
      // header and body settles it. An entry from the packet is checked part by part below.
      if (e.at("source") == "collection") {
        EXPECT_EQ(Sha256Hex(got.raw), e.at("rawSha256").get<std::string>());
        continue;
      }
      EXPECT_EQ(got.method, e.at("method").get<std::string>());
      EXPECT_EQ(got.packedSize, e.at("packedSize").get<uint32_t>());
      EXPECT_EQ(got.unpackedSize, e.at("unpackedSize").get<uint32_t>());
      EXPECT_EQ(got.dataCrc, e.at("dataCrc").get<uint16_t>());
      EXPECT_EQ(got.title, e.at("title").get<std::string>());
      // These header bytes include the title, so the comparison above adds no coverage but names
      // the difference in plain text.
      EXPECT_EQ(Sha256Hex(got.fields), e.at("fieldBytesSha256").get<std::string>());
      EXPECT_EQ(Sha256Hex(got.body), e.at("bodySha256").get<std::string>());
    }
  }
};

TEST_F(CollectionUpdateTest, SamplePacketGivesTheExpectedCollection) {
  SKIP_WITHOUT_FIXTURES();
  CopyCollection();
  std::ifstream in(driver_test::FixturesDir() + "/collection-expected.json");
  const Json expected = Json::parse(in);
  const Json& archives = expected.at("archives");

  const int installed = UpdateRun();
  int expected_installs = 0;
  for (const auto& [name, want] : archives.items()) {
    ExpectArchive(name, want);
    // An archive that must be gone need not list entries, and then adds nothing to the expected
    // installs.
    if (!want.contains("entries")) continue;
    for (const Json& e : want.at("entries")) expected_installs += e.at("source") == "packet" ? 1 : 0;
  }
  EXPECT_EQ(installed, expected_installs);

  // Every archive file the directory holds is one of the listed ones.
  const auto after = DirectoryImage(dir_.Path());
  for (const auto& [file, bytes] : after) {
    EXPECT_TRUE(archives.contains(file) && archives.at(file).at("exists").get<bool>()) << file;
  }

  // A second run installs and removes nothing and changes no byte.
  EXPECT_EQ(UpdateRun(), 0);
  EXPECT_EQ(DirectoryImage(dir_.Path()), after);
}

}  // namespace
