/*
 * These tests cover the doubly linked list that ReadDirectory fills from an archive, one node per
 * entry, together with the name patterns that decide which entries get in. The list's sort order
 * and name filter have to be set before the read, because nodes are chosen and placed while the
 * archive is walked. A read reports its outcome through Current().status and leaves the archive
 * open; ClearList then empties the list and closes the archive but keeps the filter. Names()
 * checks the links in both directions whenever a test compares the order.
 */
#include "archive/entry_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "archive/current_archive.h"
#include "host/heap.h"
#include "tests/archive/archive_test_util.h"

namespace {

using archive::Current;
using archive_test::ArchiveBytes;
using archive_test::DosDate;
using archive_test::DosTime;
using archive_test::EntrySpec;

// The stored names in list order, after checking the list's links.
std::vector<std::string> Names(const archive::EntryList& list) {
  std::vector<std::string> names;
  // Trails one node behind n, so each back link can be compared with the node just visited. After
  // the loop it is the last node, or null for an empty list, and must equal the tail in both
  // cases.
  const archive::EntryNode* prev = nullptr;
  for (const archive::EntryNode* n = list.head; n != nullptr; n = n->next) {
    EXPECT_EQ(n->prev, prev);
    names.push_back(n->header.storedName);
    prev = n;
  }
  EXPECT_EQ(list.tail, prev);
  EXPECT_EQ(list.count, names.size());
  return names;
}

class EntryListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    archive::ResetCurrentArchive();
    list_ = archive::CreateList();
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    // The list is released before the shared archive state is reset for the next test.
    archive::DisposeList(list_);
    archive::ResetCurrentArchive();
  }

  // Writes to the same path each time, so a later call in one test replaces the earlier archive.
  std::string Write(const std::vector<EntrySpec>& entries) {
    const std::string path = dir_.File("L.VRN");
    archive_test::WriteFile(path, ArchiveBytes(entries));
    return path;
  }

  // Owned by the fixture: made in SetUp and released in TearDown. Tests may clear it but must not
  // dispose of it.
  archive::EntryList* list_ = nullptr;
  archive_test::TempDir dir_;
};

TEST_F(EntryListTest, PacketReadsInFileOrderWithBodyOffsets) {
  SKIP_WITHOUT_FIXTURES();
  archive::ReadDirectory(archive_test::FixturesDir() + "/packet/SAMPLE.VRN", list_, host::OpenMode::Read);
  ASSERT_EQ(Current().status, 0);
  const std::vector<std::string> names = Names(*list_);
  ASSERT_EQ(names.size(), 106u);
  uint32_t entry_offset = 0;
  int number = 1;
  for (const archive::EntryNode* n = list_->head; n != nullptr; n = n->next, ++number) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "%04d.PAS", number);
    EXPECT_EQ(n->header.storedName, expected);
    // 197 is the length of a header with an eight-character stored name, which every entry in this
    // packet has. The next entry begins where this body ends, so entry_offset finishes on the end
    // byte.
    EXPECT_EQ(n->dataOffset, entry_offset + 197);
    entry_offset = n->dataOffset + n->header.packedSize;
  }
  EXPECT_EQ(list_->head->next->header.snippetId, 0xD695117Bu);
  // The archive stays open with the cursor on its end byte.
  EXPECT_NE(Current().file, host::kNoHandle);
  EXPECT_EQ(Current().cursor, entry_offset);
  // Clearing also closes the archive, so bodies can no longer be read through it afterwards.
  archive::ClearList(list_);
  EXPECT_EQ(Current().file, host::kNoHandle);
  EXPECT_EQ(list_->head, nullptr);
  EXPECT_EQ(list_->count, 0);
}

