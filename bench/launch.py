#!/usr/bin/env python3
"""Launch benchmark: how long a player waits for the window after
scripts/run.sh on a build that is already up to date.

Runs scripts/run.sh once first, which builds what is not up to date (its
time is printed apart), then --runs times more, all under an Xvfb of its
own, and reports for each run the time from the start of scripts/run.sh to
the start of the client (the scripts' own part: setup, configure check,
build check) and to the main window titled "Quellmoor" on the screen, and
the median. The client is closed once
its window shows. The machine's load average is printed with the figures.
A benchmark: it reports, it never fails a build, and never runs in CI.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.dirname(here)
sys.path.insert(0, here)

from whole_client import start_xvfb, stop  # noqa: E402


def log(text):
    print(text, file=sys.stderr, flush=True)


def load_average():
    return "%.2f %.2f %.2f" % os.getloadavg()


def program_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


def window_shown(env):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quellmoor$"], env=env,
                           capture_output=True, text=True, timeout=30)
    return found.stdout.strip() != ""


def launch(env, log_file, window_wait):
    """One scripts/run.sh to the window; returns (seconds to the client's
    start, seconds to the window)."""
    start = time.monotonic()
    # run.sh ends by replacing itself with the client, so the process's name
    # tells when the scripts are done.
    program = subprocess.Popen([os.path.join(top, "scripts", "run.sh")], env=env, stdout=log_file,
                               stderr=subprocess.STDOUT, start_new_session=True)
    try:
        client_start = None
        while client_start is None:
            if program.poll() is not None:
                sys.exit("launch: scripts/run.sh ended (status %d) before the client started; see %s" %
                         (program.returncode, log_file.name))
            if program_name(program.pid) == "brindle":
                client_start = time.monotonic() - start
            else:
                time.sleep(0.005)
        deadline = time.monotonic() + window_wait
        while not window_shown(env):
            if program.poll() is not None:
                sys.exit("launch: the client ended (status %d) before its window showed; see %s" %
                         (program.returncode, log_file.name))
            if time.monotonic() > deadline:
                sys.exit("launch: no window within %d s of the client's start" % window_wait)
            time.sleep(0.02)
        return client_start, time.monotonic() - start
    finally:
        if program.poll() is None:
            try:
                os.killpg(program.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        stop(program)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3, help="timed launches (default 3)")
    parser.add_argument("--window-wait", type=int, default=120,
                        help="seconds the client has to show its window (default 120)")
    args = parser.parse_args()

    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="launch-home-")
    # The client keeps its settings under HOME: a home of its own leaves the
    # player's alone.
    env = dict(os.environ, HOME=home, DISPLAY=display, NO_AT_BRIDGE="1", GDK_BACKEND="x11")
    try:
        with open(os.path.join(home, "run.log"), "w") as log_file:
            log("first scripts/run.sh (builds build/release if it is not up to date); load average %s" %
                load_average())
            scripts, window = launch(env, log_file, args.window_wait)
            log("  scripts %.2f s, window %.2f s" % (scripts, window))
            load_before = load_average()
            runs = []
            for n in range(args.runs):
                runs.append(launch(env, log_file, args.window_wait))
            load_after = load_average()
    finally:
        stop(xvfb)
    shutil.rmtree(home, ignore_errors=True)

    print("scripts/run.sh to the window, build up to date (%d runs)" % args.runs)
    print("load average before %s, after %s; %d cores" % (load_before, load_after, os.cpu_count() or 0))
    for n, (scripts, window) in enumerate(runs, 1):
        print("  run %d: window %.2f s (scripts %.2f s, client %.2f s)" % (n, window, scripts, window - scripts))
    print("  median: window %.2f s (scripts %.2f s)" % (statistics.median(w for _, w in runs),
                                                      statistics.median(s for s, _ in runs)))


if __name__ == "__main__":
    main()
