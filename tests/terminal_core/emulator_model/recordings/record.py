#!/usr/bin/env python3
"""Records what a full-screen program writes to a 120 x 32 terminal while keys
are typed into it, for the tmux differential test. The program is killed at
the end, so the recording ends on its screen.

Usage: record.py OUTPUT -- PROGRAM ARGS...  (keys are fixed per program below)"""
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time

KEYS = {
    "vim": [b":syntax on\r", b":set number\r", b"Go", "wide \u4e2d\u6587 caf\u00e9\x1b".encode(), b"gg", b"/printf\r"],
    "less": [b" ", b"/return\r", b"n"],
    "top": [b"", b"M"],
    # Two searches: nano hides the cursor while it lights the match.
    "nano": [b"\x17", b"drain\r", b"\x17", b"KEYS\r"],
}


def main():
    output, program = sys.argv[1], sys.argv[3:]
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 32, 120, 0, 0))
        os.environ.update(TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        os.execvp(program[0], program)
    data = bytearray()

    def drain(seconds):
        end = time.time() + seconds
        while time.time() < end:
            ready, _, _ = select.select([fd], [], [], 0.05)
            if ready:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                data.extend(chunk)

    drain(1.5)
    for key in KEYS[os.path.basename(program[0])]:
        os.write(fd, key)
        drain(0.6)
    os.kill(pid, signal.SIGKILL)
    with open(output, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