TEST_F(EntryListTest, SortOrdersPlaceLaterReadEqualKeysFirst) {
  // A and C share a title and a day; C comes later on that day, so a sort
  // that looked at the time of day would put A first.
  const std::string path = Write({
      {"A.PAS", "Beta", "Zed", DosDate(1997, 2, 1), DosTime(9, 0, 0)},
      {"B.PAS", "Alpha", "Amy", DosDate(1997, 1, 1), DosTime(12, 0, 0)},
      {"C.PAS", "Beta", "Amy", DosDate(1997, 2, 1), DosTime(10, 0, 0)},
      {"D.PAS", "Alph", "Am", DosDate(1997, 3, 1), DosTime(1, 0, 0)},
  });
  struct Case {
    uint8_t order;
    std::vector<std::string> names;
  };
  // A node with an equal key goes in front of those already there, so C comes before A by subject
  // and by date, and before B by contributor. A key that is the start of another sorts first: "Am"
  // before "Amy", "Alph" before "Alpha". Sorting by number simply keeps the file order.
  const Case kCases[] = {
      {archive::kSortByNumber, {"A.PAS", "B.PAS", "C.PAS", "D.PAS"}},
      {archive::kSortByContributor, {"D.PAS", "C.PAS", "B.PAS", "A.PAS"}},
      {archive::kSortBySubject, {"D.PAS", "B.PAS", "C.PAS", "A.PAS"}},
      {archive::kSortByDate, {"B.PAS", "C.PAS", "A.PAS", "D.PAS"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.order));
    // Has to be set before the read, since it governs where each new node is placed; ReadDirectory
    // is the only call here that orders anything.
    list_->sortOrder = c.order;
    archive::ReadDirectory(path, list_);
    EXPECT_EQ(Current().status, 0);
    EXPECT_EQ(Names(*list_), c.names);
    archive::ClearList(list_);
  }
}

TEST_F(EntryListTest, DisplayListRecordsItsSettings) {
  archive::DisplaySettings display;
  display.width = 60;
  archive::EntryList* shown = archive::CreateDisplayList(std::string(300, 'T'), archive::kSortBySubject, display);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->sortOrder, archive::kSortBySubject);
  // The title of 300 characters is cut to 255.
  EXPECT_EQ(shown->title.size(), 255u);
  EXPECT_EQ(shown->display.width, 60);
  EXPECT_EQ(shown->count, 0);
  // This list belongs to the test and not to the fixture, so it must be disposed of here.
  archive::DisposeList(shown);
}

