"""Replacing a file so that the old or the new one is there, whole, at every moment."""
import os
import shutil


def replace_file(path, write, mode=0o666):
    """Calls write with the stream of the new file. The mode is for a file that is not there yet."""
    new = path.with_name(f".corvane-{os.getpid()}")
    with open(new, "xb", opener=lambda name, flags: os.open(name, flags, mode)) as stream:
        try:
            write(stream)
            stream.flush()
            os.fsync(stream.fileno())
            if path.exists():
                shutil.copymode(path, new)
            new.replace(path)
        finally:
            new.unlink(missing_ok=True)
