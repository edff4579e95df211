// The fatal-error report: the installer's last line of defence. A run-time
// error handed on by the trap, or a registered file that cannot be closed,
// is looked up in the error catalogue and shown in a framed window with its
// source, code, description and the action to take; an alarm sounds, one key
// is read, a record may be appended to the error log, and the program ends
// with exit code 1 (a retry path returns to callers that offer it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fault {

// Source and Action hold at most this many characters.
constexpr size_t kContextTextLimit = 79;
constexpr size_t kActionTextLimit = 255;

// Whether start-up enables the trap with RuntimeErrorHandler.
constexpr bool kTrapRuntimeErrors = true;
// Whether each shown report is appended to the error log (off as shipped).
constexpr bool kLogFatalErrorsShipped = false;
// The error log: a bare name, so it lands in the current directory.
inline constexpr const char kErrorLogName[] = "LAST.ERR";
inline constexpr const char kInitialActionText[] = "Print Screen And Call Supervisor";

// The program's exit code after a report that showed its window. (Ending
// with 0 would tell a calling script that the run went well.)
constexpr int kFatalReportExitCode = 1;

struct FatalErrorRecord {
  std::string source;  // what failed: a code address, "Closefile - " + name
  std::string action;  // what the user should do; empty: no action line
  bool retry_offered = false;
  uint16_t code = 0;   // 0: the report takes the pending code
};

// Start-up, after the trap's: empty context, then the trap enabled with
// RuntimeErrorHandler (kTrapRuntimeErrors) or disabled.
void InitFatalReport() noexcept;

// Copies source and action (each cut to 79 characters) into the current
// error context, sets RetryOffered and clears its Code.
void SetErrorContext(std::string_view source, std::string_view action, bool retry_offered);
const FatalErrorRecord& ErrorContext() noexcept;

// The error code a caller has left for the next report; 0 = none. Cleared by
// the report after its key is read and by RuntimeErrorHandler.
uint16_t PendingErrorCode() noexcept;
void SetPendingErrorCode(uint16_t code) noexcept;

// The action the open-file registry passes with its reports (cut to 255).
const std::string& StandardActionText() noexcept;
void SetStandardActionText(std::string_view text);

// The log setting in force (kLogFatalErrorsShipped unless a test changed it).
bool LogFatalErrors() noexcept;
void SetLogFatalErrorsForTest(bool on) noexcept;

enum class ReportOutcome {
  NothingShown,  // the code came to 0: nothing shown, nothing logged
  Retry,         // retry was offered and the key was not "a"
};

// Shows the report for `record` (taken by value). Ends the program with
// kFatalReportExitCode through the exit chain unless retry is offered and
// the key is not "a" or "A". The code is the record's, else the pending
// code, else the run-time error the trap recorded.
ReportOutcome ReportFatalError(FatalErrorRecord record) noexcept;

// The handler registered with the trap: reports the recorded run-time error
// with the current error context and the failing address as its source.
// Answers false (let the standard termination go on) when nothing was shown.
bool RuntimeErrorHandler() noexcept;

// "2 - $0002": the code in decimal, " - $", 4 upper-case hex digits.
std::string ErrorCodeText(uint16_t code);

// The six lines of one log record (without line ends).
struct LogRecordInput {
  std::string date_time;  // long date text + " " + time text
  std::string program;    // the program's own full path
  std::string source;
  uint16_t code = 0;
  std::string address;    // the address text
};
std::string LogRecordText(const LogRecordInput& input);

// Appends one record to kErrorLogName (created when missing) through the
// host file layer. Failures are ignored.
void AppendLogRecord(const LogRecordInput& input) noexcept;

// Forgets the module's state (tests).
void ResetFatalReportForTest() noexcept;

}  // namespace fault
