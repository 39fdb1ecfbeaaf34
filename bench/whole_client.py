#!/usr/bin/env python3
"""Whole-client benchmark: the release client, under its own Xvfb, takes a
game-dialect corpus over TLS from a loopback streamer.

Reports wall time, MB/s, lines/s, tags/s, CPU, peak RSS and its growth per
stored line, and the time from a line typed with xdotool (Return pressed) to
its arrival at the server, while idle and during the flood. The corpus is
"realistic" (tags as a session on the game's server sends them: every prompt,
every room's map, fights, sky, group, channels), "light" (a tag on three
lines in a hundred) or "status" (a status block every three lines, most of
it what the last one said). With --peer it runs TinTin++ (plain TCP, in a
pseudo-terminal) on the same corpus in the same run and prints the ratios,
for both corpora unless --corpus names one. A benchmark: it reports, it
never fails a build.
"""
import argparse
import contextlib
import ctypes
import os
import pty
import random
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import fcntl

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.dirname(here)
sys.path.insert(0, here)

import whole_client_corpus  # noqa: E402
from whole_client_streamer import Streamer  # noqa: E402

mib = 1 << 20


def log(text):
    print(text, file=sys.stderr, flush=True)


def build_client(build_dir, jobs):
    log("building the release client in %s" % build_dir)
    subprocess.run(["cmake", "-S", top, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release", "-DBRINDLE_SANITIZE=OFF",
                    "-DBRINDLE_TEST_SERVERS=ON", "-DBRINDLE_TESTS=OFF", "-DBRINDLE_BENCH=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j%d" % jobs, "--target", "brindle"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "client", "brindle")


def load_corpus(cache_dir, size, seed, kind):
    path = os.path.join(cache_dir, "whole_client_corpus-%s-%d-%d.bin" % (kind, seed, size))
    if not os.path.exists(path):
        log("generating a %.1f MiB %s corpus (seed %d)" % (size / mib, kind, seed))
        data = whole_client_corpus.generate(size, seed, kind)
        with open(path + ".tmp", "wb") as out:
            out.write(data)
        os.replace(path + ".tmp", path)
    with open(path, "rb") as f:
        return f.read()


def proc_cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def proc_memory(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for row in f:
            if row.startswith(key + ":"):
                return int(row.split()[1]) * 1024
    return 0


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten",
                             "tcp"], pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 30
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        piece = os.read(read_end, 16)
        if not piece:
            break
        number += piece
    os.close(read_end)
    if not number.strip():
        xvfb.kill()
        sys.exit("whole_client: Xvfb did not start")
    return xvfb, ":" + number.decode().strip()


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(3)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class xtest_keyboard:
    """Presses Return through the XTest extension directly, so that the
    moment of the key press is known without a process start in between."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            sys.exit("whole_client: cannot open display %s" % display)
        self.keycode = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(b"Return"))

    def press_return(self):
        pressed = time.monotonic()
        self.xtst.XTestFakeKeyEvent(self.display, self.keycode, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, self.keycode, 0, 0)
        self.x11.XSync(self.display, 0)
        return pressed

    def close(self):
        self.x11.XCloseDisplay(self.display)


class brindle_typist:
    """Types into the client's window with xdotool; Return goes through
    XTest."""

    def __init__(self, env, window, keyboard):
        self.env = env
        self.window = window
        self.keyboard = keyboard

    def xdotool(self, *args):
        try:
            subprocess.run(["xdotool"] + list(args), env=self.env, check=False, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=30)
        except subprocess.TimeoutExpired:
            log("whole_client: xdotool %s took more than 30 s" % args[0])

    def type_text(self, text):
        self.xdotool("type", "--delay", "1", text)

    def press_return(self):
        return self.keyboard.press_return()


class pty_typist:
    """Types into TinTin++'s terminal."""

    def __init__(self, fd):
        self.fd = fd
        self.text = ""

    def type_text(self, text):
        self.text = text

    def press_return(self):
        t = time.monotonic()
        os.write(self.fd, (self.text + "\r").encode())
        return t


def typed_latency(streamer, typist, label, wait=10.0):
    """Types label, presses Return, and returns the seconds until the line
    reached the server (None when it did not within wait)."""
    typist.type_text(label)
    time.sleep(0.03)
    pressed = typist.press_return()
    arrived = streamer.wait_line(label.encode(), wait)
    return None if arrived is None else arrived - pressed


def idle_latencies(streamer, typist, prefix, count, rng):
    out = []
    for i in range(count):
        time.sleep(0.1 + rng.random() * 0.05)
        value = typed_latency(streamer, typist, "%s%d" % (prefix, i))
        if value is not None:
            out.append(value)
    return out


def type_through_flood(streamer, typist, rng, interval, prefix, patience, who):
    """Starts the flood and types a line every interval seconds until the
    client has read all of it from the socket; then types one more line and
    waits for it at the server. Returns (when that line arrived, the lines
    typed during the flood with the times their Return was pressed)."""
    presses = []
    streamer.start_flood()
    number = 0
    next_press = time.monotonic() + interval * (0.5 + rng.random())
    progress = (time.monotonic(), 0)
    while not streamer.absorbed.wait(0.002):
        if streamer.sent != progress[1]:
            progress = (time.monotonic(), streamer.sent)
        elif time.monotonic() - progress[0] > patience:
            sys.exit("%s: the client stopped reading after %d bytes" % (who, streamer.sent))
        if time.monotonic() >= next_press:
            label = "%s%d" % (prefix, number)
            number += 1
            typist.type_text(label)
            time.sleep(0.01)
            # Return follows even when the corpus ended meanwhile, or the
            # typed text would be glued to the next line.
            presses.append((label, typist.press_return()))
            next_press = time.monotonic() + interval * (0.5 + rng.random())
    if streamer.failure:
        sys.exit("%s: streamer failed: %s" % (who, streamer.failure))
    typist.type_text(prefix + "end")
    typist.press_return()
    answered = streamer.wait_line((prefix + "end").encode(), 1800)
    if answered is None:
        sys.exit("%s: no answer to a typed line within 30 minutes of the corpus" % who)
    return answered, presses


def flood(streamer, typist, pid, corpus, counts, rng, interval, prefix):
    """Streams the corpus and types a line every interval seconds until the
    client has read all of it from the socket; then types one more line.
    The corpus counts as taken when that line reaches the server: a client
    that reads ahead into memory must still work through what it read
    before it answers. Returns the figures of the run."""
    cpu0 = proc_cpu_seconds(pid)
    rss0 = proc_memory(pid, "VmRSS")
    answered, presses = type_through_flood(streamer, typist, rng, interval, prefix, 60, "whole_client")
    cpu1 = proc_cpu_seconds(pid)
    hwm = proc_memory(pid, "VmHWM")
    wall = answered - streamer.flood_start
    latencies = []
    for label, pressed in presses:
        # The end line came after these, so they have arrived or are lost.
        arrived = streamer.wait_line(label.encode(), 0)
        if arrived is None:
            log("whole_client: the line %s typed during the flood did not arrive" % label)
        elif pressed < streamer.flood_end:
            latencies.append(arrived - pressed)
    tags, lines = counts
    return {
        "wall": wall,
        "socket_drained": streamer.flood_end - streamer.flood_start,
        "streamer_cpu": streamer.thread_cpu - streamer.thread_cpu0,
        "mbps": len(corpus) / wall / 1e6,
        "lines_per_s": lines / wall,
        "tags_per_s": tags / wall,
        "cpu": (cpu1 - cpu0) / wall,
        "rss_before": rss0,
        "peak_rss": hwm,
        "bytes_per_line": (hwm - rss0) / lines,
        "flood_latencies": latencies,
    }


class ConnectedClient:
    """The release client on its own display and fresh home, connected to a
    streamer of the corpus: home, program, streamer, keyboard and typist."""


@contextlib.contextmanager
def connected_client(client, certs, display, corpus, who, extra_env=None):
    home = tempfile.mkdtemp(prefix=who + "-home-")
    env = dict(os.environ, HOME=home, DISPLAY=display, SSL_CERT_FILE=os.path.join(certs, "ca.pem"),
               NO_AT_BRIDGE="1", GDK_BACKEND="x11", **(extra_env or {}))
    env.pop("BRINDLE_TEST_VIEW_DUMP", None)
    streamer = Streamer(corpus, os.path.join(certs, "server.pem"), os.path.join(certs, "server.key"))
    output = open(os.path.join(home, "client.log"), "wb")
    program = subprocess.Popen([client], env=env, stdout=output, stderr=output)
    keyboard = None
    try:
        window = ""
        deadline = time.monotonic() + 60
        while not window and time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quellmoor$"], env=env,
                                   capture_output=True, text=True, timeout=30)
            window = found.stdout.split("\n")[0].strip()
            time.sleep(0.2)
        if not window:
            sys.exit("%s: the client's window did not show" % who)
        keyboard = xtest_keyboard(display)
        typist = brindle_typist(env, window, keyboard)
        # The first tick tries the built-in port; then connect to ours.
        time.sleep(1.0)
        typist.xdotool("windowfocus", "--sync", window)
        typist.type_text("connect %d" % streamer.port)
        typist.press_return()
        if not streamer.connected.wait(30):
            sys.exit("%s: the client did not connect" % who)
        deadline = time.monotonic() + 30
        while streamer.line_count() == 0 and time.monotonic() < deadline:
            time.sleep(0.01)
        connected = ConnectedClient()
        connected.home, connected.program, connected.streamer, connected.typist = home, program, streamer, typist
        yield connected
    finally:
        if keyboard:
            keyboard.close()
        stop(program)
        streamer.stop()
        output.close()
        subprocess.run(["rm", "-rf", home])


