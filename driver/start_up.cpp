#include "driver/start_up.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "archive/archive_ops.h"
#include "driver/run_state.h"
#include "env/collection_locator.h"
#include "env/environment.h"
#include "env/message_box.h"
#include "fault/exit_chain.h"
#include "fault/fatal_report.h"
#include "fault/file_registry.h"
#include "fault/runtime_trap.h"
#include "fault/stop_requests.h"
#include "fault/vector_registry.h"
#include "host/cp437.h"
#include "host/screen.h"
#include "host/terminal.h"
#include "support/dos_path.h"
#include "support/strings.h"
#include "ui/input_dialog.h"
#include "ui/input_line.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/pick_list.h"
#include "ui/screen_writer.h"
#include "ui/sound.h"
#include "ui/windows.h"

namespace driver {
namespace {

StartUpMode g_mode = StartUpMode::Screen;
StartUpResult g_kit_result = StartUpResult::Ready;

std::vector<std::string> g_trace;
std::vector<std::string> g_exit_trace;
// The step that chained the exit procedure at each position of the chain.
const char* g_exit_owner[fault::kMaxExitProcs] = {};

void TraceExit(int position) {
  if (position < 0 || position >= fault::kMaxExitProcs) return;
  const char* owner = g_exit_owner[position];
  g_exit_trace.emplace_back(owner != nullptr ? owner : "?");
}

// ---- The steps that need more than one call --------------------------------

// The screen and keyboard kit: the terminal (screen run) or the null
// presenter with messages as lines on standard error (batch run). Its exit
// procedure gives the terminal back; the kit also handles the break keys,
// which on the host are the stop signals.
void StartScreenKit() {
  if (g_mode == StartUpMode::Screen) {
    switch (host::StartTerminal()) {
      case host::TerminalStart::Started:
        break;
      case host::TerminalStart::NoTerminal:
        g_kit_result = StartUpResult::NoTerminal;
        return;
      case host::TerminalStart::Quit:
        g_kit_result = StartUpResult::Quit;
        return;
    }
  } else {
    SetScreenRun(false);
    env::SetMessageLineWriter([](std::string_view line) noexcept {
      const std::string text = host::Cp437ToUtf8(std::string(line));
      std::fprintf(stderr, "%s\n", text.c_str());
    });
  }
  fault::InstallExitProc([] { host::StopTerminal(); });
  fault::InstallStopHandling();
}

void StartPrinter() {
  ui::InitPrinter();
  fault::InstallExitProc([] { ui::ClosePrinter(); });
}

void StartMouse() {
  ui::InitMouse();
  fault::InstallExitProc([] { ui::MouseExit(); });
}

void StartInputLine() {
  ui::InitInputLine();
  fault::InstallExitProc([] { ui::InputLineExit(); });
}

// ---- The order ---------------------------------------------------------------

struct Step {
  const char* name;
  void (*run)();  // nullptr: the module has no work at run time here
};

// Steps without work: the run-time library is up before main runs; the
// registry's limit is set by the registry's own start-up; the text
// view's display hooks serve only the reader's editor; the date names, the
// CRC tables and the entry list's settings are constants; the elapsed timer
// starts when the body starts it; and the two preset modules set variables
// that nothing in this program reads. They keep their places so that the
// order stays the one the program is built around.
constexpr Step kSteps[] = {
    {"run-time library", nullptr},
    {"screen kit", StartScreenKit},
    {"delay calibration", [] { ui::CalibrateDelay(); }},
    {"text buffer hooks", nullptr},
    {"screen writer", [] { ui::InitScreenWriter(); }},
    {"printer", StartPrinter},
    {"string tables", [] { support::InitStrings(); }},
    {"window manager", [] { ui::InitWindows(host::kNeutralAttribute, false); }},
    {"keyboard", [] { ui::InitKeyboard(); }},
    {"DOS version", [] { support::InitDosPath(); }},
    {"date texts", nullptr},
    {"run-time error trap", [] { fault::InstallTrap(); }},
    {"fatal-error report", [] { fault::InitFatalReport(); }},
    {"open-file registry", [] { fault::InitFileRegistry(); }},
    {"open-file limit", nullptr},  // set to 50 by the registry's start-up
    {"line editor", [] { ui::InitLineEditor(); }},
    {"elapsed timer", nullptr},
    {"mouse", StartMouse},
    {"pick list", [] { ui::InitPickList(); }},
    {"input line", StartInputLine},
    {"CRC tables", nullptr},
    {"preset one", nullptr},
    {"preset two", nullptr},
    {"vector registry", [] { fault::InitVectorRegistry(); }},
    {"archive engine", [] { archive::EngineInit(); }},
    {"entry list", nullptr},
    {"environment lookup", [] { env::InitEnvLookup(); }},
    {"environment", [] { env::InitEnvironment(&PacketList()); }},
};

}  // namespace

StartUpResult StartUp(StartUpMode mode) noexcept {
  g_mode = mode;
  g_kit_result = StartUpResult::Ready;
  g_trace.clear();
  g_exit_trace.clear();
  for (const char*& owner : g_exit_owner) owner = nullptr;
  fault::SetExitTrace(TraceExit);

  for (const Step& step : kSteps) {
    const int before = fault::ExitProcCount();
    if (step.run != nullptr) step.run();
    if (g_kit_result != StartUpResult::Ready) return g_kit_result;
    g_trace.emplace_back(step.name);
    for (int position = before; position < fault::ExitProcCount(); ++position) {
      if (position < fault::kMaxExitProcs) g_exit_owner[position] = step.name;
    }
  }
  return StartUpResult::Ready;
}

const std::string& StartDirectory() noexcept { return env::StartDirectory(); }

const std::vector<std::string>& StartUpTrace() noexcept { return g_trace; }
const std::vector<std::string>& ExitProcTrace() noexcept { return g_exit_trace; }

}  // namespace driver
