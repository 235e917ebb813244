// Chooses the back end, reads standard input, and decides when output is handed on.
#include "firmware/host/console/standard_console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "firmware/host/console/terminal_display.h"

namespace {

constexpr uint64_t TickPeriod = 25 * TicksPerMillisecond;
constexpr int SequenceMilliseconds = 30;  // after which an escape character is the Escape key
constexpr SCREEN_SIZE StandardSize{80, 25};

bool InputComes(int Milliseconds) {
  pollfd Input{STDIN_FILENO, POLLIN, 0};
  return poll(&Input, 1, Milliseconds) > 0;
}

SCREEN_SIZE WindowSize() {
  winsize Window{};
  ioctl(STDOUT_FILENO, TIOCGWINSZ, &Window);
  return Window.ws_col && Window.ws_row ? SCREEN_SIZE{Window.ws_col, Window.ws_row} : StandardSize;
}

std::unique_ptr<Display> ChooseDisplay() {
  if (isatty(STDOUT_FILENO)) return std::make_unique<TerminalDisplay>(STDOUT_FILENO, WindowSize());
  return std::make_unique<PlainDisplay>(STDOUT_FILENO);
}

// A terminal has the modes that fit its window and mode 0, which every console has. It starts in one that fills it.
SCREEN_SETUP SetUpScreen(Display& Shown) {
  SCREEN_SETUP Setup{.Shown = &Shown};
  if (!isatty(STDOUT_FILENO)) return Setup;
  SCREEN_SIZE Window = WindowSize();
  for (SCREEN_SIZE& Mode : std::span{Setup.Modes}.subspan(1))
    if (Mode.Columns > Window.Columns || Mode.Rows > Window.Rows) Mode = {};
  Setup.FirstMode = std::ranges::find(Setup.Modes, Window) - Setup.Modes.begin();
  if (Setup.FirstMode == Setup.Modes.size()) Setup.Modes.push_back(Window);
  return Setup;
}

}  // namespace

StandardConsole::StandardConsole()
    : InputIsTerminal(isatty(STDIN_FILENO)),
      Shown(ChooseDisplay()),
      Inner(SetUpScreen(*Shown)),
      Ticker(OrEmpty(Event::Create<&StandardConsole::Tick>(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_NOTIFY, this))) {
  Inner.Keys.Refill = [this] { ReadInput(); };
  Inner.Keys.OnRead = [this](const EFI_KEY_DATA& Key) { Prompt.Read(Key.Key.UnicodeChar); };
  Inner.Output.OnText = [this](std::u16string_view Text, size_t Attribute) { Prompt.Shown(Text, Attribute); };
  Inner.Output.OnAttribute = [this](size_t Attribute) { Prompt.ColorSet(Attribute); };
  Inner.Output.OnModeAsked = [this] { Prompt.SizeAsked(); };
  Ignore(Ticker.SetTimer(TimerPeriodic, TickPeriod));
}

StandardConsole::~StandardConsole() { Inner.Output.Flush(true); }

// A stream's keys wait until they are asked for, or the Shell would act on a Ctrl-S that is meant for an editor. Only
// Ctrl-C does not wait, as nobody asks for it.
void StandardConsole::Tick() {
  if (Guard.QuitAsked()) RuntimeServices->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  ReadInput();
  Inner.Keys.PressEarly(ControlKey(u'c'));
  Inner.Output.Flush(false);
}

void StandardConsole::BeforeSleep(Host::SLEEP& Sleep) {
  Inner.Output.Flush(false);
  if (WantsInput()) Sleep.Descriptors.push_back({STDIN_FILENO, POLLIN, 0});
}

void StandardConsole::AfterSleep(const Host::SLEEP&) { ReadInput(); }

void StandardConsole::OnKeyWait(bool) {
  Inner.Output.Flush(true);
  if (!InputEnded || Inner.Keys.HasKeysToType()) return;
  if (!Prompt.LineUnfinished()) Prompt.EndRun();
  Inner.Keys.Type(CharacterKey(CHAR_CARRIAGE_RETURN));
}

void StandardConsole::ReadInput() {
  if (!WantsInput() || !InputComes(0)) return;
  RaisedTpl NoTicks{TPL_NOTIFY};
  for (int Patience = 0; !InputEnded && InputComes(Patience); Patience = SequenceMilliseconds) {
    char Buffer[4096];
    ssize_t Count = read(STDIN_FILENO, Buffer, sizeof Buffer);
    InputEnded = Count == 0 || (Count < 0 && errno != EINTR && errno != EAGAIN);
    if (Count > 0) Deliver(Decoder.Feed({Buffer, static_cast<size_t>(Count)}));
    if (!Decoder.HoldsBytes()) return;
  }
  Deliver(Decoder.Finish());
}

void StandardConsole::Deliver(const std::vector<EFI_KEY_DATA>& Keys) {
  for (const EFI_KEY_DATA& Key : Keys) {
    if (InputIsTerminal) {
      Inner.Keys.Press(Key);
    } else {
      Inner.Keys.Type(Key);
    }
  }
}
