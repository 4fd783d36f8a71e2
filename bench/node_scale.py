#!/usr/bin/env python3
"""What the dial-up node costs per caller, from 1 to 1,000 callers, next to a relay of one socat per caller.

For each number of callers N, one run through `yarnwick-node --listen` and one through N socat processes
(each relaying one caller to the server, the least a relay can do):
  set-up     N callers connect, register and join #bench on a scripted IRC server on 127.0.0.1 (through the
             node: dial, "telnet irc 6667", the early dialect; through socat: today's dialect)
  paced      the server sends 32 lines a second to every caller for --paced-seconds: CPU of the relay per line
             per caller, and the time from the server's write to the caller's read (median, p95)
  flood      the server sends --flood-deliveries lines in all (split over the callers) as fast as they are
             taken: CPU per line per caller
  memory     resident memory of the relay once every caller is joined, less the node's own before the first
             call (socat: the sum of all its processes), per caller; descriptors and threads

Prints one table, with the date and the machine. Usage:
  bench/node_scale.py --node PATH [--callers 1,16,64,256,1000] [--paced-seconds S] [--flood-deliveries D]
"""
import argparse
import datetime
import os
import platform
import selectors
import socket
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import cpu_seconds, free_port  # noqa: E402

PACED_RATE = 32  # lines a second
PAD = "x" * 40   # a chat line of some 100 bytes in all


def resident_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except FileNotFoundError:
        pass
    return 0


