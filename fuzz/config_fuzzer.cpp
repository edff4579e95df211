// Settings text: ParseConfigLine on any line and the READER.INI parser on
// any text keep comments and bracketed parts out of what they give and keep
// every value within its field's length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "env/reader_config.h"
#include "fuzz/fuzz_support.h"
#include "support/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Only this parser gets a shortened text: a 5000-byte input gives 4096 bytes here, while
  // ParseReaderConfig below takes all 5000.
  const support::ConfigLine line = support::ParseConfigLine(text.substr(0, 4096));
  for (const std::string* part : {&line.key, &line.value}) {
    fuzz::Require(part->find_first_of(";[]{") == std::string::npos, "comments and sections are cut out");
  }
  fuzz::Require(line.key.find('=') == std::string::npos, "the key ends at the first =");
  // The sizes are summed, so a 10-byte input whose key and value came to 11 bytes together would
  // fail.
  fuzz::Require(line.key.size() + line.value.size() <= size, "nothing is added");
  fuzz::Require(line.key == support::StrUpper(line.key), "the key is upper case");

  const env::ReaderConfigLines lines = env::ParseReaderConfig(text);
  // An absent setting is fine; one that is present must not be empty.
  if (lines.text_extension) {
    fuzz::Require(!lines.text_extension->empty() &&
                      lines.text_extension->size() <= static_cast<size_t>(env::kTextExtensionLength),
                  "text extension of 1 to 8 characters");
  }
  if (lines.printer) {
    fuzz::Require(!lines.printer->empty() && lines.printer->size() <= static_cast<size_t>(env::kPrinterNameLength),
                  "printer name of 1 to 4 characters");
  }
  // The loop holds pointers to the optional settings: *dir asks whether one is present, **dir is
  // its text. An empty directory passes, unlike the two settings above.
  for (const auto* dir : {&lines.configured_dir, &lines.extract_dir}) {
    if (*dir) {
      fuzz::Require((*dir)->size() <= static_cast<size_t>(env::kMaxConfigLineLength), "a directory fits a line");
      fuzz::Require(**dir == support::StrUpper(**dir), "a directory is upper case");
    }
  }
  return 0;
}