def run_brindle(args, client, corpus, counts, certs, display, rng):
    with connected_client(client, certs, display, corpus, "whole_client") as c:
        streamer, typist, program = c.streamer, c.typist, c.program
        time.sleep(0.5)
        log("connected; typing while idle")
        idle = idle_latencies(streamer, typist, "zzidle", args.samples, rng)
        log("streaming the corpus")
        profiler = None
        if args.profile:
            profiler = subprocess.Popen(["perf", "record", "-q"] + args.perf_options.split() +
                                        ["-p", str(program.pid), "-o", args.profile],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)
        figures = flood(streamer, typist, program.pid, corpus, counts, rng, args.interval, "zzflood")
        if profiler:
            profiler.send_signal(signal.SIGINT)
            profiler.wait(60)
            log("profile of the flood written to %s (perf report -i %s)" % (args.profile, args.profile))
        log("typing while idle again")
        time.sleep(0.5)
        figures["idle_latencies"] = idle
        figures["after_latencies"] = idle_latencies(streamer, typist, "zzafter", args.samples, rng)
        return figures


def run_tintin(args, corpus, counts, rng):
    tintin = "/usr/games/tt++"
    if not os.path.exists(tintin):
        sys.exit("whole_client: --peer needs TinTin++ (/usr/games/tt++)")
    home = tempfile.mkdtemp(prefix="whole-client-tintin-")
    streamer = Streamer(corpus)
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(HOME=home, TERM="xterm-256color")
        os.execv(tintin, [tintin, "-G", "-e", "#session bench 127.0.0.1 %d" % streamer.port])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 160, 0, 0))
    shown = [0]

    def drain():
        # The terminal must be read as fast as TinTin++ writes, or it blocks.
        while True:
            try:
                piece = os.read(fd, 1 << 16)
            except OSError:
                return
            if not piece:
                return
            shown[0] += len(piece)

    threading.Thread(target=drain, daemon=True).start()
    try:
        if not streamer.connected.wait(30):
            sys.exit("whole_client: TinTin++ did not connect")
        time.sleep(1.0)
        typist = pty_typist(fd)
        log("TinTin++ connected; typing while idle")
        idle = idle_latencies(streamer, typist, "zzidle", args.samples, rng)
        log("streaming the corpus to TinTin++")
        figures = flood(streamer, typist, pid, corpus, counts, rng, args.interval, "zzflood")
        figures["idle_latencies"] = idle
        figures["after_latencies"] = []
        figures["terminal_bytes"] = shown[0]
        return figures
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(fd)
        streamer.stop()
        subprocess.run(["rm", "-rf", home])


