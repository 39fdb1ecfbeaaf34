"""Loopback streamer for the whole-client benchmark.

Listens on 127.0.0.1 (TLS or plain TCP), accepts one client, and on request
pushes a corpus at it as fast as the client takes it, while it timestamps
every line the client sends back. One thread does both in a non-blocking
loop (an SSL connection must not be read and written from two threads).

The corpus counts as absorbed once every byte has left this side and the
client's receive queue is empty, which /proc/net/tcp shows for loopback.
"""
import selectors
import socket
import ssl
import threading
import time

chunk_size = 64 * 1024


def queues(local_port, remote_port):
    """(send queue, receive queue) in bytes of the established 127.0.0.1
    socket from local_port to remote_port, or None when it is gone."""
    local = "0100007F:%04X" % local_port
    remote = "0100007F:%04X" % remote_port
    with open("/proc/net/tcp") as table:
        next(table)
        for row in table:
            fields = row.split()
            if fields[1] == local and fields[2] == remote:
                tx, rx = fields[4].split(":")
                return int(tx, 16), int(rx, 16)
    return None


class Streamer:
    def __init__(self, corpus, cert=None, key=None):
        self.corpus = memoryview(corpus)
        self.context = None
        if cert:
            self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.context.load_cert_chain(cert, key)
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.lines = []  # (monotonic time, bytes) of every line received
        self.lock = threading.Lock()
        self.connected = threading.Event()
        self.flood_requested = threading.Event()
        self.sent = 0
        self.flood_start = None
        self.flood_end = None
        self.thread_cpu0 = self.thread_cpu = 0.0
        self.absorbed = threading.Event()
        self.failure = None
        self.stopping = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def start_flood(self):
        self.flood_requested.set()

    def line_count(self):
        with self.lock:
            return len(self.lines)

    def wait_line(self, text, timeout):
        """Arrival time of the first line equal to text, or None."""
        end = time.monotonic() + timeout
        while True:
            with self.lock:
                for when, line in self.lines:
                    if line == text:
                        return when
            if time.monotonic() >= end:
                return None
            time.sleep(0.001)

    def stop(self):
        self.stopping = True
        self.thread.join(5)

    def _run(self):
        try:
            self._serve()
        except Exception as error:  # reported by the driver
            self.failure = repr(error)
            self.absorbed.set()

    def _serve(self):
        self.listener.settimeout(120)
        raw, peer = self.listener.accept()
        client_port = peer[1]
        raw.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        conn = raw
        if self.context:
            conn = self.context.wrap_socket(raw, server_side=True)
        conn.setblocking(False)
        self.connected.set()
        selector = selectors.DefaultSelector()
        selector.register(conn, selectors.EVENT_READ)
        pending = b""
        position = 0
        total = len(self.corpus)
        writing = False
        while not self.stopping:
            if not writing and position < total and self.flood_requested.is_set():
                writing = True
                self.flood_start = time.monotonic()
                self.thread_cpu0 = time.thread_time()
                selector.modify(conn, selectors.EVENT_READ | selectors.EVENT_WRITE)
            for selected, events in selector.select(0.002):
                if events & selectors.EVENT_READ:
                    pending = self._receive(conn, pending)
                    if pending is None:
                        return
                if events & selectors.EVENT_WRITE and position < total:
                    try:
                        sent = conn.send(self.corpus[position:position + chunk_size])
                    except (ssl.SSLWantWriteError, ssl.SSLWantReadError, BlockingIOError):
                        sent = 0
                    position += sent
                    self.sent = position
                    if position >= total:
                        selector.modify(conn, selectors.EVENT_READ)
            if writing and position >= total and self.flood_end is None:
                ours = queues(self.port, client_port)
                theirs = queues(client_port, self.port)
                if ours and theirs and ours[0] == 0 and theirs[1] == 0:
                    self.flood_end = time.monotonic()
                    self.thread_cpu = time.thread_time()
                    self.absorbed.set()
        conn.close()

    def _receive(self, conn, pending):
        while True:
            try:
                data = conn.recv(65536)
            except (ssl.SSLWantReadError, ssl.SSLWantWriteError, BlockingIOError):
                return pending
            now = time.monotonic()
            if not data:
                return None
            pending += data
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                with self.lock:
                    self.lines.append((now, line.rstrip(b"\r")))
            if not (self.context and conn.pending()):
                return pending
