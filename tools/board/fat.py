"""FAT disks, made and read with mtools, and folders that are lent to the machine as such disks."""
import collections
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

from .refusal import Refusal
from .replace import replace_file

SECTOR = 512
PARTITION_START = 1 << 20
CLUSTER = 4096
FREE_SPACE = 512 << 20  # the disk's file is sparse
SYSTEM_PARTITION, FAT32_PARTITION = 0xEF, 0x0C
FAT_NAME = re.compile(r'[^\x00-\x1f"*/:<>?\\|\ud800-\udfff\U00010000-\U0010ffff]+(?<![. ])')


def literal(folder):
    """A folder on a disk as mtools must be told it, which takes brackets for a pattern."""
    return "::/" + "".join(part.replace("[", "[[]") + "/" for part in folder.parts)


class FatDisk:
    """A disk with one FAT32 partition."""

    def __init__(self, path, content_size, system_partition=False):
        self.path = path
        sectors = (2 * content_size + FREE_SPACE) // CLUSTER * (CLUSTER // SECTOR)
        kind = SYSTEM_PARTITION if system_partition else FAT32_PARTITION
        signature = hashlib.sha256(path.name.encode()).digest()[:4]
        with open(path, "wb") as disk:
            disk.write(struct.pack("<440x4s2xB3xB3xII48xH", signature, 0x80, kind, PARTITION_START // SECTOR, sectors,
                                   0xAA55))
            disk.truncate(PARTITION_START + sectors * SECTOR)
        self.tool("mformat", "-F", "-c", str(CLUSTER // SECTOR), "-T", str(sectors), "::")

    def tool(self, name, *arguments, given=b""):
        environment = {**os.environ, "LC_ALL": "C.UTF-8", "MTOOLS_SKIP_CHECK": "1"}
        done = subprocess.run([name, "-i", f"{self.path}@@{PARTITION_START}", *arguments], input=given, env=environment,
                              capture_output=True, start_new_session=True)
        if done.returncode != 0:
            raise Refusal(f"{name}: {' '.join(done.stderr.decode(errors='replace').split())}")
        return done.stdout

    def make_folder(self, name):
        self.tool("mmd", literal(name.parent) + name.name)

    def copy_in(self, paths, folder=Path()):
        if paths:
            self.tool("mcopy", "-s", "-m", "-Q", *map(os.path.abspath, paths), literal(folder))

    def copy_out(self, folder):
        folder.mkdir()
        if self.names():
            self.tool("mcopy", "-s", "-m", "-Q", "::*", folder)

    def names(self):
        """The paths of all files and folders."""
        try:
            listing = self.tool("mdir", "-/", "-a", "-b", "::").decode(errors="replace")
        except Refusal:
            self.tool("mdir", "::")  # to tell an empty disk from a damaged one
            return set()
        return {Path(line.removeprefix("::/")) for line in listing.splitlines()}

    def write(self, name, content):
        self.tool("mcopy", "-", f"::{name}", given=content)

    def read(self, name):
        return self.tool("mcopy", f"::{name}", "-") if Path(name) in self.names() else None


MOST_NAMED_FOR_EACH_REASON = 5
REASONS = {  # what follows a name, and what follows a count
    "name": ("a name that FAT cannot hold", "names that FAT cannot hold"),
    "link": ("a link", "links"),
    "other": ("neither a file nor a folder", "things that are neither files nor folders"),
    "case": ("the name differs from '{}' only in case", "names that differ only in case"),
}


def walk_tree(root, folder=Path()):
    """Each entry of a folder, each folder before what it holds, with why it is left out: a key of REASONS and the text
    for its braces; None where it is lent. Nothing below what is left out is walked, and links are left out, so that
    nothing leads out of the folder.

    FAT cannot hold two names that differ only in case, and neither must stand for the other: both are left out."""
    entries = sorted(os.scandir(root / folder), key=lambda entry: entry.name)
    spellings = collections.defaultdict(list)
    for entry in entries:
        if is_plain(entry) and FAT_NAME.fullmatch(entry.name):
            spellings[entry.name.upper()].append(entry.name)
    for entry in entries:
        if entry.is_symlink():
            why = ("link", "")
        elif not is_plain(entry):
            why = ("other", "")
        elif not FAT_NAME.fullmatch(entry.name):
            why = ("name", "")
        else:
            twins = [name for name in spellings[entry.name.upper()] if name != entry.name]
            why = ("case", twins[0]) if twins else None
        yield folder / entry.name, why
        if why is None and entry.is_dir(follow_symlinks=False):
            yield from walk_tree(root, folder / entry.name)


def is_plain(entry):
    return entry.is_dir(follow_symlinks=False) or entry.is_file(follow_symlinks=False)


def list_tree(root):
    """The plain files and folders that FAT can name, each folder before what it holds."""
    return (name for name, why in walk_tree(root) if why is None)


def describe_left_out(option, left_out):
    """A line for each name that a folder leaves out, with the reason; for a reason with very many, the first few and a
    count of the rest. The folder is named as the user gave it, and bytes that are no character become U+FFFD."""
    start = f"corvane: --dir '{option}' leaves out "
    lines, counts = [], collections.Counter()
    for name, (reason, detail) in left_out:
        counts[reason] += 1
        if counts[reason] <= MOST_NAMED_FOR_EACH_REASON:
            lines.append(f"{start}'{name}': {REASONS[reason][0].format(detail)}")
    for reason, (_, many) in REASONS.items():
        if counts[reason] > MOST_NAMED_FOR_EACH_REASON:
            lines.append(f"{start}{counts[reason] - MOST_NAMED_FOR_EACH_REASON} more {many}")
    return [os.fsencode(line).decode(errors="replace") for line in lines]


def fingerprint(path):
    """What is at a path: None for nothing, and else something that is equal where the content is."""
    if path.is_symlink() or (path.exists() and not path.is_file() and not path.is_dir()):
        return "other"
    if not path.is_file():
        return "folder" if path.is_dir() else None
    with open(path, "rb") as stream:
        return hashlib.file_digest(stream, "sha256").digest()


class FolderDisk:
    """A folder's copy on a disk. What the machine changed is copied back, but never over a change of the host's."""

    def __init__(self, folder, work):
        self.folder = folder.resolve()
        self.work = work
        walked = list(walk_tree(self.folder))
        self.left_out = [(name, why) for name, why in walked if why]
        self.lent = {name: fingerprint(self.folder / name) for name, why in walked if not why}
        size = sum((self.folder / name).stat().st_size + CLUSTER for name in self.lent)
        self.disk = FatDisk(work.with_suffix(".img"), size)
        for name, tree in self.stage().items():
            if name.parts:
                self.disk.make_folder(name)
            self.disk.copy_in(list(tree.iterdir()), name)
        if missing := self.lent.keys() - self.disk.names():
            raise Refusal(f"'{folder / min(missing)}' cannot be put on a FAT disk under that name")

    def stage(self):
        """Trees of just what is lent, for mcopy, which follows links; each by the folder that it goes into.

        On its way down mcopy would take a[1] for a1, so a folder with a bracket begins a tree of its own."""
        trees = {Path(): self.work / "tree0"}
        places = dict(trees)
        places[Path()].mkdir(parents=True)
        for name, content in self.lent.items():
            place = places[name.parent] / name.name
            if content != "folder":
                place.symlink_to(self.folder / name)
                continue
            if "[" in name.name:
                place = trees[name] = self.work / f"tree{len(trees)}"
            place.mkdir()
            places[name] = place
        return trees

    def copy_back(self):
        """Says whether it worked. If not, the disk is kept, as it holds the only copy of the machine's changes."""
        try:
            self.apply_changes()
            return True
        except (Refusal, OSError) as error:
            kept = shutil.move(self.disk.path, tempfile.mkdtemp(prefix="corvane-kept-"))
            print(f"corvane: cannot copy back to '{self.folder}': {error}; its disk is '{kept}'", file=sys.stderr)
            return False

    def apply_changes(self):
        returned = self.work / "returned"
        self.disk.copy_out(returned)
        now = {name: fingerprint(returned / name) for name in list_tree(returned)}
        gone = [name for name, old in self.lent.items()
                if name not in now or (now[name] == "folder") != (old == "folder")]
        changed = [name for name, new in now.items() if new != self.lent.get(name)]
        for name in reversed(gone):
            self.remove(name)
        for name in changed:
            self.store(name, returned / name, None if name in gone else self.lent.get(name))

    def is_untouched(self, name, expected):
        path = self.folder / name
        return path.parent.is_dir() and path.parent.resolve() == path.parent and fingerprint(path) == expected

    def remove(self, name):
        path = self.folder / name
        if not self.is_untouched(name, self.lent[name]):
            return
        if path.is_file():
            path.unlink()
        elif not any(path.iterdir()):
            path.rmdir()

    def store(self, name, source, expected):
        path = self.folder / name
        if self.is_untouched(name, fingerprint(source)):
            return
        if not self.is_untouched(name, expected):
            if source.is_dir():
                return
            path = self.free_name(name)
            print(f"corvane: '{self.folder / name}' is not as it was lent; the machine's is '{path}'", file=sys.stderr)
        if source.is_dir():
            path.mkdir()
        else:
            with open(source, "rb") as content:
                replace_file(path, lambda stream: shutil.copyfileobj(content, stream))

    def free_name(self, name):
        path = self.folder / f"{'-'.join(name.parts)}.qemu"
        while os.path.lexists(path):
            path = path.with_name(path.name + "~")
        return path
