"""What the seed scripts that make their seeds with openssl share: running it quietly, failing on
its error, and a scratch folder for its inputs beside the output folder named on the command
line."""
import contextlib
import os
import subprocess
import sys
import tempfile


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


@contextlib.contextmanager
def seed_folders():
    """Yields the output folder (made) and a function naming a file in a scratch folder."""
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        yield out, lambda name: os.path.join(work, name)