TEST_F(EntryListTest, PatternsMatchStoredNames) {
  struct Case {
    const char* pattern;
    bool wildcards;
    const char* name;
    bool matches;
  };
  const Case kCases[] = {
      {"*.*", true, "0023.PAS", true},
      {"*.*", true, "A", true},
      {"*.*", true, "", true},
      {"*.*", true, "LONGNAME9.PAS", false},  // longer than the DOS shape
      {"0023.PAS", true, "0023.PAS", true},
      {"0023.PAS", true, "0023.pas", true},
      {"0023.pas", true, "0023.PAS", true},
      {"0023.PAS", true, "0023.PA", false},
      {"0023.PAS", true, "00231.PAS", false},
      {"00??.PAS", true, "0099.PAS", true},
      {"00??.PAS", true, "0100.PAS", false},
      {"00??.PAS", true, "00.PAS", true},  // padding meets "?"
      {"AB??", true, "AB", true},
      {"AB??", true, "ABC.TXT", true},   // no extension given: any
      {"AB??", true, "ABCDE", false},
      {"0023.", true, "0023", true},     // a lone dot: no extension
      {"0023.", true, "0023.PAS", false},
      {"00*", true, "0023.X", true},
      {"*.P*", true, "0023.PAS", true},
      {"*.P*", true, "0023.TXT", false},
      {"*.*", false, "0023.PAS", false},  // "*" is a plain character
      {"*.*", false, "*.*", true},
      {"0023", false, "0023.PAS", false},
      {"/tmp/x/0023.PAS", true, "0023.PAS", false},
      {"/tmp/x/0023.PAS", true, "/tmp/x/0023.pas", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    archive::NameSpecList patterns;
    ASSERT_TRUE(archive::AddNameSpec(&patterns, c.pattern, c.wildcards));
    EXPECT_EQ(archive::MatchesNameSpecList(c.name, patterns), c.matches);
    archive::FreeNameSpecList(&patterns);
    // Freeing also resets the head, so the same list can take new patterns.
    EXPECT_EQ(patterns.head, nullptr);
  }
  // A filter without patterns lets every name through, which is why an unfiltered list needs no
  // "*.*".
  const archive::NameSpecList empty;
  EXPECT_TRUE(archive::MatchesNameSpecList("", empty));
  EXPECT_TRUE(archive::MatchesNameSpecList("ANY.THING", empty));
}

TEST_F(EntryListTest, WildcardPatternShapes) {
  archive::NameSpecList patterns;
  // A "*" fills the rest of its field with "?": "ab*" becomes "AB" and six question marks.
  // Directory, name and extension are turned to upper case.
  ASSERT_TRUE(archive::AddNameSpec(&patterns, "*.*", true));
  ASSERT_TRUE(archive::AddNameSpec(&patterns, "dir/ab*.p", true));
  // Without wildcards the parts are still cut to the DOS shape, ten characters to eight and six to
  // three.
  ASSERT_TRUE(archive::AddNameSpec(&patterns, "ABCDEFGHIJ.PASCAL", false));
  const archive::NameSpec* s = patterns.head;
  EXPECT_EQ(s->specName, "????????");
  EXPECT_EQ(s->specExt, "???");
  EXPECT_EQ(s->specDir, "");
  s = s->next;
  EXPECT_EQ(s->specDir, "DIR/");
  EXPECT_EQ(s->specName, "AB??????");
  EXPECT_EQ(s->specExt, "P");
  s = s->next;
  EXPECT_EQ(s->specName, "ABCDEFGH");
  EXPECT_EQ(s->specExt, "PAS");
  EXPECT_EQ(patterns.tail, s);
  archive::FreeNameSpecList(&patterns);
}

TEST_F(EntryListTest, FilterSelectsEntriesOrEndsWithNoEntries) {
  SKIP_WITHOUT_FIXTURES();
  const std::string packet = archive_test::FixturesDir() + "/packet/SAMPLE.VRN";
  ASSERT_TRUE(archive::AddNameSpec(&list_->nameFilter, "00??.PAS", true));
  archive::ReadDirectory(packet, list_, host::OpenMode::Read);
  EXPECT_EQ(Current().status, 0);
  // The two question marks cover 0001 to 0099. The seven entries from 0100 to 0106 fail on their
  // second digit, and 106 - 7 = 99.
  EXPECT_EQ(list_->count, 99);
  EXPECT_EQ(list_->tail->header.storedName, "0099.PAS");
  archive::ClearList(list_);
  EXPECT_NE(list_->nameFilter.head, nullptr);  // the filter stays

  // ClearList has kept the old pattern, so it must be freed by hand before another is added;
  // otherwise both would sit in the filter.
  archive::FreeNameSpecList(&list_->nameFilter);
  ASSERT_TRUE(archive::AddNameSpec(&list_->nameFilter, "*.TXT", true));
  archive::ReadDirectory(packet, list_, host::OpenMode::Read);
  EXPECT_EQ(Current().status, archive::kStatusNoEntries);
  EXPECT_EQ(list_->count, 0);
  EXPECT_EQ(list_->head, nullptr);
  // Finding no match is reported as a status, but the archive itself was read without trouble and
  // stays open.
  EXPECT_NE(Current().file, host::kNoHandle);
}

TEST_F(EntryListTest, UnreadableArchivesGiveAnEmptyList) {
  // A sound archive read first leaves a first-entry offset behind.
  const std::string sound = Write({{"A.PAS"}, {"B.PAS"}});
  archive::ReadDirectory(sound, list_);
  ASSERT_EQ(list_->count, 2);

  // Four hundred bytes without a method id. The two nodes of the previous read must be gone as
  // well, not just the status changed.
  archive_test::WriteFile(dir_.File("NOT.VRN"), archive_test::Bytes(400, 'x'));
  archive::ReadDirectory(dir_.File("NOT.VRN"), list_);
  EXPECT_EQ(Current().status, archive::kStatusNotAnArchive);
  EXPECT_EQ(list_->count, 0);
  EXPECT_EQ(list_->head, nullptr);

  archive::ReadDirectory(dir_.File("MISSING.VRN"), list_);
  // OpenArchive alone reports a missing file as not found; after a directory read the status is
  // "not open" instead.
  EXPECT_EQ(Current().status, archive::kStatusFileNotOpen);
  EXPECT_EQ(list_->count, 0);

  const EntrySpec bad{"C.PAS"};
  archive_test::Bytes bytes = ArchiveBytes({{"A.PAS"}, {"B.PAS"}, bad});
  // All three names have five characters, so the entries are equally long and the third starts at
  // twice that length. Byte 1 of an entry is its checksum.
  bytes[2 * archive_test::EntryBytes(bad).size() + 1] ^= 1;
  archive_test::WriteFile(dir_.File("BAD.VRN"), bytes);
  archive::ReadDirectory(dir_.File("BAD.VRN"), list_);
  EXPECT_EQ(Current().status, archive::kStatusBadFormat);
  // Entries read before the damage stay in the list, so a caller must check the status and not
  // just the count.
  EXPECT_EQ(Names(*list_), (std::vector<std::string>{"A.PAS", "B.PAS"}));
}

TEST_F(EntryListTest, AllocationFailuresGiveStatus8) {
  const std::string path = Write({{"A.PAS"}, {"B.PAS"}, {"C.PAS"}, {"D.PAS"}});
  {
    // Room for two nodes only.
    host::ScopedHeapBudget budget(2 * sizeof(archive::EntryNode) + sizeof(archive::EntryNode) / 2);
    archive::ReadDirectory(path, list_);
    EXPECT_EQ(Current().status, archive::kStatusOutOfMemory);
    EXPECT_EQ(Names(*list_), (std::vector<std::string>{"A.PAS", "B.PAS"}));
    archive::ClearList(list_);
  }
  {
    host::ScopedHeapBudget budget(0);
    // Cleared first, so that the status seen afterwards can only come from the call under test.
    Current().status = 0;
    EXPECT_EQ(archive::CreateList(), nullptr);
    EXPECT_EQ(Current().status, archive::kStatusOutOfMemory);
    Current().status = 0;
    EXPECT_FALSE(archive::AddNameSpec(&list_->nameFilter, "*.*", true));
    EXPECT_EQ(Current().status, archive::kStatusOutOfMemory);
    EXPECT_EQ(list_->nameFilter.head, nullptr);
  }
  {
    // The pattern fits, its directory string does not.
    host::ScopedHeapBudget budget(sizeof(archive::NameSpec) + 4);
    Current().status = 0;
    EXPECT_FALSE(archive::AddNameSpec(&list_->nameFilter, "/some/dir/*.*", true));
    EXPECT_EQ(Current().status, archive::kStatusOutOfMemory);
    EXPECT_EQ(list_->nameFilter.head, nullptr);
  }
}

TEST_F(EntryListTest, RemoveNodeKeepsTheLinks) {
  const std::string path = Write({{"A.PAS"}, {"B.PAS"}, {"C.PAS"}, {"D.PAS"}});
  archive::ReadDirectory(path, list_);
  ASSERT_EQ(list_->count, 4);
  archive::RemoveNode(list_, list_->tail);
  EXPECT_EQ(Names(*list_), (std::vector<std::string>{"A.PAS", "B.PAS", "C.PAS"}));
  archive::RemoveNode(list_, list_->head);
  EXPECT_EQ(Names(*list_), (std::vector<std::string>{"B.PAS", "C.PAS"}));
  // A node that is not in the list must leave it unchanged. This one lives on the stack, so
  // releasing it would be an error too.
  archive::EntryNode stranger;
  archive::RemoveNode(list_, &stranger);
  EXPECT_EQ(list_->count, 2);
  // By now just B and C are left, so this removes the tail and the next call the last node, after
  // which head and tail must both be null.
  archive::RemoveNode(list_, list_->head->next);
  archive::RemoveNode(list_, list_->head);
  EXPECT_EQ(Names(*list_), std::vector<std::string>{});
  EXPECT_EQ(list_->head, nullptr);

  // Nodes still in the list are released by the next read, not leaked.
  archive::ReadDirectory(path, list_);
  // Reading again without a clear must replace the nodes: the list ends with 4 entries, not 8.
  archive::ReadDirectory(path, list_);
  EXPECT_EQ(Names(*list_).size(), 4u);
}

}  // namespace
