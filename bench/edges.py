#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Figures at the edges of the tool: how long a decode takes to end after
SIGINT (pieces of every size), and the peak memory of a conversion of a
32 MiB input of each shape, measured with /usr/bin/time -v (an encoding is
cancelled after a minute: see shapes()).

    bench/edges.py [path/to/quendavir-cli] [cancel|memory]...

Each figure is one run; the CPU is printed first (the figures depend on it).
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

MIB = 1024 * 1024


def cpu():
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip() + f", {os.cpu_count()} cores"
    return "unknown CPU"


def environment(home):
    env = dict(os.environ, XDG_DATA_HOME=home, QUENDAVIR_PW="password1", LC_ALL="C")
    return env


def cancel_latency(tool, home, pieces, delay):
    """Seconds from SIGINT, `delay` s after the start, to the end of a decode
    of `pieces` header-only pieces."""
    with tempfile.TemporaryDirectory() as folder:
        text = os.path.join(folder, "in")
        with open(text, "w") as f:
            f.write("ENCRYPT:\n\n" * pieces)
        args = [tool, "decode", text, "-o", os.path.join(folder, "out"), "--password-env", "QUENDAVIR_PW"]
        started = time.monotonic()
        process = subprocess.Popen(args, env=environment(home), stderr=subprocess.PIPE)
        time.sleep(delay)
        signalled = time.monotonic()
        process.send_signal(signal.SIGINT)
        _, err = process.communicate()
        ended = time.monotonic()
        left = os.listdir(folder)
        return process.returncode, ended - signalled, signalled - started, left


def peak_memory(tool, home, command, text, extra=(), stop_after=None):
    """Peak resident set in bytes of one conversion of `text` (bytes); with
    `stop_after`, the conversion is cancelled (SIGINT) after that many
    seconds. GNU time ignores SIGINT while it waits, and still reports."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "in")
        with open(path, "wb") as f:
            f.write(text)
        args = ["/usr/bin/time", "-v", tool, command, path, "-o", os.path.join(folder, "out"),
                "--password-env", "QUENDAVIR_PW", *extra]
        process = subprocess.Popen(args, env=environment(home), stderr=subprocess.PIPE, text=True,
                                   start_new_session=True)
        try:
            _, err = process.communicate(timeout=stop_after)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGINT)
            _, err = process.communicate()
        match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", err)
        return process.returncode, int(match.group(1)) * 1024 if match else None


def shapes():
    """32 MiB inputs by shape (a decode reads any characters after a header:
    the cipher text need not be one the encoder wrote), and None or the
    seconds after which the conversion is cancelled."""
    size = 32 * MIB
    two = "\u00e9".encode()  # 2 bytes in UTF-8, in code page 1252
    four = "\U0001F600".encode()  # 4 bytes in UTF-8, in no code page: refused after the check
    yield "one line", "decode", b"ENCRYPT:" + b"x" * (size - 8), (), None
    yield "header-only pieces", "decode", b"ENCRYPT:\n\n" * (size // 10), (), None
    yield "2-byte characters", "decode", b"ENCRYPT:" + two * ((size - 8) // 2), ("--codepage", "1252"), None
    yield "4-byte characters", "decode", b"ENCRYPT:" + four * ((size - 8) // 4), (), None
    yield "pieces of 960", "decode", (b"ENCRYPT:" + b"y" * 960 + b"\n\n") * (size // 970), (), None
    # Encoding in pieces searches about half a second a piece, so a 32 MiB text
    # would take hours. What it holds is there before the first search (the
    # text, the list of its parts) or the same for every piece (the search's
    # own buffers; each piece is written out as it is found), so the peak of
    # a minute's encoding is the peak of the whole.
    letter = b"a line of a long letter, at five.\n" * (size // 34 + 1)
    yield "encode: one line", "encode", b"x" * size, ("--pieces",), 60
    yield "encode: lines of 34", "encode", letter[:size], ("--pieces",), 60
    yield "encode: lines of 34, --crlf", "encode", letter[:size], ("--pieces", "--crlf"), 60
    yield "encode: 2-byte characters", "encode", two * (size // 2), ("--pieces", "--codepage", "1252"), 60
    yield "encode: 4-byte characters", "encode", four * (size // 4), ("--pieces",), 60


def main():
    tool = sys.argv[1] if len(sys.argv) > 1 else "build/test/cli/quendavir-cli"
    parts = sys.argv[2:] or ["cancel", "memory"]
    print(f"CPU: {cpu()}")
    with tempfile.TemporaryDirectory() as home:
        if "cancel" in parts:
            print("\nSIGINT during a decode of header-only pieces")
            print(f"{'pieces':>10} {'signal at':>10} {'status':>6} {'seconds to end':>15}")
            for pieces in (1_000_000, 3_300_000):
                for delay in (0.3, 3.0):
                    status, latency, _, left = cancel_latency(tool, home, pieces, delay)
                    print(f"{pieces:>10,} {delay:>9.1f}s {status:>6} {latency:>15.3f}" +
                          (f"  left: {left}" if left != ["in"] else ""))
        if "memory" in parts:
            print("\nPeak resident memory (/usr/bin/time -v); 'above' leaves out the process alone")
            _, alone = peak_memory(tool, home, "decode", b"ENCRYPT:abc")
            print(f"the process alone: {alone / MIB:.1f}Mi")
            print(f"{'input':<28} {'size':>10} {'status':>6} {'peak':>10} {'ratio':>6} {'above':>6}")
            for name, command, text, extra, stop_after in shapes():
                status, peak = peak_memory(tool, home, command, text, extra, stop_after)
                ratio = peak / len(text) if peak else float("nan")
                above = (peak - alone) / len(text) if peak else float("nan")
                print(f"{name:<28} {len(text) / MIB:>8.2f}Mi {status:>6} {peak / MIB:>8.1f}Mi {ratio:>6.2f} "
                      f"{above:>6.2f}")


if __name__ == "__main__":
    main()
