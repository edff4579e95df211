/*
 * Turns an error number into a window, an optional log record and then either the end of the
 * program or a retry answer. Callers leave a context and a pending code in the shared variables.
 * ReportFatalError settles the final code, finds its text and title, shows the window and leaves
 * through Halt unless a retry is chosen. RuntimeErrorHandler sends trapped errors down the same
 * path. InitFatalReport has to run after InstallTrap, because EnableTrap does nothing until the
 * trap is installed.
 */
#include "fault/fatal_report.h"

#include <cstdio>

#include "fault/error_catalogue.h"
#include "fault/exit_chain.h"
#include "fault/fatal_window.h"
#include "fault/runtime_trap.h"
#include "host/file_system.h"
#include "host/process.h"
#include "support/dos_path.h"
#include "support/file_primitives.h"
#include "support/timer.h"

namespace fault {
namespace {

// Extended error information replaces codes below this one.
constexpr uint16_t kFirstNonDosCode = 98;
// The DOS version from which extended error information exists.
constexpr uint8_t kExtendedErrorDosMajor = 3;

FatalErrorRecord g_context;
uint16_t g_pending_code = 0;
std::string g_standard_action = kInitialActionText;
bool g_log_fatal_errors = kLogFatalErrorsShipped;

std::string Cut(std::string_view text, size_t limit) {
  return std::string(text.substr(0, limit));
}

std::string Hex4(uint16_t code) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(code));
  return digits;
}

// Declared here for ReportFatalError; the body stands at the end, in the reopened unnamed
// namespace.
std::string DateTimeText();

}  // namespace

void InitFatalReport() noexcept {
  SetErrorContext("", "", false);
  EnableTrap(kTrapRuntimeErrors, kTrapRuntimeErrors ? RuntimeErrorHandler : nullptr);
}

void SetErrorContext(std::string_view source, std::string_view action, bool retry_offered) {
  g_context.source = Cut(source, kContextTextLimit);
  g_context.action = Cut(action, kContextTextLimit);
  g_context.retry_offered = retry_offered;
  g_context.code = 0;
}

const FatalErrorRecord& ErrorContext() noexcept { return g_context; }

uint16_t PendingErrorCode() noexcept { return g_pending_code; }
void SetPendingErrorCode(uint16_t code) noexcept { g_pending_code = code; }

const std::string& StandardActionText() noexcept { return g_standard_action; }
void SetStandardActionText(std::string_view text) {
  g_standard_action = Cut(text, kActionTextLimit);
}

bool LogFatalErrors() noexcept { return g_log_fatal_errors; }
void SetLogFatalErrorsForTest(bool on) noexcept { g_log_fatal_errors = on; }

std::string ErrorCodeText(uint16_t code) {
  return std::to_string(code) + " - $" + Hex4(code);
}

ReportOutcome ReportFatalError(FatalErrorRecord record) noexcept {
  const std::string address = AddressText(RecordedErrorAddress());
  // The trap's code is used only when no caller left one, and a code in the record beats both:
  // record 0 with pending 5 reports 5.
  if (g_pending_code == 0) g_pending_code = RecordedErrorCode();
  if (record.code == 0) record.code = g_pending_code;

  uint8_t category = kCategoryNone;
  // A code of 0 passes this test too, so extended error information can supply a number when
  // neither the caller nor the trap had one.
  if (record.code < kFirstNonDosCode &&
      support::DosVersion().major >= kExtendedErrorDosMajor) {
    uint16_t extended = 0;
    uint8_t error_class = 0;
    uint8_t suggested_action = 0;
    uint8_t locus = 0;
    if (support::ExtendedErrorInfo(&extended, &error_class, &suggested_action, &locus)) {
      record.code = extended;
      category = locus;
    }
  }
  if (record.code == 0) return ReportOutcome::NothingShown;

  FatalWindowContent content;
  content.description = ErrorText(record.code);
  // A locus of 0 also counts as no category. Numbers the table does not list keep category 0 and
  // so get the " Unrecoverable Error " title.
  if (category == kCategoryNone) ErrorCategory(record.code, &category);
  content.title = CategoryTitle(category);
  content.source = record.source;
  content.code_text = ErrorCodeText(record.code);
  content.action = record.action;
  content.retry_offered = record.retry_offered;
  const char key = ShowFatalWindow(content);
  g_pending_code = 0;

  // Logging has to come before the Halt below, which does not return.
  if (g_log_fatal_errors) {
    AppendLogRecord({DateTimeText(), host::OwnPath(), record.source, record.code, address});
  }
  // ShowFatalWindow has already folded the key to lower case, so "A" matches as well.
  if (!record.retry_offered || key == 'a') {
    ClearScreenForExit();
    Halt(kFatalReportExitCode);
  }
  return ReportOutcome::Retry;
}

bool RuntimeErrorHandler() noexcept {
  // The host's file layer reports its failures as values and keeps no
  // pending input/output result, so the code comes from the trap.
  g_context.code = 0;
  // With both codes at 0, ReportFatalError falls through to the code the trap recorded. Action and
  // retry flag stay as the last SetErrorContext left them.
  g_pending_code = 0;
  g_context.source = AddressText(RecordedErrorAddress());
  ReportFatalError(g_context);
  // Reached when the report returns; false makes RaiseRunError go on to StandardTermination.
  return false;
}

std::string LogRecordText(const LogRecordInput& input) {
  std::string text;
  text += "Date   : " + input.date_time + "\r\n";
  text += "Prog   : " + input.program + "\r\n";
  text += "Source : " + input.source + "\r\n";
  // Code 2 gives "Error  : 2 ,$0002".
  text += "Error  : " + std::to_string(input.code) + " ,$" + Hex4(input.code) + "\r\n";
  text += "Addr   : " + input.address + "\r\n";
  text += "\r\n";
  return text;
}

void AppendLogRecord(const LogRecordInput& input) noexcept {
  std::string text;
  // Building the text can throw for lack of memory, and an exception leaving this noexcept
  // function would end the program on the spot.
  try {
    text = LogRecordText(input);
  } catch (...) {
    return;
  }
  host::FileSystem& fs = host::Fs();
  host::Handle handle = host::kNoHandle;
  if (support::FileExists(kErrorLogName)) {
    uint64_t size = 0;
    if (fs.Open(kErrorLogName, host::OpenMode::ReadWrite, &handle) != host::kDosOk) return;
    // Writing starts at the old end of the file. If the size or the seek fails, nothing is
    // written, so earlier records are not overwritten.
    if (fs.Size(handle, &size) != host::kDosOk || fs.Seek(handle, size) != host::kDosOk) {
      fs.Close(handle);
      return;
    }
  } else if (fs.Create(kErrorLogName, &handle) != host::kDosOk) {
    return;
  }
  fs.Write(handle, text.data(), static_cast<uint32_t>(text.size()));
  fs.Close(handle);
}

void ResetFatalReportForTest() noexcept {
  g_context = FatalErrorRecord{};
  g_pending_code = 0;
  g_standard_action = kInitialActionText;
  g_log_fatal_errors = kLogFatalErrorsShipped;
}

namespace {

std::string DateTimeText() { return support::LongDateText() + " " + support::TimeText(); }

}  // namespace

}  // namespace fault
