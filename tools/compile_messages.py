#!/usr/bin/env python3
r"""Turns messages and manual pages into HII string packages, and the C++ that names their strings.

    compile_messages.py NAMESPACE OUTPUT_STEM FILE...

A *.messages file holds named texts. Adjacent quoted pieces are joined, on following indented lines too, and know the
escapes \r \n \t \" and \\. A language's tag begins a translation; a message without one has its English text.

    # A comment.
    language fr-FR "Français"
    NotFound = "%H%s%N: File not found - "
               "'%H%s%N'\r\n"
    Title = "Front Page"
      fr-FR "Page d'accueil"

A manual page, ls.man, becomes the message LsManual, with CR LF line ends. The Shell's help skips empty lines, so
each of them gets a blank.
"""
import re
import struct
import sys
from pathlib import Path

ENGLISH = "en-US"
ESCAPES = {"r": "\r", "n": "\n", "t": "\t", '"': '"', "\\": "\\"}
QUOTED = r'"(?:[^"\\]|\\[rnt"\\])*"'
PIECES = rf"(?P<pieces>(?:\s*{QUOTED})*)"
LANGUAGE_LINE = re.compile(rf"language (?P<tag>[\w-]+){PIECES}")
MESSAGE_LINE = re.compile(rf"(?P<name>[A-Z]\w*) *={PIECES}")
FURTHER_LINE = re.compile(rf"\s+(?P<tag>[\w-]+)?{PIECES}")

# UEFI 2.10, 33.3.6
STRINGS_PACKAGE, UCS2_BLOCK, END_BLOCK = 0x04, b"\x14", b"\x00"
LANGUAGE_NAME_ID, FIRST_MESSAGE_ID = 1, 2


class MessageSet:
    def __init__(self):
        self.languages = {ENGLISH: "English"}
        self.messages = {}  # name -> {language -> text}

    def add(self, place, name, text):
        if name in self.messages:
            sys.exit(f"{place}: error: {name} is defined twice")
        self.messages[name] = {ENGLISH: text}
        return self.messages[name]

    def read_manual(self, path):
        lines = path.read_text("utf-8").splitlines()
        self.add(path, path.stem.capitalize() + "Manual", "".join((line or " ") + "\r\n" for line in lines))

    def read_messages(self, path):
        texts, language = None, ENGLISH
        for number, line in enumerate(path.read_text("utf-8").splitlines(), 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            if found := LANGUAGE_LINE.fullmatch(line):
                self.languages[found["tag"]] = unquote(found["pieces"])
            elif found := MESSAGE_LINE.fullmatch(line):
                texts, language = self.add(f"{path}:{number}", found["name"], unquote(found["pieces"])), ENGLISH
            elif texts and (found := FURTHER_LINE.fullmatch(line)):
                language = found["tag"] or language
                texts[language] = texts.get(language, "") + unquote(found["pieces"])
            else:
                sys.exit(f"{path}:{number}: error: this is no message")

    def check_languages(self):
        for name, texts in self.messages.items():
            for language in texts.keys() - self.languages.keys():
                sys.exit(f"error: {name} is translated into {language}, which no language line declares")

    def package(self, language):
        texts = [self.languages[language]] + [t.get(language, t[ENGLISH]) for t in self.messages.values()]
        blocks = b"".join(UCS2_BLOCK + (text + "\0").encode("utf-16-le") for text in texts) + END_BLOCK
        layout = f"<III32xH{len(language) + 1}s"
        size = struct.calcsize(layout)
        length_and_type = size + len(blocks) | STRINGS_PACKAGE << 24
        return struct.pack(layout, length_and_type, size, size, LANGUAGE_NAME_ID, language.encode()) + blocks


def unquote(pieces):
    text = "".join(piece[1:-1] for piece in re.findall(QUOTED, pieces))
    return re.sub(r"\\(.)", lambda escape: ESCAPES[escape[1]], text)


def header(namespace, names):
    constants = "".join(
        f"inline constexpr MESSAGE {name}{{&Messages, {number}}};\n" for number, name in enumerate(names, FIRST_MESSAGE_ID)
    )
    return (
        f'#pragma once\n\n#include "platform/base/message.h"\n\nnamespace {namespace} {{\n'
        f"extern constinit MESSAGE_SET Messages;\n{constants}}}\n"
    )


def source(namespace, stem, packages):
    return (
        f'#include "{stem.name}.h"\n\nstatic constexpr uint8_t Packages[] = {{{",".join(map(str, packages))}}};\n'
        f"constinit MESSAGE_SET {namespace}::Messages{{Packages}};\n"
    )


def write_if_changed(path, text):
    """An untouched file makes nothing compile again."""
    text = "// Made by tools/compile_messages.py.\n" + text
    if not path.exists() or path.read_text() != text:
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def main(namespace, stem, *files):
    messages, stem = MessageSet(), Path(stem)
    for path in map(Path, files):
        (messages.read_manual if path.suffix == ".man" else messages.read_messages)(path)
    messages.check_languages()
    packages = b"".join(map(messages.package, messages.languages))
    write_if_changed(stem.with_suffix(".h"), header(namespace, messages.messages))
    write_if_changed(stem.with_suffix(".cpp"), source(namespace, stem, packages))


if __name__ == "__main__":
    main(*sys.argv[1:])
