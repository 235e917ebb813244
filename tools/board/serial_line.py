"""The machine's serial line, joined to standard input and output so that it behaves as the hosted machine's console."""
import contextlib
import ctypes
import os
import re
import select
import signal
import subprocess
import termios

from .plain_text import COLUMNS, ROWS, PlainText
from .refusal import Refusal

INPUT, OUTPUT = 0, 1
PR_SET_PDEATHSIG = 1
ENDING_SIGNALS = (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM)

SIZE_QUESTION = b"\x1b[6n"
LAUNCHER_STARTS = re.compile(rb"Booting [^\n]*\n")
# The launcher's last words: the status of the reset, and the text that came with it.
FAREWELL = re.compile(rb"\x1b\]corvane;([0-9A-F]+)(?:;([^\x00-\x1f]*))?\a")
UNFINISHED_SEQUENCE = re.compile(rb"\x1b(\[[0-9;?]*|\][^\x00-\x1f]{0,400})?\Z")
RESET_TERMINAL = b"\x1b[0m\x1b[?25h"

# When the machine does not reach the launcher, these last lines of what U-Boot said are shown.
LAST_WORDS = 8
BOOT_WORDS_KEPT = 1 << 16
ESCAPE_SEQUENCE = re.compile(r"\x1b(\[[0-9;?]*[ -/]*[@-~]|.)")

# Terminals spell Home and End in several ways. U-Boot knows one, and would type the tails of the others as text.
KEY_SPELLINGS = {b"\x1b[H": re.compile(rb"\x1b(\[[17]~|OH)"), b"\x1b[F": re.compile(rb"\x1b(\[[48]~|OF)")}

# As on the hosted machine, an escape character begins a key's sequence only when '[' or 'O' follows it, and the rest
# of an unfinished one may follow within 30 ms; otherwise it is the Escape key. U-Boot would take whatever came within
# 10 ms for the rest of a sequence, the end-of-input mark too, so the Escape key goes as two escape characters, which
# U-Boot reads as one Escape.
ESCAPE = b"\x1b"
SEQUENCE_BEGUN = rb"(\[[0-9;]*|\[\[|O)\Z"  # behind the escape character, what may still become a key's sequence
UNFINISHED_KEY = re.compile(rb"\x1b(\Z|" + SEQUENCE_BEGUN + rb")")
ESCAPE_KEY = re.compile(rb"\x1b(?![\[O])|\x1b(?=" + SEQUENCE_BEGUN + rb")")
SEQUENCE_SECONDS = 0.03

# The launcher powers off at the first wait for a key behind this mark. It is repeated, as a reset of the keyboard
# drops what has been typed.
END_OF_INPUT = "\u2404".encode()

# After such a silence the mark is repeated; or, while input may still come, an unfinished line counts as a prompt.
QUIET_SECONDS = 0.2


@contextlib.contextmanager
def raw_terminal():
    """Keys come one by one and unechoed, Ctrl-C, Ctrl-S and Ctrl-Q among them. Ctrl-\\ powers the machine off."""
    saved = os.isatty(INPUT) and termios.tcgetattr(INPUT)
    if saved:
        input_flags, output_flags, control_flags, local_flags, *speeds, characters = termios.tcgetattr(INPUT)
        characters[termios.VINTR] = characters[termios.VSUSP] = b"\0"
        characters[termios.VMIN], characters[termios.VTIME] = 1, 0
        input_flags &= ~(termios.IXON | termios.ICRNL)
        local_flags &= ~(termios.ICANON | termios.ECHO | termios.IEXTEN)
        termios.tcsetattr(INPUT, termios.TCSANOW,
                          [input_flags, output_flags, control_flags, local_flags, *speeds, characters])
    try:
        yield
    finally:
        with contextlib.suppress(OSError, termios.error):
            if saved:
                termios.tcsetattr(INPUT, termios.TCSANOW, saved)
            if os.isatty(OUTPUT):
                os.write(OUTPUT, RESET_TERMINAL)


def write_all(output):
    while output:
        output = output[os.write(OUTPUT, output):]


def input_comes_within(seconds):
    return bool(select.select([INPUT], [], [], seconds)[0])


