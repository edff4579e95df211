/*
 * Edits one line of text as a state machine fed with key codes, and runs that machine against the
 * screen. EditLine starts a LineEditor, draws the field, then loops: it places the cursor, reads a
 * key, hands it to Press and acts on the outcome. Press sorts a key in a fixed order: exit keys,
 * then typed characters, then editing commands. The insertion index counts characters of the text
 * while the cursor counts positions in the field. What is drawn is worked out afresh from the
 * text, the template and the cursor.
 */
#include "ui/line_editor.h"

#include <algorithm>

#include "host/screen.h"
#include "ui/screen_writer.h"
#include "ui/sound.h"

namespace ui {

namespace {

bool IsDigit(uint8_t c) noexcept { return c >= '0' && c <= '9'; }

}  // namespace

bool ApplyCharacterClass(uint8_t character_class, uint8_t* c) noexcept {
  const uint8_t ch = *c;
  switch (character_class) {
    case kClassNoControl:
      // Digits and most punctuation fall below the limit, so '5' (0x35) is refused, and so is '@',
      // which is 0x40 itself.
      return ch == ' ' || ch > 0x40;
    case kClassUpper:
      *c = static_cast<uint8_t>(support::CharUpper(static_cast<char>(ch)));
      return true;
    case kClassLower:
      if (ch >= 'A' && ch <= 'Z') *c = static_cast<uint8_t>(ch + ('a' - 'A'));
      return true;
    case kClassNumber:
      return ch == '-' || IsDigit(ch);
    case kClassDecimal:
      return ch == '-' || ch == '.' || IsDigit(ch);
    case kClassDate:
      return ch == '-' || ch == '/' || IsDigit(ch);
    case kClassTime:
      return IsDigit(ch) || ch == ':' || ch == 'A' || ch == 'M' || ch == 'P' || ch == 'a' || ch == 'm' ||
             ch == 'p';
    default:
      return true;
  }
}

bool IsTypedCharacter(KeyCode key) noexcept {
  return (key >= 32 && key <= 126) || (key >= 128 && key <= 168) || (key >= 224 && key <= 239);
}

void AddRange(support::CharSet* set, uint8_t first, uint8_t last) noexcept {
  // The counter is an int because an 8-bit one would wrap at last = 255 and never end the loop.
  // Code 65 sets bit 1 of byte 8.
  for (int c = first; c <= last; ++c) (*set)[static_cast<size_t>(c / 8)] |= static_cast<uint8_t>(1u << (c % 8));
}

void LineEditor::Start(std::string_view text, std::string_view field_template, int visible_columns,
                       const support::CharSet& allowed, const support::CharSet& exit_keys, uint8_t character_class) {
  entry_text_.assign(text);
  template_.assign(field_template);
  requested_columns_ = visible_columns;
  allowed_ = allowed;
  exit_keys_ = exit_keys;
  character_class_ = character_class;
  exit_key_ = 0;
  // Must come last: it builds the working state from the entry text, template and column count
  // stored above.
  Restart();
}

// The start of an edit, and the point Ctrl+R goes back to: the entry text
// returns and the next typed character replaces it again.
void LineEditor::Restart() {
  text_ = entry_text_;
  // Press counts a key before acting on it, so the key after a restart is number 1 again, even
  // when the restart came from Ctrl+R inside Press.
  keystrokes_ = 0;
  // Filled at most once per edit unless the text is empty too; a later Ctrl+R finds the template
  // set and keeps the field length. With both empty the length is 0, and the cursor test in
  // TypeCharacter refuses every character.
  if (template_.empty()) template_.assign(text_.size(), kTemplatePosition);
  field_length_ = static_cast<int>(template_.size());
  // The outer max keeps one cell even for an empty field or a column count of zero or less.
  visible_width_ = std::max(1, std::min(requested_columns_, field_length_));
  index_ = 0;
  cursor_ = 1;
}

void LineEditor::MoveCursorOn() noexcept { cursor_ = std::min(cursor_ + 1, field_length_ + 1); }

void LineEditor::MoveCursorBack() noexcept { cursor_ = std::max(cursor_ - 1, 1); }

LineEditor::Outcome LineEditor::TypeCharacter(KeyCode key) {
  uint8_t c = key;
  // The allowed set is tested before the class converts the character, so with kClassUpper a typed
  // 'a' must itself be in the set although 'A' is stored. Testing the cursor first also means the
  // field has at least one position from here on.
  if (cursor_ > field_length_ || !InSet(allowed_, c) || !ApplyCharacterClass(character_class_, &c)) {
    return Outcome::kRefused;
  }
  // The first key of an edit that is a character replaces the old text.
  if (keystrokes_ == 1) text_.clear();
  // A full field drops its last character to make room. An entry text longer
  // than the field keeps its length, but never grows past the string limit.
  if (static_cast<int>(text_.size()) == field_length_ || text_.size() >= support::kMaxStringLength) {
    text_.pop_back();
  }
  // End can leave the index past a text whose trailing blanks it skipped;
  // the character then goes to the end of what is left.
  const size_t at = std::min(static_cast<size_t>(index_), text_.size());
  text_.insert(at, 1, static_cast<char>(c));
  index_ = static_cast<int>(at) + 1;
  MoveCursorOn();
  return Outcome::kChanged;
}

LineEditor::Outcome LineEditor::Press(KeyCode key) {
  ++keystrokes_;
  const auto upper = static_cast<KeyCode>(support::CharUpper(static_cast<char>(key)));
  // Tested before anything else, so a code that is both an exit key and an allowed character ends
  // the edit and is not typed. Only this test uses the upper-cased code; the original key goes on
  // below.
  if (InSet(exit_keys_, upper)) {
    exit_key_ = upper;
    return Outcome::kFinished;
  }
  if (IsTypedCharacter(key)) return TypeCharacter(key);

  // Compared after the switch, so that a key without effect, such as Left at the start or Del at
  // the end, reports kIgnored and causes no redraw.
  const std::string text_before = text_;
  const int cursor_before = cursor_;
  const int index_before = index_;
  const int length = static_cast<int>(text_.size());
  switch (key) {
    case kKeyHome:
    case kKeyCtrlA:
      index_ = 0;
      cursor_ = 1;
      break;
    case kKeyRight:
    case kKeyCtrlD:
      // The limit is the end of the text, not of the field: the cursor cannot walk into the blanks
      // behind the text.
      if (index_ < length) {
        ++index_;
        MoveCursorOn();
      }
      break;
    case kKeyLeft:
    case kKeyCtrlS:
      if (index_ > 0) {
        --index_;
        MoveCursorBack();
      }
      break;
    case kKeyEnd:
    case kKeyCtrlF: {
      index_ = std::min(length, field_length_);
      const std::string shown = ShownLine();
      const size_t last = shown.find_last_not_of(' ');
      // The offset found is 0-based; one is added to make it a position and one more to stand
      // behind that character. "AB" in a field of five gives offset 1 and cursor 3. An all-blank
      // line puts the cursor at 1.
      cursor_ = last == std::string::npos ? 1 : static_cast<int>(last) + 2;
      break;
    }
    case kKeyDel:
    case kKeyCtrlG:
      if (index_ < length) text_.erase(static_cast<size_t>(index_), 1);
      break;
    case kKeyBackspace:
      if (index_ > 0 && index_ <= length) {
        text_.erase(static_cast<size_t>(index_ - 1), 1);
        --index_;
        MoveCursorBack();
      }
      break;
    case kKeyCtrlY:
      text_.clear();
      index_ = 0;
      cursor_ = 1;
      break;
    case kKeyCtrlR:
      Restart();
      break;
    default:
      return Outcome::kIgnored;
  }
  const bool changed = text_ != text_before || cursor_ != cursor_before || index_ != index_before;
  return changed ? Outcome::kChanged : Outcome::kIgnored;
}

std::string LineEditor::ShownLine() const {
  std::string shown(template_);
  size_t next = 0;
  for (char& cell : shown) {
    // Literal template characters use up no text: "##/##" with "123" becomes "12/3 ".
    if (cell != kTemplatePosition) continue;
    cell = next < text_.size() ? text_[next] : ' ';
    ++next;
  }
  return shown;
}

int LineEditor::ScrollOrigin() const noexcept {
  const int scrolls = field_length_ != visible_width_ ? 1 : 0;
  // A field longer than its cells scrolls one step early, leaving a cell for the cursor behind the
  // text. With length 20 and width 10, cursor 10 gives origin 1, cursor 11 gives 2 and cursor 21
  // gives 12. A field that fits stays at origin 1 even with the cursor behind its end.
  return std::max(1, cursor_ - visible_width_ + scrolls);
}

std::string LineEditor::VisibleText() const {
  const std::string shown = ShownLine();
  const size_t origin = static_cast<size_t>(ScrollOrigin() - 1);
  std::string visible = origin < shown.size() ? shown.substr(origin, static_cast<size_t>(visible_width_)) : "";
  // With the cursor behind the end of a scrolled field, only width - 1 characters are left; the
  // blank added here is the cell the cursor stands on.
  visible.resize(static_cast<size_t>(visible_width_), ' ');
  return visible;
}

// Once the field scrolls, the cursor stays on the last cell and the text moves under it.
int LineEditor::CursorOffset() const noexcept { return std::min(visible_width_ - 1, cursor_ - 1); }

void EditLine(std::string* text, int row, int column, const support::CharSet& allowed,
              const support::CharSet& exit_keys, uint8_t field_attribute, std::string_view field_template,
              uint8_t character_class, KeyCode* exit_key) noexcept {
  const uint8_t saved_attribute = host::TextAttribute();
  host::SetTextAttribute(field_attribute);

  LineEditor editor;
  // Both edges count: column 71 in a window ending at 80 gives 10 cells.
  const int visible_columns = host::CurrentTextWindow().right - column + 1;
  editor.Start(*text, field_template, visible_columns, allowed, exit_keys, character_class);
  // The first drawing has to happen here, since the loop draws only after a change.
  WriteAt(editor.VisibleText(), row, column, field_attribute);
  for (;;) {
    PlaceCursor(row, column + editor.CursorOffset());
    const LineEditor::Outcome outcome = editor.Press(GetKey());
    if (outcome == LineEditor::Outcome::kFinished) break;
    if (outcome == LineEditor::Outcome::kChanged) {
      WriteAt(editor.VisibleText(), row, column, field_attribute);
    } else if (outcome == LineEditor::Outcome::kRefused) {
      SpeakerOn(kRefusalToneHz);
      WaitMilliseconds(kRefusalToneMs);
      SpeakerOff();
    }
  }
  WriteAt(editor.VisibleText(), row, column, field_attribute);
  *text = editor.text();
  *exit_key = editor.exit_key();
  host::SetTextAttribute(saved_attribute);
}

}  // namespace ui
