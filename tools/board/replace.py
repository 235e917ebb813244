"""Replacing a file so that the old or the new one is there, whole, at every moment."""
import os
import shutil


def replace_file(path, write):
    """Calls write with the stream of the new file. The old file's mode is kept."""
    new = path.with_name(f".corvane-{os.getpid()}")
    with open(new, "xb") as stream:
        try:
            write(stream)
            stream.flush()
            os.fsync(stream.fileno())
            if path.exists():
                shutil.copymode(path, new)
            new.replace(path)
        finally:
            new.unlink(missing_ok=True)
