"""What we know of U-Boot: how it is told to boot, and how it keeps variables."""
import os
import struct
import zlib
from pathlib import Path

from .refusal import Refusal
from .replace import replace_file

BINARY = "/usr/lib/u-boot/qemu_arm64/u-boot.bin"
LAUNCHER = "Launcher.efi"

FLASH_SIZE = 64 << 20
ENVIRONMENT_SIZE = 256 << 10
LOAD_ADDRESS = "0x40400000"

# On the system partition. Its header has a reserved field, the magic, the file's length and the CRC-32 of the rest.
VARIABLE_FILE = "ubootefi.var"
VARIABLE_HEADER = struct.Struct("<8x8sII")
VARIABLE_MAGIC = b"UbEfiVa\x01"
OWNER_ONLY = 0o600  # variables hold secrets


def write_flash(path, boot_disk, load_options):
    """Writes an environment that starts the launcher at once."""
    boot = (f"virtio scan; load virtio {boot_disk:x}:1 {LOAD_ADDRESS} {LAUNCHER} && "
            f"bootefi {LOAD_ADDRESS} ${{fdtcontroladdr}}; poweroff")
    entries = ["bootdelay=-2", f"bootcmd={boot}", "bootargs=" + load_options.replace("\\", "\\\\")]
    environment = "".join(entry + "\0" for entry in entries).encode().ljust(ENVIRONMENT_SIZE - 4, b"\0")
    with open(path, "wb") as flash:
        flash.write(struct.pack("<I", zlib.crc32(environment)) + environment)
        flash.truncate(FLASH_SIZE)


def is_variable_store(content):
    body = content[VARIABLE_HEADER.size:]
    return content[:VARIABLE_HEADER.size] == VARIABLE_HEADER.pack(VARIABLE_MAGIC, len(content), zlib.crc32(body))


def read_variables(name):
    """The content of a --vars file; empty if there is none yet."""
    path = Path(name)
    if not path.resolve().parent.is_dir():
        raise Refusal(f"--vars '{name}': No such folder")
    if not os.access(path.resolve().parent, os.W_OK):
        raise Refusal(f"--vars '{name}': Its folder cannot be written")
    if path.exists() and not path.is_file():
        raise Refusal(f"--vars '{name}': Not a plain file")
    content = path.read_bytes() if path.exists() else b""
    if content and not is_variable_store(content):
        raise Refusal(f"--vars '{name}': Damaged, or not a variable file of the AArch64 machine")
    return content


def save_variables(name, content):
    if content and is_variable_store(content):
        replace_file(Path(name).resolve(), lambda stream: stream.write(content), OWNER_ONLY)
