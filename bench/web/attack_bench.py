#!/usr/bin/env python3
"""Hostile clients against the web server, over loopback, each attack against a fresh
web_serve_bench_server: the server's resident memory before, at its peak and after, what the
attacker got back, and how long a normal client from 127.0.0.1 waits for "/" meanwhile.
Every attack is bounded in bytes and seconds.

  bench/web/attack_bench.py [BUILD_DIR] [ATTACK...]

Targets: RSS growth under 10 MB for every attack, "/" within 1 s beside slow and idle clients.
Exits 1 when a target is missed.
"""

import os
import resource
import socket
import subprocess
import sys
import tempfile
import threading
import time

MB = 1 << 20
ATTACKER = "127.0.0.2"


def rss_kb(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


class Server:
    def __init__(self, build):
        self.work = tempfile.TemporaryDirectory()
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        self.port = probe.getsockname()[1]
        probe.close()
        self.proc = subprocess.Popen([f"{build}/bench/web_serve_bench_server", str(self.port), self.work.name],
                                     stdout=subprocess.PIPE, text=True)
        if not self.proc.stdout.readline().startswith("ready"):
            raise SystemExit("attack_bench: the server did not start")

    def rss(self):
        return rss_kb(self.proc.pid, "VmRSS")

    def peak(self):
        return rss_kb(self.proc.pid, "VmHWM")

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.work.cleanup()


def connect(port, source="127.0.0.1", timeout=10.0):
    sock = socket.socket()
    sock.settimeout(timeout)
    sock.bind((source, 0))
    sock.connect(("127.0.0.1", port))
    return sock


def read_all(sock, limit=5.0):
    """Everything until the peer closes or `limit` seconds pass."""
    sock.settimeout(0.2)
    data = b""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        try:
            chunk = sock.recv(65536)
        except socket.timeout:
            continue
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    return data


def statuses(answer):
    return [line.split(b" ")[1].decode() for line in answer.split(b"\r\n") if line.startswith(b"HTTP/1.")]


def send_flood(sock, head, total, seconds):
    """Sends `head` then filler up to `total` bytes; stops when the server refuses more."""
    try:
        sock.sendall(head)
        filler = b"a" * MB
        sent = len(head)
        end = time.monotonic() + seconds
        while sent < total and time.monotonic() < end:
            sock.sendall(filler)
            sent += len(filler)
    except OSError:
        pass


def fetch_time(port, timeout=10.0):
    """Seconds for a normal GET / from 127.0.0.1, or None when it failed."""
    start = time.monotonic()
    try:
        sock = connect(port, timeout=timeout)
        sock.sendall(b"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        answer = b""
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                break
            answer += chunk
        sock.close()
    except OSError:
        return None
    return time.monotonic() - start if answer.startswith(b"HTTP/1.1 200") else None


def flood(head, connections=4, total=128 * MB):
    def attack(server):
        socks = [connect(server.port, ATTACKER) for _ in range(connections)]
        threads = [threading.Thread(target=send_flood, args=(s, head, total, 60)) for s in socks]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        answers = [statuses(read_all(s, 2)) for s in socks]
        for s in socks:
            s.close()
        return f"answers {answers}", True
    return attack


def many_headers(server):
    sock = connect(server.port, ATTACKER)
    head = b"GET / HTTP/1.1\r\nHost: x\r\n" + b"".join(b"X-%d: v\r\n" % i for i in range(300_000)) + b"\r\n"
    send_flood(sock, head, 0, 30)
    answer = statuses(read_all(sock, 5))
    sock.close()
    return f"answers {answer}", True


def big_body(server):
    sock = connect(server.port, ATTACKER)
    send_flood(sock, b"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n" % (100 * MB), 100 * MB, 60)
    answer = statuses(read_all(sock, 5))
    sock.close()
    return f"answers {answer}", True


def smuggled_body(server):
    inner = b"GET / HTTP/1.1\r\nHost: x\r\n\r\n"
    sock = connect(server.port, ATTACKER)
    sock.sendall(b"POST /index-7.html HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n" % len(inner) + inner)
    answer = statuses(read_all(sock, 3))
    sock.close()
    return f"answers {answer} (one expected)", True


def pipelined(server):
    sock = connect(server.port)
    one = b"GET / HTTP/1.1\r\nHost: x\r\n\r\n"
    sock.sendall(one * 3 + b"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
    answer = statuses(read_all(sock, 5))
    sock.close()
    return f"answers {answer} (four expected)", True


def methods(server):
    found = {}
    for method in ("GET", "HEAD", "POST", "PUT", "DELETE", "TRACE", "OPTIONS"):
        sock = connect(server.port)
        sock.sendall(method.encode() + b" / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        found[method] = statuses(read_all(sock, 3))
        sock.close()
    return f"answers {found}", True


def crowd(slow, idle, seconds=8.0):
    """`slow` clients sending a header byte every 3 s and `idle` silent ones, all from 127.0.0.2,
    while a normal client fetches "/" once a second."""
    def attack(server):
        socks = []
        for i in range(slow + idle):
            try:
                sock = connect(server.port, ATTACKER, timeout=2)
            except OSError:
                continue
            if i < slow:
                try:
                    sock.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n")
                except OSError:
                    pass
            socks.append(sock)
        times = []
        end = time.monotonic() + seconds
        beat = 0
        while time.monotonic() < end:
            if beat % 3 == 0:
                for sock in socks[:slow]:
                    try:
                        sock.send(b"X")
                    except OSError:
                        pass
            beat += 1
            started = time.monotonic()
            times.append(fetch_time(server.port))
            time.sleep(max(0.0, 1.0 - (time.monotonic() - started)))
        for sock in socks:
            sock.close()
        met = None not in times and max(times) < 1.0
        worst = "failed" if None in times else f"{max(times):.3f} s"
        return f"{len(socks)} attacker connections open; slowest normal fetch {worst}", met
    return attack


ATTACKS = {
    "request-line": flood(b"GET /"),
    "header-line": flood(b"GET / HTTP/1.1\r\nHost: x\r\nX-Big: "),
    "many-headers": many_headers,
    "big-body": big_body,
    "body-as-request": smuggled_body,
    "pipelined": pipelined,
    "methods": methods,
    "slowloris-128": crowd(128, 0),
    "idle-2000": crowd(0, 2000),
    "slow-300-idle-2000": crowd(300, 2000),
}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    chosen = sys.argv[2:] or list(ATTACKS)
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    failed = False
    for name in chosen:
        server = Server(build)
        before = server.rss()
        result, met = ATTACKS[name](server)
        time.sleep(1)
        after, peak = server.rss(), server.peak()
        normal = fetch_time(server.port)
        server.stop()
        grown = max(peak, after) - before
        missed = grown >= 10 * 1024 or normal is None or not met
        failed |= missed
        print(f"{name:20} RSS {before // 1024:5d} MB -> peak {peak // 1024:5d} MB, after {after // 1024:5d} MB "
              f"(+{grown // 1024} MB); {result}; fetch afterwards "
              f"{'failed' if normal is None else f'{normal:.3f} s'}{'  MISSED' if missed else ''}", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
