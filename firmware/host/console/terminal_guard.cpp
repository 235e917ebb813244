// The terminal's raw mode, and the handlers that end it.
#include "firmware/host/console/terminal_guard.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>

#include "firmware/host/console/terminal_display.h"
#include "firmware/host/linux.h"

namespace {

// SIGQUIT is left out, as it gets a handler of its own.
constexpr int FatalSignals[] = {SIGHUP,  SIGINT,  SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE, SIGSEGV,
                                SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

// Empty until the settings were read, and emptied again by the first restore, so that a second one
// changes nothing.
std::optional<termios> SavedInput;
bool OutputIsTerminal = false;
volatile sig_atomic_t QuitKeyTyped = 0;

void RestoreInput() {
  if (SavedInput) tcsetattr(STDIN_FILENO, TCSANOW, &*SavedInput);
  SavedInput.reset();
}

void RestoreAll() {
  RestoreInput();
  if (OutputIsTerminal) WriteAll(STDOUT_FILENO, TerminalDisplay::ResetSequence);
}

// With the default action back, the raised signal ends the process, and its parent sees the true
// cause.
void RestoreAndDie(int Signal) {
  RestoreAll();
  std::signal(Signal, SIG_DFL);
  std::raise(Signal);
}

// The first Ctrl-\ only asks; a machine that is stuck never hears of it, and a second one ends the process at once.
void OnQuitKey(int Signal) {
  if (QuitKeyTyped) return RestoreAndDie(Signal);
  QuitKeyTyped = 1;
}

void Catch(int Signal, void (*Handler)(int)) {
  struct sigaction Current{};
  sigaction(Signal, nullptr, &Current);
  // A signal that was already ignored, as SIGHUP is under nohup, stays ignored.
  if (Current.sa_handler == SIG_DFL) std::signal(Signal, Handler);
}

void MakeInputRaw() {
  termios Settings;
  if (tcgetattr(STDIN_FILENO, &Settings) != 0) return;
  SavedInput = Settings;
  // Without ICRNL, Enter arrives as a carriage return.
  Settings.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  Settings.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  Settings.c_cc[VINTR] = Settings.c_cc[VSUSP] = _POSIX_VDISABLE;
  Settings.c_cc[VMIN] = 1;
  Settings.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &Settings);
}

}  // namespace

TerminalGuard::TerminalGuard() {
  OutputIsTerminal = isatty(STDOUT_FILENO);
  if (!OutputIsTerminal && !isatty(STDIN_FILENO)) return;
  for (int Signal : FatalSignals) Catch(Signal, RestoreAndDie);
  Catch(SIGQUIT, OnQuitKey);
  std::atexit(RestoreAll);
  MakeInputRaw();
}

bool TerminalGuard::QuitAsked() const { return QuitKeyTyped; }

TerminalGuard::~TerminalGuard() {
  // RestoreAll still runs at exit, and finds nothing left to do.
  RestoreInput();
  OutputIsTerminal = false;
}
