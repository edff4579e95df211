// The line editor under any key sequence. The input gives the field (its
// template), the entry text, the shown width, the character class and the
// allowed set; every further byte is one key. After every key the text stays
// within the field (an entry text longer than the field may grow, but only up
// to the system's string limit), and the cursor, the insertion index and the
// shown part stay within the field.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "support/strings.h"
#include "ui/keys.h"
#include "ui/line_editor.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Next() { return at < size ? data[at++] : 0; }
  bool Done() const { return at >= size; }
};

void Check(const ui::LineEditor& editor, size_t text_limit) {
  const int length = editor.field_length();
  fuzz::Require(editor.text().size() <= support::kMaxStringLength, "the text stays within 255 characters");
  fuzz::Require(editor.text().size() <= text_limit, "the text stays within its field");
  fuzz::Require(editor.cursor_position() >= 1 && editor.cursor_position() <= length + 1,
                "the cursor stays within the field");
  fuzz::Require(editor.insertion_index() >= 0 &&
                    static_cast<size_t>(editor.insertion_index()) <= editor.text().size(),
                "the insertion index stays within the text");
  fuzz::Require(editor.visible_width() >= 1 && editor.visible_width() <= std::max(length, 1),
                "the shown width fits the field");
  fuzz::Require(editor.ShownLine().size() == static_cast<size_t>(length), "the shown line is the field");
  fuzz::Require(editor.VisibleText().size() == static_cast<size_t>(editor.visible_width()),
                "the visible text fills the shown width");
  fuzz::Require(editor.ScrollOrigin() >= 1 && editor.ScrollOrigin() <= length + 1,
                "the shown part starts inside the field or just after it");
  fuzz::Require(editor.CursorOffset() >= 0 && editor.CursorOffset() < editor.visible_width(),
                "the hardware cursor stands in the shown cells");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  // Field: up to 255 positions, a "#" unless the template byte says a
  // literal separator.
  const int field = in.Next();
  const uint8_t separators = in.Next();
  std::string field_template;
  for (int i = 0; i < field; ++i) {
    field_template += (separators != 0 && i % (separators % 16 + 2) == 1) ? '-' : ui::kTemplatePosition;
  }
  const int entry_length = in.Next();
  std::string entry;
  for (int i = 0; i < entry_length; ++i) entry += static_cast<char>('A' + i % 26);
  const int columns = static_cast<int>(in.Next()) - 16;
  const uint8_t character_class = in.Next() % 9;
  support::CharSet allowed{};
  if (in.Next() & 1) {
    ui::AddRange(&allowed, 0, 255);
  } else {
    ui::AddRange(&allowed, 32, 127);
    ui::AddRange(&allowed, 128, 168);
    ui::AddRange(&allowed, 224, 239);
  }
  support::CharSet exits{};
  ui::AddRange(&exits, ui::kKeyEnter, ui::kKeyEnter);
  ui::AddRange(&exits, ui::kKeyEsc, ui::kKeyEsc);
  ui::AddRange(&exits, ui::kKeyDown, ui::kKeyDown);

  ui::LineEditor editor;
  editor.Start(entry, field_template, columns, allowed, exits, character_class);
  const size_t text_limit = entry.size() <= static_cast<size_t>(editor.field_length())
                                ? static_cast<size_t>(editor.field_length())
                                : support::kMaxStringLength;
  Check(editor, text_limit);
  while (!in.Done()) {
    const ui::KeyCode key = in.Next();
    const ui::LineEditor::Outcome outcome = editor.Press(key);
    if (outcome == ui::LineEditor::Outcome::kFinished) {
      fuzz::Require(editor.exit_key() == ui::kKeyEnter || editor.exit_key() == ui::kKeyEsc ||
                        editor.exit_key() == ui::kKeyDown,
                    "only an exit key finishes");
      break;
    }
    Check(editor, text_limit);
  }
  return 0;
}
