#!/usr/bin/env python3
"""Start-up cost of both programs: wall time, CPU time and peak RSS (medians of N runs) for
  version   --version: the program loaded, linked and started, nothing drawn
  none      headless with an empty key script: start-up up to the first key wait
  terminal  the terminal display on a pseudo-terminal, up to the first key wait (real time,
            so the wall time holds the opening fades and CPU is the figure to compare).

  bench/startup.py [BUILD_DIR] [N]
"""
import os
import pty
import statistics
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20


def run_once(argv, tty):
    # Peak RSS from GNU time, which forks and execs the program itself: the rusage of our
    # own child would count the Python process it was forked from.
    rss_file = tempfile.NamedTemporaryFile(prefix="tvk-startup-rss-")
    argv = ["/usr/bin/time", "-q", "-f", "%M", "-o", rss_file.name] + argv
    start = time.perf_counter()
    if tty:
        pid, fd = pty.fork()
        if pid == 0:
            os.environ["TERM"] = "xterm-256color"
            os.execv(argv[0], argv)
        try:  # drain the terminal so the program never blocks on a full pty
            while True:
                if not os.read(fd, 65536):
                    break
        except OSError:
            pass
        os.close(fd)
    else:
        pid = os.fork()
        if pid == 0:
            devnull = os.open("/dev/null", os.O_RDWR)
            for n in (0, 1, 2):
                os.dup2(devnull, n)
            os.execv(argv[0], argv)
    _, _, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    with open(rss_file.name) as f:
        rss = int(f.read().split()[-1])
    return wall, usage.ru_utime + usage.ru_stime, rss


def measure(name, argv, tty=False):
    results = [run_once(argv, tty) for _ in range(runs)]
    wall = statistics.median(r[0] for r in results)
    cpu = statistics.median(r[1] for r in results)
    rss = statistics.median(r[2] for r in results)
    print(f"{name:30} wall {wall * 1000:8.1f} ms  cpu {cpu * 1000:7.1f} ms  peak RSS {rss / 1024:6.1f} MiB")


with tempfile.NamedTemporaryFile("w", prefix="tvk-startup-keys-") as keys:
    for program in ("art/tvkview", "application/tvkapp"):
        path = os.path.join(build, program)
        name = os.path.basename(program)
        measure(f"{name} --version", [path, "--version"])
        measure(f"{name} --display=none", [path, "--display=none", f"--keys={keys.name}"])
        measure(f"{name} --display=terminal", [path, "--display=terminal", f"--keys={keys.name}"], tty=True)