def descriptors(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/fd"))
    except FileNotFoundError:
        return 0


def threads(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/task"))
    except FileNotFoundError:
        return 0


class Peer:
    """One socket of the loop: bytes in, bytes waiting to go out."""

    def __init__(self, sock):
        sock.setblocking(False)
        self.sock = sock
        self.inbox = b""
        self.outbox = bytearray()


class Loop:
    """The scripted server and all the callers, on one selector."""

    def __init__(self):
        self.sel = selectors.DefaultSelector()
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(4096)
        self.server.setblocking(False)
        self.port = self.server.getsockname()[1]
        self.sel.register(self.server, selectors.EVENT_READ, ("listen", None))
        self.hosts = []     # the server's ends
        self.callers = []   # the callers' ends

    def watch(self, peer, kind):
        self.sel.register(peer.sock, selectors.EVENT_READ, (kind, peer))

    def send(self, peer, data):
        if not peer.outbox:
            try:
                n = peer.sock.send(data)
            except BlockingIOError:
                n = 0
            data = data[n:]
            if data:
                self.sel.modify(peer.sock, selectors.EVENT_READ | selectors.EVENT_WRITE,
                                self.sel.get_key(peer.sock).data)
        peer.outbox.extend(data)

    def turn(self, timeout, on_host_line, on_caller_bytes):
        for key, events in self.sel.select(timeout):
            kind, peer = key.data
            if kind == "listen":
                while True:
                    try:
                        sock, _ = self.server.accept()
                    except BlockingIOError:
                        break
                    host = Peer(sock)
                    self.hosts.append(host)
                    self.watch(host, "host")
                continue
            if events & selectors.EVENT_WRITE and peer.outbox:
                try:
                    n = peer.sock.send(memoryview(peer.outbox)[:262144])
                    del peer.outbox[:n]
                except BlockingIOError:
                    pass
                if not peer.outbox:
                    self.sel.modify(peer.sock, selectors.EVENT_READ, key.data)
            if events & selectors.EVENT_READ:
                try:
                    data = peer.sock.recv(65536)
                except (BlockingIOError, ConnectionResetError):
                    continue
                if not data:
                    self.sel.unregister(peer.sock)
                    continue
                if kind == "host":
                    peer.inbox += data
                    while b"\n" in peer.inbox:
                        line, peer.inbox = peer.inbox.split(b"\n", 1)
                        on_host_line(peer, line.rstrip(b"\r"))
                else:
                    on_caller_bytes(peer, data)


class Caller(Peer):
    def __init__(self, sock, index, through_node):
        super().__init__(sock)
        self.nick = f"c{index}"
        self.stage = "dial" if through_node else "register"
        self.joined = False
        self.got = 0
        self.latencies = []
        self.tail = b""


def answer_host(loop, host, line):
    """The scripted server: a welcome, the join, the PONG; nothing else."""
    words = line.split(b" ")
    command = words[0].upper()
    if command == b"NICK":
        host.nick = words[1].lstrip(b":")
    elif command == b"USER":
        nick = getattr(host, "nick", b"x")
        loop.send(host, b":srv 001 " + nick + b" :Welcome\r\n:srv 376 " + nick + b" :End of MOTD\r\n")
    elif command == b"JOIN":
        nick = getattr(host, "nick", b"x")
        loop.send(host, b":" + nick + b"!u@h JOIN :#bench\r\n:srv 366 " + nick + b" #bench :End\r\n")
        host.joined = True
    elif command == b"PING":
        loop.send(host, b":srv PONG srv " + b" ".join(words[1:]) + b"\r\n")


def serve_caller(loop, caller, data):
    if not caller.joined:
        caller.tail += data
        if caller.stage == "dial" and b"Which Host? " in caller.tail:
            caller.stage, caller.tail = "host", b""
            loop.send(caller, b"telnetirc 6667\r")
        elif caller.stage == "host" and b"connect\r\n" in caller.tail:
            caller.stage, caller.tail = "register", b""
            loop.send(caller, f"user u 1 1 Caller\rnick {caller.nick}\rjoin #bench\r".encode())
        elif caller.stage == "register" and b" JOIN " in caller.tail:
            caller.joined, caller.tail = True, b""
        return
    lines = (caller.tail + data).split(b"\n")
    caller.tail = lines.pop()
    now = time.monotonic_ns()
    for line in lines:
        at = line.find(b" :L")
        if at < 0:
            continue
        caller.got += 1
        stamp = line[at + 3:].split(b" ")
        if len(stamp) > 1 and stamp[1].isdigit():
            caller.latencies.append((now - int(stamp[1])) / 1e6)


def run_until(loop, seconds, done):
    end = time.monotonic() + seconds
    while not done():
        left = end - time.monotonic()
        if left <= 0:
            return False
        loop.turn(min(left, 0.05), lambda h, l: answer_host(loop, h, l),
                  lambda c, d: serve_caller(loop, c, d))
    return True


def start_node(node_path, loop, callers):
    node = subprocess.Popen([node_path, "--listen", "127.0.0.1:0", "--lines", str(callers),
                             "--per-address", str(callers), "--idle", "0", "--quiet",
                             "--host", f"irc=127.0.0.1:{loop.port}"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    first = node.stdout.readline()
    port = int(first.rsplit(":", 1)[1])
    return [node], [port] * callers


def start_socat(loop, taken):
    """taken: the ports handed out already; the system may offer one of them again."""
    port = free_port()
    while port in taken:
        port = free_port()
    taken.add(port)
    return subprocess.Popen(["socat", f"TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr",
                             f"TCP:127.0.0.1:{loop.port}"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL), port


def listening(port):
    try:
        with open("/proc/net/tcp") as f:
            return any(line.split()[1].endswith(f":{port:04X}") and line.split()[3] == "0A" for line in f)
    except (FileNotFoundError, IndexError):
        return False


def start_socats(loop, callers):
    """One socat per caller; one that lost its port to another program is started again on another."""
    taken = set()
    started = [start_socat(loop, taken) for _ in range(callers)]
    for i in range(callers):
        end = time.monotonic() + 30
        while not listening(started[i][1]):
            if started[i][0].poll() is not None or time.monotonic() > end:
                started[i][0].kill()
                started[i] = start_socat(loop, taken)
                end = time.monotonic() + 30
            time.sleep(0.01)
    return [r for r, _ in started], [p for _, p in started]


def connect(port, seconds=10):
    end = time.monotonic() + seconds
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port))
        except ConnectionRefusedError:
            if time.monotonic() > end:
                raise
            time.sleep(0.02)


def chat_line(seq, at_ns):
    return b":bob!b@h PRIVMSG #bench :L%d %d " % (seq, at_ns) + PAD.encode() + b"\r\n"


def broadcast(loop, data):
    for host in loop.hosts:
        loop.send(host, data)


def measure(kind, node_path, callers, args):
    loop = Loop()
    through_node = kind == "node"
    relays, ports = (start_node(node_path, loop, callers) if through_node else start_socats(loop, callers))
    pids = [r.pid for r in relays]
    try:
        time.sleep(0.2)
        base_kib = sum(resident_kib(p) for p in pids) if through_node else 0
        for i, port in enumerate(ports):
            caller = Caller(connect(port), i, through_node)
            loop.callers.append(caller)
            loop.watch(caller, "caller")
            if through_node:
                loop.send(caller, b"ATDT5551234\r")
            else:
                loop.send(caller, f"NICK {caller.nick}\r\nUSER u 0 * :Caller\r\nJOIN #bench\r\n".encode())
        ok = run_until(loop, 120, lambda: all(c.joined for c in loop.callers))
        assert ok, f"{kind}: {sum(c.joined for c in loop.callers)} of {callers} joined"
        run_until(loop, 1.0, lambda: False)
        figures = {"KiB/caller": (sum(resident_kib(p) for p in pids) - base_kib) / callers,
                   "fds": sum(descriptors(p) for p in pids), "threads": sum(threads(p) for p in pids)}

        # Paced: 32 lines a second to every caller.
        cpu = sum(cpu_seconds(p) for p in pids)
        lines = int(args.paced_seconds * PACED_RATE)
        start = time.monotonic()
        for seq in range(lines):
            due = start + seq / PACED_RATE
            run_until(loop, max(0.0, due - time.monotonic()), lambda: False)
            broadcast(loop, chat_line(seq, time.monotonic_ns()))
        run_until(loop, 10, lambda: all(c.got >= lines for c in loop.callers))
        used = sum(cpu_seconds(p) for p in pids) - cpu
        latencies = sorted(ms for c in loop.callers for ms in c.latencies)
        figures["paced us"] = used / (lines * callers) * 1e6
        figures["median ms"] = statistics.median(latencies) if latencies else float("nan")
        figures["p95 ms"] = latencies[int(len(latencies) * 0.95)] if latencies else float("nan")

        # Flood: as fast as the callers take it.
        for c in loop.callers:
            c.got = 0
        flood = max(100, args.flood_deliveries // callers)
        cpu = sum(cpu_seconds(p) for p in pids)
        broadcast(loop, b"".join(chat_line(seq, 0) for seq in range(flood)))
        run_until(loop, 120, lambda: all(c.got >= flood for c in loop.callers))
        delivered = sum(c.got for c in loop.callers)
        figures["flood us"] = (sum(cpu_seconds(p) for p in pids) - cpu) / max(1, delivered) * 1e6
        return figures
    finally:
        for r in relays:
            r.terminate()
        for r in relays:
            try:
                r.wait(5)
            except subprocess.TimeoutExpired:
                r.kill()
                r.wait()
        for c in loop.callers:
            c.sock.close()
        for h in loop.hosts:
            h.sock.close()
        loop.server.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--node", required=True)
    parser.add_argument("--callers", default="1,16,64,256,1000")
    parser.add_argument("--paced-seconds", type=float, default=10)
    parser.add_argument("--flood-deliveries", type=int, default=200000)
    args = parser.parse_args()
    counts = [int(n) for n in args.callers.split(",")]
    print(f"Node scale, {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC, "
          f"{platform.machine()}, {os.cpu_count()} CPUs; {PACED_RATE} lines/s for {args.paced_seconds:g} s, "
          f"flood of {args.flood_deliveries} deliveries")
    print()
    print("| callers | node µs CPU per paced line per caller | socat | node / socat | node latency median / p95 ms "
          "| socat | node µs per flooded line per caller | socat | node / socat | node KiB per caller | socat "
          "| node descriptors / threads | socat |")
    print("|---|" + "---|" * 12, flush=True)
    for n in counts:
        node, socat = measure("node", args.node, n, args), measure("socat", args.node, n, args)
        print(f"| {n} | {node['paced us']:.1f} | {socat['paced us']:.1f} | {node['paced us'] / socat['paced us']:.2f} "
              f"| {node['median ms']:.0f} / {node['p95 ms']:.0f} | {socat['median ms']:.1f} / {socat['p95 ms']:.1f} "
              f"| {node['flood us']:.2f} | {socat['flood us']:.2f} | {node['flood us'] / socat['flood us']:.2f} "
              f"| {node['KiB/caller']:.0f} | {socat['KiB/caller']:.0f} "
              f"| {node['fds']} / {node['threads']} | {socat['fds']} / {socat['threads']} |", flush=True)


if __name__ == "__main__":
    sys.exit(main())
