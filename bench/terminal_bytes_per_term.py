#!/usr/bin/env python3
"""Bytes the terminal display writes for tvkapp's start, menu and goodbye under each TERM and
locale, on a pseudo-terminal that answers nothing (so no 24-bit colour unless COLORTERM).

usage: bench/terminal_bytes_per_term.py BUILD_DIR
"""
import os
import pty
import select
import sys
import time

TERMS = ["vt100", "linux", "screen", "tmux-256color", "xterm-256color", "xterm-direct",
         "rxvt-unicode-256color"]


def run(program, env, marker=b"ARTIST", keys=b"\x1b", timeout=20):
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(program, [program], env)
    out = b""
    sent = False
    start = time.time()
    while time.time() - start < timeout:
        r, _, _ = select.select([fd], [], [], 0.1)
        if r:
            try:
                data = os.read(fd, 65536)
            except OSError:
                break
            if not data:
                break
            out += data
        if not sent and marker in out:
            os.write(fd, keys)
            sent = True
    os.waitpid(pid, 0)
    return out


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    program = os.path.join(build, "application", "tvkapp")
    print(f"{'TERM':24} {'LANG':12} {'COLORTERM':10} {'bytes':>8}")
    for term in TERMS:
        for lang, colorterm in (("C.UTF-8", ""), ("C.UTF-8", "truecolor"), ("C", "")):
            env = {"PATH": "/usr/bin:/bin", "TERM": term, "LANG": lang, "COLORTERM": colorterm}
            out = run(program, env)
            print(f"{term:24} {lang:12} {colorterm or '-':10} {len(out):8d}")


if __name__ == "__main__":
    main()
