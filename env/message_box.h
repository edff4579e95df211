// The message box, the one way the update run shows a fatal or informative
// text, and the status reporter that turns an engine failure into such a
// message and ends the program.
//
// On the screen the box beeps, shows the text as a blinking button centred on
// the middle row in ColourScheme slot 7 and waits for a key. A run without a
// screen (the installer's batch mode) installs a line writer instead: the
// message then becomes one line "vorn-update: TEXT" handed to that writer,
// and nothing waits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "archive/status_codes.h"

namespace env {

// The widest text the box can place; longer texts are cut to it.
constexpr size_t kMaxMessageLength = 76;
// The exit code of a fatal message.
constexpr int kFatalMessageExitCode = 1;
// What every line of the batch form starts with.
inline constexpr char kBatchMessagePrefix[] = "vorn-update: ";

// Takes one complete line (code page 437, without a line end), e.g. to
// write it to standard error.
using MessageLineWriter = void (*)(std::string_view line) noexcept;

// Installs the batch form: every message goes to writer as
// kBatchMessagePrefix + text. nullptr puts back the screen form (the
// default).
void SetMessageLineWriter(MessageLineWriter writer) noexcept;

// Shows text (cut to kMaxMessageLength characters). Screen form: the error
// beep, then the box at row MiddleRow and column MiddleColumn - length div 2
// until a key is pressed. Batch form: one line to the writer. With fatal set
// the program then ends through the exit chain with kFatalMessageExitCode;
// otherwise the archive engine's status becomes 0 and the call returns.
void ShowMessage(std::string_view text, bool fatal) noexcept;

// The message that stands for a failure (code taken modulo 10000):
// "ERROR : out of memory" for 8, "ERROR : BAD VORN file format" for 9964 and
// 9965, else "ERROR : VORN file. " followed by archive::StatusText(code).
// Empty for success.
std::string StatusMessage(archive::StatusCode code);

// Does nothing for success (any code that is 0 modulo 10000); otherwise
// shows StatusMessage(code) as a fatal message, which ends the program.
void ReportStatus(archive::StatusCode code) noexcept;

}  // namespace env