def end_with_parent():
    ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class SerialLine:
    """Until the launcher starts, U-Boot's own words are hidden, and keys are kept from it as it would drop them."""

    def __init__(self):
        self.reset_status = None
        self.reset_text = ""
        self.ending_signal = 0
        self.launched = False
        self.input_ended = False
        self.after_return = False
        self.keys = b""  # not yet sent
        self.held = b""  # not yet shown
        self.boot_words = b""  # U-Boot's, kept for when it does not boot
        self.plain = None if os.isatty(OUTPUT) else PlainText()

    def run(self, command):
        with raw_terminal(), subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0,
                                              stderr=subprocess.PIPE, start_new_session=True,
                                              preexec_fn=end_with_parent) as qemu:
            for ending in ENDING_SIGNALS:
                signal.signal(ending, lambda number, _: self.end(qemu, number))
            try:
                self.relay(qemu)
                self.show_unfinished_line()
            except BrokenPipeError:
                self.end(qemu, signal.SIGPIPE)
            complaint = qemu.stderr.read().decode(errors="replace")
        if not self.launched and not self.ending_signal and self.reset_status is None:
            raise Refusal(self.why_not_booted(" ".join(complaint.split())))

    def why_not_booted(self, complaint):
        text = ESCAPE_SEQUENCE.sub("", self.boot_words.decode(errors="replace"))
        lines = [line.strip() for line in text.splitlines() if line.strip()][-LAST_WORDS:]
        if complaint or not lines:
            return "the machine did not boot: " + (complaint or "U-Boot refused the launcher")
        return "the machine did not boot. The last that U-Boot printed:" + "".join(f"\n  {line}" for line in lines)

    def end(self, qemu, number):
        if number != signal.SIGQUIT:
            self.ending_signal = number
        elif self.reset_status is None:  # Ctrl-\, the way out, which leaves as a power-off does
            self.reset_status = 0
        qemu.terminate()

    def relay(self, qemu):
        while True:
            wants_keys = self.launched and not self.input_ended and not self.keys
            readable, writable, _ = select.select([qemu.stdout, *[INPUT] * wants_keys], [qemu.stdin] * bool(self.keys),
                                                  [], QUIET_SECONDS)
            if qemu.stdout in readable:
                if not (output := qemu.stdout.read(1 << 16)):
                    return
                (self.show if self.launched else self.watch_boot)(output)
            elif writable:
                with contextlib.suppress(BrokenPipeError):
                    qemu.stdin.write(self.keys[:select.PIPE_BUF])
                self.keys = self.keys[select.PIPE_BUF:]
            elif self.input_ended and not self.keys:
                self.keys = END_OF_INPUT
            elif not readable:
                self.show_unfinished_line()
            if INPUT in readable:
                self.take_keys()

    def take_keys(self):
        typed = self.read_typed()
        text = typed.removeprefix(b"\n") if self.after_return else typed
        for known, others in KEY_SPELLINGS.items():
            text = others.sub(known, text)
        text = ESCAPE_KEY.sub(ESCAPE * 2, text)
        self.keys += text.replace(b"\r\n", b"\r").replace(b"\n", b"\r") or END_OF_INPUT * self.input_ended
        self.after_return = typed.endswith(b"\r")

    def read_typed(self):
        """What is there to read, and the rest of an unfinished key's sequence if it comes in time."""
        typed = os.read(INPUT, 4096)
        self.input_ended = not typed
        while not self.input_ended and UNFINISHED_KEY.search(typed) and input_comes_within(SEQUENCE_SECONDS):
            more = os.read(INPUT, 4096)
            self.input_ended = not more
            typed += more
        return typed

    def watch_boot(self, output):
        self.boot_words = (self.boot_words + output)[-BOOT_WORDS_KEPT:]
        self.held += output
        if SIZE_QUESTION in self.held:
            self.held = self.held.partition(SIZE_QUESTION)[2]
            columns, rows = (0, 0) if self.plain else os.get_terminal_size(OUTPUT)
            self.keys += f"\x1b[{rows or ROWS};{columns or COLUMNS}R".encode()
        if start := LAUNCHER_STARTS.search(self.held):
            self.launched = True
            output, self.held = self.held[start.end():], b""
            # Off the screen, what a terminal showed goes to its scroll-back, the lines said at the start among it.
            scrolled = b"" if self.plain else b"\n" * os.get_terminal_size(OUTPUT).lines
            self.show(scrolled + b"\x1b[H\x1b[2J" + output)

    def show(self, output):
        if self.reset_status is not None:
            return
        output, self.held = self.held + output, b""
        if farewell := FAREWELL.search(output):
            output, self.reset_status = output[:farewell.start()], int(farewell[1], 16)
            self.reset_text = (farewell[2] or b"").decode(errors="replace")
        elif unfinished := UNFINISHED_SEQUENCE.search(output):
            output, self.held = output[:unfinished.start()], unfinished[0]
        write_all(self.plain.feed(output) if self.plain else output)

    def show_unfinished_line(self):
        if self.plain:
            write_all(self.plain.take_all())
