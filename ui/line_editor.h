// The line editor: a single-line field in which a text is edited in place.
// The field has a fixed length given by a template (one "#" per position);
// the existing text is shown and can be kept, edited, or replaced by typing
// straight away; typed characters outside the allowed set, or refused by the
// field's character class, sound a short low tone. A set of exit keys ends
// the edit.
//
// LineEditor is the editing itself: a state machine that takes one key code
// at a time and tells what to do (go on, redraw, refuse, stop). It touches no
// screen, keyboard or speaker. EditLine runs it on the screen: it draws the
// field, places the cursor, reads keys through ui::GetKey and sounds the
// refusal tone.
//
// Positions in the field are 1-based; the cursor may stand one position after
// the field's last one. A field may be longer than the cells it is shown in:
// the shown part scrolls so that the cursor stays inside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/strings.h"
#include "ui/keys.h"

namespace ui {

// Character classes: the filter and conversion applied to every typed
// character. Any other value accepts everything unchanged.
enum CharacterClass : uint8_t {
  kClassNoControl = 1,  // space and every code above 40h
  kClassUpper = 2,      // everything, national upper case
  kClassLower = 3,      // everything, A-Z to a-z
  kClassNumber = 4,     // hyphen and digits
  kClassDecimal = 5,    // hyphen, full stop and digits
  kClassDate = 6,       // hyphen, slash and digits
  kClassTime = 7,       // digits, colon, A M P a m p
};

// The template character that stands for one position of the text.
constexpr char kTemplatePosition = '#';

// The refusal tone.
constexpr uint16_t kRefusalToneHz = 220;
constexpr uint16_t kRefusalToneMs = 200;

// True when *c is accepted by the class; *c is then converted as the class
// says. A refused character is left as it was.
bool ApplyCharacterClass(uint8_t character_class, uint8_t* c) noexcept;

// True when the key code stands for a typed character: 32-126, 128-168 or
// 224-239 (extended keys whose code falls in 128-168, such as Alt+Q = 144,
// count as characters too).
bool IsTypedCharacter(KeyCode key) noexcept;

// The key codes of a character set.
inline bool InSet(const support::CharSet& set, uint8_t code) noexcept {
  return (set[code / 8] & (1u << (code % 8))) != 0;
}
// Adds the codes first..last to the set.
void AddRange(support::CharSet* set, uint8_t first, uint8_t last) noexcept;

// The editing of one field.
class LineEditor {
 public:
  // What a key did.
  enum class Outcome : uint8_t {
    kIgnored,   // nothing changed
    kChanged,   // text or cursor changed: the field must be shown again
    kRefused,   // a character that may not be typed: sound the refusal tone
    kFinished,  // an exit key: the edit is over, exit_key() holds it
  };

  // Begins an edit of `text`. The field length is the template's length; an
  // empty template becomes one "#" per character of the text. The field is
  // shown in `visible_columns` cells, limited to 1..field length (a text
  // longer than the field keeps its tail, which is not shown). The exit set
  // is tested with the key upper-cased.
  void Start(std::string_view text, std::string_view field_template, int visible_columns,
             const support::CharSet& allowed, const support::CharSet& exit_keys, uint8_t character_class);

  Outcome Press(KeyCode key);

  const std::string& text() const noexcept { return text_; }
  // The key that ended the edit, upper-cased (0 while it runs).
  KeyCode exit_key() const noexcept { return exit_key_; }
  int field_length() const noexcept { return field_length_; }
  int visible_width() const noexcept { return visible_width_; }
  // 1..field length + 1.
  int cursor_position() const noexcept { return cursor_; }
  // Characters of the text before the cursor.
  int insertion_index() const noexcept { return index_; }

  // The text laid into the template: each "#" takes the next character of
  // the text, or a blank when the text is used up; other template characters
  // stand as they are. field_length() characters.
  std::string ShownLine() const;
  // The first position of the shown line that is on the screen.
  int ScrollOrigin() const noexcept;
  // visible_width() characters of the shown line from ScrollOrigin(), padded
  // with blanks.
  std::string VisibleText() const;
  // Cells from the field's first cell to the hardware cursor.
  int CursorOffset() const noexcept;

 private:
  void Restart();
  Outcome TypeCharacter(KeyCode key);
  void MoveCursorOn() noexcept;
  void MoveCursorBack() noexcept;

  std::string entry_text_;
  std::string template_;
  int requested_columns_ = 1;
  support::CharSet allowed_{};
  support::CharSet exit_keys_{};
  uint8_t character_class_ = 0;

  std::string text_;
  int field_length_ = 0;
  int visible_width_ = 1;
  int cursor_ = 1;
  int index_ = 0;
  int keystrokes_ = 0;
  KeyCode exit_key_ = 0;
};

// Edits *text in place in the field whose first cell is (row, column), drawn
// in field_attribute, until a key of the exit set arrives; *exit_key gets
// that key upper-cased. The field is shown in the cells from its first one to
// the right edge of the current text window (at most the field length). The
// screen kit's text attribute is the field attribute while the edit runs and
// is put back afterwards. The caller shows and hides the cursor; it stands in
// the field while a key is awaited. *text holds the edited text whatever the
// exit key.
void EditLine(std::string* text, int row, int column, const support::CharSet& allowed,
              const support::CharSet& exit_keys, uint8_t field_attribute, std::string_view field_template,
              uint8_t character_class, KeyCode* exit_key) noexcept;

}  // namespace ui
