#include "env/message_box.h"

#include <string>

#include "archive/current_archive.h"
#include "archive/status_text.h"
#include "fault/exit_chain.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/screen_writer.h"

namespace env {

namespace {

MessageLineWriter line_writer = nullptr;

constexpr archive::StatusCode kStatusModulus = archive::kRaisedStatusBase;

}  // namespace

void SetMessageLineWriter(MessageLineWriter writer) noexcept { line_writer = writer; }

void ShowMessage(std::string_view text, bool fatal) noexcept {
  // The box cannot place a wider text: it is cut rather than wrapped, so a
  // message always stays one line.
  if (text.size() > kMaxMessageLength) text = text.substr(0, kMaxMessageLength);
  if (line_writer != nullptr) {
    try {
      line_writer(std::string(kBatchMessagePrefix) + std::string(text));
    } catch (...) {
      // Without memory for the line the message is lost; ending the program
      // as asked matters more.
    }
  } else {
    ui::ErrorBeepSound();
    const int row = ui::MiddleRow();
    const int column = ui::MiddleColumn() - static_cast<int>(text.size() / 2);
    ui::MessagePrompt(row, column, ui::ColourScheme()[ui::kSlotButton], text);
  }
  if (fatal) fault::Halt(kFatalMessageExitCode);
  archive::Current().status = archive::kStatusOk;
}

std::string StatusMessage(archive::StatusCode code) {
  switch (code % kStatusModulus) {
    case archive::kStatusOk:
      return "";
    case archive::kStatusOutOfMemory:
      return "ERROR : out of memory";
    case archive::kStatusBadFormat:
    case archive::kStatusNotAnArchive:
      return "ERROR : BAD VORN file format";
    default:
      return "ERROR : VORN file. " + archive::StatusText(code);
  }
}

void ReportStatus(archive::StatusCode code) noexcept {
  if (code % kStatusModulus == archive::kStatusOk) return;
  std::string message;
  try {
    message = StatusMessage(code);
  } catch (...) {
    message.clear();
  }
  // Even without memory for the text the program must not go on.
  ShowMessage(message.empty() ? std::string_view("ERROR : out of memory") : std::string_view(message), true);
}

}  // namespace env