def ms(values):
    if not values:
        return "-"
    return "median %.1f ms, max %.1f ms (%d)" % (statistics.median(values) * 1000, max(values) * 1000, len(values))


def report(name, f):
    print("%s:" % name)
    print("  wall time             %.2f s (socket read empty after %.2f s)" % (f["wall"], f["socket_drained"]))
    print("  throughput            %.1f MB/s, %.0f lines/s, %.0f tags/s" % (f["mbps"], f["lines_per_s"],
                                                                         f["tags_per_s"]))
    print("  CPU                   %.0f %% of one core, %.1f s" % (f["cpu"] * 100, f["cpu"] * f["wall"]))
    print("  streamer's CPU        %.2f s (sending the corpus)" % f["streamer_cpu"])
    print("  RSS before, peak      %.0f MiB, %.0f MiB" % (f["rss_before"] / mib, f["peak_rss"] / mib))
    print("  peak RSS growth       %.0f bytes a stored line" % f["bytes_per_line"])
    print("  typed line to server  idle: %s" % ms(f["idle_latencies"]))
    print("                        flood: %s" % ms(f["flood_latencies"]))
    if f["after_latencies"]:
        print("                        idle after: %s" % ms(f["after_latencies"]))


def run_corpus(args, kind, client, certs, display):
    corpus = load_corpus(args.build_dir, int(args.size * mib), args.seed, kind)
    tags, lines, _ = whole_client_corpus.scan(corpus)
    rng = random.Random(args.seed)
    load = os.getloadavg()
    log("running the client on %s with the %s corpus" % (display, kind))
    brindle = run_brindle(args, client, corpus, (tags, lines), certs, display, rng)
    tintin = run_tintin(args, corpus, (tags, lines), rng) if args.peer else None
    print("%s corpus: %d bytes, %d lines, %.1f bytes a line, %d tags (seed %d)" % (
        kind, len(corpus), lines, len(corpus) / lines, tags, args.seed))
    print("machine: %d cores, load average %.1f %.1f %.1f at the start" % (os.cpu_count(), *load))
    report("brindle (TLS, Xvfb)", brindle)
    if tintin:
        report("TinTin++ (plain TCP, pty)", tintin)
        print("ratios brindle / TinTin++:")
        print("  ingest rate           %.1f x" % (brindle["mbps"] / tintin["mbps"]))
        print("  peak RSS growth/line  %.2f x" % (brindle["bytes_per_line"] / max(tintin["bytes_per_line"], 1)))
        print("  CPU                   %.2f x" % (brindle["cpu"] / max(tintin["cpu"], 1e-9)))
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--size", type=float, default=50, help="corpus size in MiB (default 50)")
    parser.add_argument("--seed", type=int, default=1, help="corpus seed (default 1)")
    parser.add_argument("--corpus", choices=["realistic", "light", "both", "untagged", "status"],
                        help="which corpus (default: realistic, or both with --peer); untagged is the realistic "
                        "one without its tags")
    parser.add_argument("--peer", action="store_true", help="also run TinTin++ on the same corpus")
    parser.add_argument("--client", help="a release brindle built with BRINDLE_TEST_SERVERS=ON (default: build one)")
    parser.add_argument("--build-dir", default=os.path.join(top, "build", "bench-release"),
                        help="where the release client is built and the corpus kept (default build/bench-release)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2,
                        help="build jobs of that build (default: every core)")
    parser.add_argument("--profile", help="record the client's flood with perf into this file")
    parser.add_argument("--perf-options", default="-F 1000 --call-graph dwarf,32768",
                        help="what perf records with --profile (default: CPU samples with call graphs)")
    parser.add_argument("--samples", type=int, default=8, help="typed lines measured while idle")
    parser.add_argument("--interval", type=float, default=0.15, help="mean seconds between lines typed in the flood")
    args = parser.parse_args()
    corpus_kind = args.corpus or ("both" if args.peer else "realistic")
    kinds = ["realistic", "light"] if corpus_kind == "both" else [corpus_kind]

    subprocess.run([os.path.join(top, "scripts", "setup.sh"), "--bench"], check=True)
    client = args.client or build_client(args.build_dir, args.jobs)
    os.makedirs(args.build_dir, exist_ok=True)
    certs = tempfile.mkdtemp(prefix="whole-client-certs-")
    subprocess.run(["bash", os.path.join(top, "tests", "fixtures", "make_test_certs.sh"), certs], check=True)
    xvfb, display = start_xvfb()
    try:
        profile = args.profile
        for kind in kinds:
            if profile and len(kinds) > 1:
                args.profile = "%s.%s" % (profile, kind)
            run_corpus(args, kind, client, certs, display)
    finally:
        stop(xvfb)
        subprocess.run(["rm", "-rf", certs])


if __name__ == "__main__":
    main()
