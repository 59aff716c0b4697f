#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Figures at the edges of the tool: how long a decode takes to end after
SIGINT (pieces of every size), and the peak memory of a conversion of a
32 MiB input of each shape, measured with /usr/bin/time -v.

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


def peak_memory(tool, home, command, text, extra=()):
    """Peak resident set in bytes of one conversion of `text` (bytes)."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "in")
        with open(path, "wb") as f:
            f.write(text)
        args = ["/usr/bin/time", "-v", tool, command, path, "-o", os.path.join(folder, "out"),
                "--password-env", "QUENDAVIR_PW", *extra]
        result = subprocess.run(args, env=environment(home), capture_output=True, text=True)
        match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr)
        return result.returncode, int(match.group(1)) * 1024 if match else None


def shapes():
    """32 MiB inputs to decode, by shape (the cipher text need not be one the
    encoder wrote: a decode reads any characters after a header)."""
    size = 32 * MIB
    yield "one line", "decode", b"ENCRYPT:" + b"x" * (size - 8), ()
    yield "header-only pieces", "decode", b"ENCRYPT:\n\n" * (size // 10), ()
    two = "\u00e9".encode()  # 2 bytes in UTF-8, in code page 1252
    yield "2-byte characters", "decode", b"ENCRYPT:" + two * ((size - 8) // 2), ("--codepage", "1252")
    four = "\U0001F600".encode()  # 4 bytes in UTF-8, in no code page: refused after the check
    yield "4-byte characters", "decode", b"ENCRYPT:" + four * ((size - 8) // 4), ()
    yield "pieces of 960", "decode", (b"ENCRYPT:" + b"y" * 960 + b"\n\n") * (size // 970), ()
    # Encoding in pieces searches ~1 s a piece: a 32 MiB text would take days, so
    # the encoder is measured on 256 KiB and the ratio given for that size.
    yield "tiny (the process alone)", "decode", b"ENCRYPT:abc", ()
    yield "encode --pieces (256 KiB)", "encode", (b"a line of a long letter, at five.\n" * 8000)[:256 * 1024], ("--pieces",)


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
            print("\nPeak resident memory (/usr/bin/time -v)")
            print(f"{'input':<28} {'size':>10} {'status':>6} {'peak':>10} {'ratio':>6}")
            for name, command, text, extra in shapes():
                status, peak = peak_memory(tool, home, command, text, extra)
                ratio = peak / len(text) if peak else float("nan")
                print(f"{name:<28} {len(text) / MIB:>8.2f}Mi {status:>6} {peak / MIB:>8.1f}Mi {ratio:>6.2f}")


if __name__ == "__main__":
    main()
