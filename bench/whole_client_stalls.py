#!/usr/bin/env python3
"""Whole-client stall benchmark: what the player feels while a server floods.

The release client (built with BRINDLE_TEST_SERVERS=ON, as whole_client.py
builds it) runs under its own Xvfb and takes, over TLS from a loopback
streamer, one flood after another, each in a fresh run:

  lines            the realistic corpus, below the scrollback bound
  lines at bound   the same with a small scrollback bound, so that old lines
                   are dropped all through the flood
  login tags       a login tag on every line, a few names in turn
  ids and logins   a new client id and a login of one name on every line
  new sounds       a sound tag with a name not heard before on every line
  popup colours    colour-dense text appended to a popup window
  config tags      a settings change ("config" tag) on every line

For each it reports the worst gap between two ticks of the window (the
client's BRINDLE_TEST_TICK_GAPS hook: the main tick is due every 20 ms) and
the worst and median delay of a line typed during the flood (xdotool, Return
through XTest) until it reached the server. A stall shows as a figure. A
benchmark: it reports, it never fails a build.
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.dirname(here)
sys.path.insert(0, here)

import whole_client_corpus  # noqa: E402
from whole_client import (build_client, connected_client, log, proc_cpu_seconds, start_xvfb, stop,  # noqa: E402
                          type_through_flood)
from whole_client_corpus import bare_tag, tag  # noqa: E402

mib = 1 << 20
esc = "\x1b["


def plain_line(rng, i):
    return "Line %d of the flood: %s\n" % (i, " ".join(rng.choice(["a", "grey", "wolf", "howls", "in", "the",
                                                                    "dark", "forest", "north"])
                                                         for _ in range(rng.randint(4, 12))))


def tagged_flood(count, make_tag, seed):
    rng = random.Random(seed)
    return "".join(make_tag(i) + plain_line(rng, i) for i in range(count)).encode("latin-1")


def popup_colours(size, seed):
    rng = random.Random(seed)
    out = [tag("window_create", "bench\nBench popup\n60 20\nbench\n")]
    total = 0
    while total < size:
        # A colour change before every character.
        line = "".join("%s%dm%s%dm%s" % (esc, rng.randint(0, 1), esc, rng.randint(30, 37), rng.choice("abcdefgh "))
                       for _ in range(rng.randint(20, 70)))
        block = tag("append", "bench") + line + esc + "0m\n" + bare_tag("unappend")
        out.append(block)
        total += len(block)
    return "".join(out).encode("latin-1")


config_words = ["direction_buttons enable", "direction_buttons disable", "fkey_buttons enable",
                "fkey_buttons disable", "exp_bar enable", "exp_bar disable"]


def floods(args):
    login = tag("login", "Bench")
    realistic = whole_client_corpus.generate(int(args.size * mib), args.seed, "realistic")
    return [
        ("lines", realistic, {}),
        ("lines at bound", realistic, {"BRINDLE_TEST_SCROLLBACK": args.bound}),
        ("login tags", tagged_flood(args.tags, lambda i: tag("login", "Bench%d" % (i % 4)), args.seed), {}),
        ("ids and logins", tagged_flood(args.tags, lambda i: tag("uuid", "bench%did" % (i % 2)) + login,
                                        args.seed), {}),
        ("new sounds", login.encode() + tagged_flood(args.sounds, lambda i: tag("sound", "bench/new%d.ogg" % i),
                                                      args.seed), {}),
        ("popup colours", login.encode() + popup_colours(int(args.popup_size * mib), args.seed), {}),
        ("config tags", login.encode() + tagged_flood(args.tags, lambda i: tag("config", config_words[i % 6]),
                                                       args.seed), {}),
    ]


def flood(streamer, typist, rng, interval, prefix, patience):
    """As whole_client.flood, with the figures this benchmark needs, and
    patience for a client that stops reading for a while (a stall is what
    it measures). Returns (seconds until a line typed after the corpus
    reached the server, delays of the lines typed during the flood)."""
    answered, presses = type_through_flood(streamer, typist, rng, interval, prefix, patience,
                                           "whole_client_stalls")
    latencies = []
    for label, pressed in presses:
        arrived = streamer.wait_line(label.encode(), 0)
        if arrived is None:
            log("whole_client_stalls: the line %s typed during the flood did not arrive" % label)
        else:
            latencies.append(arrived - pressed)
    return answered - streamer.flood_start, latencies


def worst_gap(path, start, end):
    """The worst tick gap (seconds) the client wrote for the time from start
    to end (CLOCK_MONOTONIC, as time.monotonic)."""
    worst = 0.0
    try:
        with open(path) as f:
            for row in f:
                fields = row.split()
                if len(fields) != 2:
                    continue
                at, gap = int(fields[0]) / 1e6, int(fields[1]) / 1e6
                # A row covers the second or more before it.
                if at >= start and at - gap <= end + 1.0:
                    worst = max(worst, gap)
    except OSError:
        return None
    return worst


def run_flood(args, client, certs, display, name, corpus, extra_env, rng):
    gaps_dir = tempfile.mkdtemp(prefix="whole-client-stalls-")
    gaps = os.path.join(gaps_dir, "tick_gaps.txt")
    try:
        with connected_client(client, certs, display, corpus, "whole_client_stalls",
                              dict(extra_env, BRINDLE_TEST_TICK_GAPS=gaps)) as c:
            streamer, typist, program = c.streamer, c.typist, c.program
            time.sleep(1.0)
            idle_start = time.monotonic()
            time.sleep(2.0)
            idle_gap = worst_gap(gaps, idle_start, time.monotonic())
            log("%s: streaming %d bytes" % (name, len(corpus)))
            cpu0 = proc_cpu_seconds(program.pid)
            wall, latencies = flood(streamer, typist, rng, args.interval, "zzflood", args.patience)
            figures = {"wall": wall, "flood_latencies": latencies, "cpu": proc_cpu_seconds(program.pid) - cpu0}
            end = streamer.flood_start + wall
            time.sleep(1.2)
            figures["worst_gap"] = worst_gap(gaps, streamer.flood_start, end)
            figures["idle_gap"] = idle_gap
            figures["bytes"] = len(corpus)
            return figures
    finally:
        subprocess.run(["rm", "-rf", gaps_dir])


def ms(value):
    return "-" if value is None else "%.0f ms" % (value * 1000)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--client", help="a release brindle built with BRINDLE_TEST_SERVERS=ON (default: build one)")
    parser.add_argument("--build-dir", default=os.path.join(top, "build", "bench-release"),
                        help="where the release client is built (default build/bench-release)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2, help="build jobs (default: every core)")
    parser.add_argument("--size", type=float, default=10, help="MiB of the realistic corpus (default 10)")
    parser.add_argument("--bound", default="20000,4000000,4096",
                        help="BRINDLE_TEST_SCROLLBACK of the run at the bound: lines,bytes,line length "
                        "(default 20000,4000000,4096)")
    parser.add_argument("--tags", type=int, default=2000,
                        help="login, id and config tags of their floods (default 2000)")
    parser.add_argument("--sounds", type=int, default=300, help="new sound names of their flood (default 300)")
    parser.add_argument("--popup-size", type=float, default=2, help="MiB of popup text (default 2)")
    parser.add_argument("--only", help="run only the floods whose names contain this")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--interval", type=float, default=0.15, help="mean seconds between lines typed in a flood")
    parser.add_argument("--patience", type=float, default=900,
                        help="seconds the client may stop reading before the run is given up (default 900)")
    args = parser.parse_args()

    client = args.client or build_client(args.build_dir, args.jobs)
    certs = tempfile.mkdtemp(prefix="whole-client-certs-")
    subprocess.run(["bash", os.path.join(top, "tests", "fixtures", "make_test_certs.sh"), certs], check=True,
                   stdout=subprocess.DEVNULL)
    xvfb, display = start_xvfb()
    rows = []
    try:
        for name, corpus, extra_env in floods(args):
            if args.only and args.only not in name:
                continue
            f = run_flood(args, client, certs, display, name, corpus, extra_env, random.Random(args.seed))
            rows.append((name, f))
    finally:
        stop(xvfb)
        subprocess.run(["rm", "-rf", certs])
    print("machine: %d cores, load average %.1f %.1f %.1f at the end" % (os.cpu_count(), *os.getloadavg()))
    print("%-16s %10s %9s %8s %11s %11s %13s %13s" % ("flood", "bytes", "wall", "CPU", "idle gap", "worst gap",
                                                      "typed median", "typed worst"))
    for name, f in rows:
        lat = f["flood_latencies"]
        print("%-16s %10d %8.1fs %7.1fs %11s %11s %13s %13s" % (
            name, f["bytes"], f["wall"], f["cpu"], ms(f["idle_gap"]), ms(f["worst_gap"]),
            ms(statistics.median(lat)) if lat else "-", ms(max(lat)) if lat else "-"))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
