/*
 * Drives the line editor key by key and checks the text, exit key, outcomes and visible window it
 * produces. Start loads the text, template, width, key sets and character class, and must come
 * before Press. Each Press returns an outcome saying whether the key changed something, was
 * ignored, was refused or ended the edit. RunKeys wraps this sequence for the table tests, while
 * the scrolling tests call the editor directly to look at it between keys.
 */
#include "ui/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/input_dialog.h"

namespace {

using ui::KeyCode;
using Outcome = ui::LineEditor::Outcome;

// Key codes of a text's characters, for scripting an edit.
std::vector<KeyCode> Typed(const std::string& text) { return std::vector<KeyCode>(text.begin(), text.end()); }

// Takes the first list by value, so the keys are added to a copy. This lets a case put named keys
// before typed characters.
std::vector<KeyCode> Then(std::vector<KeyCode> keys, const std::vector<KeyCode>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// Holds one edit with its history: outcomes has one entry per key pressed, the finishing key
// included, so an index into it matches the index of the key.
struct EditRun {
  ui::LineEditor editor;
  std::vector<Outcome> outcomes;
  int refusals = 0;
};

// Runs the keys through an editor with the dialog's sets until an exit key.
void RunKeys(EditRun* run, const std::string& text, const std::string& field_template, int visible,
         uint8_t character_class, const std::vector<KeyCode>& keys,
         const support::CharSet& allowed = ui::DialogAllowedSet()) {
  run->editor.Start(text, field_template, visible, allowed, ui::DialogExitSet(), character_class);
  for (KeyCode key : keys) {
    const Outcome outcome = run->editor.Press(key);
    run->outcomes.push_back(outcome);
    if (outcome == Outcome::kRefused) ++run->refusals;
    // Keys after an exit key are not pressed. If the list holds no exit key, the loop simply ends
    // with the edit still open.
    if (outcome == Outcome::kFinished) break;
  }
}

// One row of the table: the starting state, the keys to press, and the text, exit key and number
// of refusals expected afterwards.
struct EditCase {
  const char* name;
  std::string text;
  int field_length;  // 0: an empty template (one position per character of the text)
  uint8_t character_class;
  std::vector<KeyCode> keys;
  std::string result;
  KeyCode exit_key;
  int refusals;
};

// The first key decides what happens to the entry text. With "/vorn/" a typed 'c' replaces it all
// and class 2 makes it "C", while End first keeps "/VORN" so that "/x" is appended as "/X". Ctrl+R
// brings this first-key state back, so after it an 'x' replaces "ABC" again.
TEST(LineEditor, KeySequences) {
  const std::string full(43, 'A');
  // Positions count from 1, and the one after the text is valid for the cursor. In the Ctrl case
  // on "ABCD", Ctrl+F goes to 5, two Ctrl+S go to 3, Ctrl+D goes to 4, and 'x' lands before the D.
  // In the Backspace case End stands at 4, C goes, Left moves to 2, and A goes, leaving "B". A key
  // that does nothing is not a refusal: Tab, Up and F1 count 0, while a character typed past the
  // last position counts 1.
  const EditCase kCases[] = {
      {"enter at once keeps the text", "/home/vorn/", 43, 2, {ui::kKeyEnter}, "/home/vorn/", 13, 0},
      {"a first character replaces the text", "/vorn/", 43, 2, Typed("c\r"), "C", 13, 0},
      {"End then typing appends", "/VORN", 43, 2, Then({ui::kKeyEnd}, Typed("/x\r")), "/VORN/X", 13, 0},
      {"class 3 turns capitals small", "", 43, 3, Typed("AbC\r"), "abc", 13, 0},
      {"a move first keeps the text", "ABC", 43, 0, Then({ui::kKeyRight}, Typed("x\r")), "AxBC", 13, 0},
      {"Ctrl keys move like the arrows", "ABCD", 43, 0,
       Then({ui::kKeyCtrlF, ui::kKeyCtrlS, ui::kKeyCtrlS, ui::kKeyCtrlD}, Typed("x\r")), "ABCxD", 13, 0},
      {"Left stops at the first position", "AB", 43, 0, Then({ui::kKeyLeft, ui::kKeyLeft}, Typed("x\r")), "xAB", 13,
       0},
      {"Right stops at the end of the text", "AB", 43, 0,
       Then({ui::kKeyRight, ui::kKeyRight, ui::kKeyRight, ui::kKeyRight}, Typed("x\r")), "ABx", 13, 0},
      {"Backspace deletes before the cursor", "ABC", 43, 0,
       {ui::kKeyEnd, ui::kKeyBackspace, ui::kKeyLeft, ui::kKeyBackspace, ui::kKeyEnter}, "B", 13, 0},
      {"Backspace at the first position does nothing", "ABC", 43, 0, {ui::kKeyBackspace, ui::kKeyEnter}, "ABC", 13,
       0},
      {"Del deletes after the cursor", "ABC", 43, 0, {ui::kKeyHome, ui::kKeyDel, ui::kKeyCtrlG, ui::kKeyEnter}, "C",
       13, 0},
      {"Del at the end does nothing", "ABC", 43, 0, {ui::kKeyEnd, ui::kKeyDel, ui::kKeyEnter}, "ABC", 13, 0},
      {"Ctrl+Y empties, Ctrl+R brings the entry text back", "ABC", 43, 0,
       {ui::kKeyCtrlY, ui::kKeyCtrlR, ui::kKeyEnter}, "ABC", 13, 0},
      {"after Ctrl+R a character replaces the text again", "ABC", 43, 0,
       Then({ui::kKeyEnd, ui::kKeyCtrlR}, Typed("x\r")), "x", 13, 0},
      {"after Ctrl+Y typing starts an empty text", "ABC", 43, 0, Then({ui::kKeyCtrlY}, Typed("xy\r")), "xy", 13, 0},
      {"Tab, Up and F1 change nothing, Down ends", "ABC", 43, 0,
       {ui::kKeyTab, ui::kKeyUp, ui::kKeyF1, ui::kKeyDown}, "ABC", 208, 0},
      {"Esc keeps the edit", "ABC", 43, 2, Then({ui::kKeyEnd}, Typed("d\x1b")), "ABCD", 27, 0},
      {"a full field drops its last character", full, 43, 0, Then({ui::kKeyRight}, Typed("x\r")),
       "Ax" + std::string(41, 'A'), 13, 0},
      {"no room after the last position", full, 43, 0, Then({ui::kKeyEnd}, Typed("x\r")), full, 13, 1},
      {"a text longer than the field comes back whole", "ABCDEFGH", 5, 0, {ui::kKeyEnter}, "ABCDEFGH", 13, 0},
      {"an empty template fits the text", "AB", 0, 0, Then({ui::kKeyEnd}, Typed("x\r")), "AB", 13, 1},
      {"End skips trailing blanks; typing there stays in the text", "AB  ", 0, 0,
       Then({ui::kKeyEnd}, Typed("x\r")), "AB x", 13, 0},
      {"Alt+Q is a character", "", 43, 2, {144, ui::kKeyEnter}, "\x90", 13, 0},
      {"extended keys outside the character ranges are ignored", "AB", 43, 0, {169, 223, 240, ui::kKeyEnter}, "AB",
       13, 0},
  };
  for (const EditCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new editor for each row keeps the first-key state and the refusal count of one case out of
    // the next.
    EditRun run;
    // The template is field_length '#' marks, so a length of 0 passes an empty string and the
    // editor sizes the field from the text.
    RunKeys(&run, c.text, std::string(static_cast<size_t>(c.field_length), '#'), 43, c.character_class, c.keys);
    EXPECT_EQ(run.editor.text(), c.result);
    EXPECT_EQ(run.editor.exit_key(), c.exit_key);
    EXPECT_EQ(run.refusals, c.refusals);
  }
}

TEST(LineEditor, ExitKeysAreTestedUpperCased) {
  support::CharSet exit_keys{};
  ui::AddRange(&exit_keys, 'Q', 'Q');
  ui::LineEditor editor;
  editor.Start("AB", "#####", 5, ui::DialogAllowedSet(), exit_keys, 0);
  // The set holds the capital alone, so 'q' must be raised before the test. The exit test also has
  // to come before typing, or this first character would replace "AB".
  EXPECT_EQ(editor.Press('q'), Outcome::kFinished);
  EXPECT_EQ(editor.exit_key(), 'Q');
  EXPECT_EQ(editor.text(), "AB");
}

TEST(LineEditor, TextLongerThanTheFieldNeverPassesTheStringLimit) {
  // An entry longer than its field: typing and stepping back again and again
  // must not grow the text past 255 characters.
  std::vector<ui::KeyCode> keys = {ui::kKeyHome};
  // Home keeps the entry text, and Left after each 'x' returns the cursor to the front. The first
  // 5 rounds take 250 characters to 255, and the other 255 rounds must not lengthen it.
  for (int i = 0; i < 260; ++i) {
    keys.push_back('x');
    keys.push_back(ui::kKeyLeft);
  }
  keys.push_back(ui::kKeyEnter);
  EditRun run;
  RunKeys(&run, std::string(250, 'A'), "#####", 5, 0, keys);
  EXPECT_EQ(run.editor.text().size(), 255u);
  EXPECT_EQ(run.editor.text().substr(0, 3), "xxx");
}

TEST(LineEditor, KeysOutsideTheAllowedSetAreRefused) {
  support::CharSet digits{};
  ui::AddRange(&digits, '0', '9');
  EditRun run;
  // A refused key leaves the edit running: 'a' is dropped and '2' still lands after '1'.
  RunKeys(&run, "", "#####", 5, 0, Typed("1a2\r"), digits);
  EXPECT_EQ(run.editor.text(), "12");
  EXPECT_EQ(run.refusals, 1);
  EXPECT_EQ(run.outcomes[1], Outcome::kRefused);
}

TEST(LineEditor, RedrawIsAskedOnlyWhenSomethingChanged) {
  EditRun run;
  // Left at position 1 cannot move and Tab has no effect, so both are ignored. Right moves to 2
  // and Del removes the B, so both report a change.
  RunKeys(&run, "AB", "#####", 5, 0, {ui::kKeyLeft, ui::kKeyTab, ui::kKeyRight, ui::kKeyDel, ui::kKeyEnter});
  const std::vector<Outcome> expected = {Outcome::kIgnored, Outcome::kIgnored, Outcome::kChanged, Outcome::kChanged,
                                         Outcome::kFinished};
  EXPECT_EQ(run.outcomes, expected);
}

TEST(CharacterClass, FiltersAndConverts) {
  struct Case {
    uint8_t character_class;
    uint8_t typed;
    bool accepted;
    uint8_t result;
  };
  // Classes 2 and 3 convert case instead of refusing: 'a' becomes 'A' and 'A' becomes 'a'. Class 5
  // takes the '.' that 4 refuses, 6 the '/' that 5 refuses, and 7 the ':' that 6 refuses. Class 7
  // also takes 'P' and 'm' but not 'B', and class 9 lets '!' through.
  static const Case kCases[] = {
      {1, ' ', true, ' '},  {1, '!', false, '!'}, {1, '@', false, '@'}, {1, 'A', true, 'A'},
      {2, 'a', true, 'A'},  {2, '5', true, '5'},  {3, 'A', true, 'a'},  {3, 'z', true, 'z'},
      {4, '-', true, '-'},  {4, '7', true, '7'},  {4, '.', false, '.'}, {5, '.', true, '.'},
      {5, '/', false, '/'}, {6, '/', true, '/'},  {6, ':', false, ':'}, {7, ':', true, ':'},
      {7, 'P', true, 'P'},  {7, 'm', true, 'm'},  {7, 'B', false, 'B'}, {9, '!', true, '!'},
  };
  for (const Case& c : kCases) {
    // The function converts through the pointer, so it gets a copy. A refused character must come
    // back unchanged.
    uint8_t ch = c.typed;
    EXPECT_EQ(ui::ApplyCharacterClass(c.character_class, &ch), c.accepted)
        << "class " << int(c.character_class) << " char " << c.typed;
    EXPECT_EQ(ch, c.result) << "class " << int(c.character_class) << " char " << c.typed;
  }
}

// A 255-position field shown in 43 cells: the shown part follows the
// cursor, which stays inside it.
TEST(LineEditor, LongFieldScrollsInItsVisibleCells) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('A' + i % 26);
  ui::LineEditor editor;
  editor.Start(text, ui::DialogFieldTemplate(), 43, ui::DialogAllowedSet(), ui::DialogExitSet(), 2);
  EXPECT_EQ(editor.field_length(), 255);
  EXPECT_EQ(editor.visible_width(), 43);
  EXPECT_EQ(editor.VisibleText(), text.substr(0, 43));
  EXPECT_EQ(editor.CursorOffset(), 0);

  // End puts the cursor at 101, after the 100 characters. The window then starts at 101 - 42 = 59
  // and shows characters 59 to 100 and one blank, with the cursor on its last cell.
  editor.Press(ui::kKeyEnd);
  EXPECT_EQ(editor.cursor_position(), 101);
  EXPECT_EQ(editor.ScrollOrigin(), 59);
  EXPECT_EQ(editor.VisibleText(), text.substr(58) + " ");
  EXPECT_EQ(editor.CursorOffset(), 42);

  // The window follows the cursor back: from position 100 it starts at 58, so the cursor stays at
  // offset 42 while the text shifts by one.
  editor.Press(ui::kKeyLeft);
  EXPECT_EQ(editor.VisibleText(), text.substr(57, 43));
  EXPECT_EQ(editor.CursorOffset(), 42);

  editor.Press(ui::kKeyHome);
  EXPECT_EQ(editor.VisibleText(), text.substr(0, 43));
  EXPECT_EQ(editor.CursorOffset(), 0);

  // Typing to the field's end: the last position takes a character, the one
  // after it none.
  editor.Press(ui::kKeyEnd);
  // Adds 155 characters to the 100 present, which fills the field exactly and leaves the cursor at
  // 256.
  for (int i = 100; i < 255; ++i) EXPECT_EQ(editor.Press('x'), Outcome::kChanged);
  EXPECT_EQ(editor.text().size(), 255u);
  EXPECT_EQ(editor.cursor_position(), 256);
  EXPECT_EQ(editor.Press('x'), Outcome::kRefused);
  EXPECT_EQ(editor.VisibleText(), std::string(42, 'X') + " ");
  EXPECT_EQ(editor.CursorOffset(), 42);
}

// A field exactly as wide as its cells does not scroll: after its last
// position the cursor rests on the last cell.
TEST(LineEditor, FieldAsWideAsItsCellsDoesNotScroll) {
  ui::LineEditor editor;
  // Asks for 43 cells, but the field has 5 positions, and the width is cut to that.
  editor.Start("ABCDE", "#####", 43, ui::DialogAllowedSet(), ui::DialogExitSet(), 0);
  EXPECT_EQ(editor.visible_width(), 5);
  editor.Press(ui::kKeyEnd);
  EXPECT_EQ(editor.cursor_position(), 6);
  EXPECT_EQ(editor.ScrollOrigin(), 1);
  EXPECT_EQ(editor.VisibleText(), "ABCDE");
  // Position 6 would be offset 5, outside the five cells, so the offset is held at 4.
  EXPECT_EQ(editor.CursorOffset(), 4);
}

TEST(LineEditor, TemplateLaysOutTheText) {
  ui::LineEditor editor;
  // The '#' marks take the characters in turn, and the colon is shown without using one up.
  editor.Start("1230", "##:##", 5, ui::DialogAllowedSet(), ui::DialogExitSet(), 0);
  EXPECT_EQ(editor.ShownLine(), "12:30");
  // Starting the same editor again replaces the earlier edit. Positions without a character show
  // as blanks around the fixed colon.
  editor.Start("1", "##:##", 5, ui::DialogAllowedSet(), ui::DialogExitSet(), 0);
  EXPECT_EQ(editor.ShownLine(), "1 :  ");
}

}  // namespace
