"""What U-Boot draws on a terminal, as lines of plain text. The rules are those of the hosted machine's PlainDisplay:
a line reads as it last stood however it was edited, and one that wrapped stays one line."""
import codecs
import re

COLUMNS, ROWS = 80, 25
PIECE = re.compile(r"\x1b\[(?P<row>\d+);(?P<column>\d+)H|\x1b\[[0-9;?]*[@-~]|\x1b[78E]"
                   r"|(?P<text>[^\x1b\r\n\b]+)|[\r\n\b]")
ROW_IS_FULL = "\x1bE"  # from the launcher


class PlainText:
    def __init__(self):
        self.decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")
        self.row = self.column = 0
        self.cursor_visible = True
        self.output = []
        # Rows and cells are counted from the first that the screen ever had, so that scrolling does not change them.
        self.scrolled_rows = 0
        self.line_start = 0
        self.line = ""
        self.given_out = ""  # the line as it stood when it last had to be shown unfinished

    def feed(self, data):
        """Returns the lines that the data finishes."""
        for piece in PIECE.finditer(self.decoder.decode(data)):
            if piece["text"]:
                self.write(piece["text"])
            elif piece["row"]:
                self.row, self.column = int(piece["row"]) - 1, int(piece["column"]) - 1
            else:
                self.obey(piece[0])
        return self.take()

    def take_all(self):
        """Returns what is new of the unfinished line."""
        self.give_out_line()
        return self.take()

    def take(self):
        output, self.output = self.output, []
        return "".join(output).encode()

    def obey(self, control):
        if control == "\r":
            self.column = 0
        elif control == "\b":
            self.column = max(self.column - 1, 0)
        elif control == "\n":
            self.next_row(runs_on=False)
        elif control == ROW_IS_FULL:
            self.column = 0
            self.next_row(runs_on=self.cursor_visible)
        elif control in ("\x1b[?25h", "\x1b[?25l"):
            self.cursor_visible = control.endswith("h")
        elif control == "\x1b[2J":
            if self.line:
                self.end_line()
            self.row = self.column = self.scrolled_rows = self.line_start = 0

    def row_start(self):
        return (self.scrolled_rows + self.row) * COLUMNS

    def write(self, text):
        cell = self.row_start() + self.column
        if cell < self.line_start or self.row_start() > self.line_start + len(self.line):
            if self.line:
                self.end_line()
            self.line_start = self.row_start()
        offset = cell - self.line_start
        self.line = self.line[:offset].ljust(offset) + text + self.line[offset + len(text):]
        self.column += len(text)

    def next_row(self, runs_on):
        if self.row == ROWS - 1:
            self.scrolled_rows += 1
        else:
            self.row += 1
        if not runs_on:
            self.end_line()
            self.line_start = self.row_start() + self.column

    def give_out_line(self):
        """What has been given out cannot be taken back: a line that changed there is printed anew."""
        kept = self.line.startswith(self.given_out)
        self.output.append(self.line[len(self.given_out):] if kept else "\n" + self.line)
        self.given_out = self.line

    def end_line(self):
        self.give_out_line()
        self.output.append("\n")
        self.line = self.given_out = ""
