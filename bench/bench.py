#!/usr/bin/env python3
"""What a Yarnwick session costs, side by side with irssi on the same machine.

Measures, in one run:
  idle       CPU used by a connected client (embedded dial-up node, local ngircd) over 10 s
  flood      N server lines sent on the serial line as fast as the pty takes them, the client rendering in
             tmux at 80x25, ended by a PING whose PONG proves every line was handled
  irssi      the same flood, in today's syntax over TCP, to irssi in tmux at 80x25
  keystroke  time from a key written to the terminal until the input row shows it, median of 1,000 keys

Prints one table. Usage: bench/bench.py [--lines N] [--keys N] [--skip-irssi]
"""
import argparse
import os
import pty
import select
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLIENT = os.path.join(ROOT, "build", "yarnwick")


def ircrc(host_line=" irc"):
    lines = ["1.00", "ATDT", "5551234", host_line, "1", "2400", os.path.join(ROOT, "help"), ".",
             "joe", "Joe Smith"] + [""] * 10
    return "".join(line + "\r\n" for line in lines)


def cpu_seconds(pid):
    """CPU time of every thread of the process, from the scheduler's nanosecond counters."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass
    return total / 1e9


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


class Tmux:
    """A private tmux server running one command in an 80x25 window."""

    def __init__(self, command, cwd, env):
        self.socket = f"yarnwick-bench-{os.getpid()}-{id(self)}"
        envs = " ".join(f"{k}='{v}'" for k, v in env.items())
        self.run("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                 f"cd '{cwd}' && exec env {envs} {command}")

    def run(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, *args], capture_output=True,
                              text=True).stdout

    def pid(self):
        return int(self.run("display-message", "-p", "#{pane_pid}").strip())

    def capture(self):
        return self.run("capture-pane", "-p")

    def wait_for(self, text, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if text in self.capture():
                return True
            time.sleep(0.05)
        return False

    def close(self):
        self.run("kill-server")


class SerialFarEnd:
    """The far end of the client's serial line; answers as the modem and the terminal server would.
    On a pty (the default) the client opens the slave; on TCP it connects to a listening port."""

    def __init__(self, tcp=False):
        self.received = b""
        self.listener = None
        if tcp:
            self.listener = socket.socket()
            self.listener.bind(("127.0.0.1", 0))
            self.listener.listen(1)
            self.path = "tcp:127.0.0.1:%d" % self.listener.getsockname()[1]
            self.master = None
        else:
            self.master, slave = os.openpty()
            self.path = os.ttyname(slave)
            self.slave = slave  # kept open so the pty stays while the client opens it

    def accept(self):
        if self.listener is not None and self.master is None:
            self.listener.settimeout(20)
            self.connection, _ = self.listener.accept()
            self.master = self.connection.fileno()

    def wait_for(self, text, seconds=20):
        deadline = time.monotonic() + seconds
        while text not in self.received:
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            ready, _, _ = select.select([self.master], [], [], min(left, 0.1))
            if ready:
                self.received += os.read(self.master, 65536)
        return True

    def connect(self):
        self.accept()
        assert self.wait_for(b"ATDT5551234\r"), self.received
        os.write(self.master, b"\r\nCONNECT 2400\r\nWhich Host? ")
        assert self.wait_for(b"telnet irc 6667\r"), self.received
        os.write(self.master, b"connect\r\n")
        assert self.wait_for(b"nick joe\r"), self.received


def flood_lines(n, modern):
    """Mixed channel messages, joins, parts, nickname changes, notices and numerics."""
    prefix = (lambda nick: f":{nick}!{nick}@127.0.0.1") if modern else (lambda nick: f":{nick}")
    me = "joe"
    out = []
    for i in range(n):
        kind = i % 10
        if kind < 5:
            out.append(f"{prefix('bob')} PRIVMSG #pc :message number {i} with some words in it")
        elif kind == 5:
            out.append(f"{prefix('ann')} JOIN {':' if modern else ''}#pc")
        elif kind == 6:
            out.append(f"{prefix('ann')} PART #pc")
        elif kind == 7:
            out.append(f"{prefix('cy' + str(i % 7))} NICK {':' if modern else ''}cy{(i + 1) % 7}")
        elif kind == 8:
            out.append(f":irc.local NOTICE {me} :server notice {i}")
        else:
            out.append(f":irc.local 322 {me} #chan{i % 50} 12 :a channel topic")
    return ("\r\n".join(out) + "\r\n").encode()


def write_all(fd, data):
    view = memoryview(data)
    while view:
        written = os.write(fd, view[:65536])
        view = view[written:]


def measure(pid, start_cpu, start_time, lines):
    wall = time.monotonic() - start_time
    cpu = cpu_seconds(pid) - start_cpu
    return {"wall s": wall, "cpu s": cpu, "us/line": cpu / lines * 1e6, "peak MiB": peak_rss_kib(pid) / 1024}


def bench_flood(lines):
    # Over a pty the line stands for a serial cable, and a flood faster than the client drains its
    # 32 KB receive buffer loses bytes by design; a TCP line holds the sender back instead, so the
    # flood goes over TCP, as irssi's does.
    far = SerialFarEnd(tcp=True)
    work = tempfile.mkdtemp()
    with open(os.path.join(work, "ircrc"), "w", newline="") as f:
        f.write(ircrc())
    term = Tmux(CLIENT, work, {"YARNWICK_COM1": far.path, "IRCNICK": "joe", "TERM": "xterm-256color"})
    try:
        far.connect()
        pid = term.pid()
        term.wait_for("Yarnwick:")
        os.write(far.master, b":irc.local 001 joe :Welcome\r\n:joe JOIN #pc\r\n")
        term.wait_for("joined")
        data = flood_lines(lines, modern=False) + b"PING :done\r\n"
        start_cpu, start = cpu_seconds(pid), time.monotonic()
        write_all(far.master, data)
        assert far.wait_for(b"PONG  irc\r", 600), "no PONG after the flood"
        return measure(pid, start_cpu, start, lines)
    finally:
        term.close()
        shutil.rmtree(work, ignore_errors=True)


def bench_irssi(lines):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    port = listener.getsockname()[1]
    home = tempfile.mkdtemp()
    with open(os.path.join(home, "config"), "w") as f:
        f.write("settings = { core = { real_name = \"Joe\"; user_name = \"joe\"; nick = \"joe\"; }; };\n")
    term = Tmux(f"irssi --home={home} -c 127.0.0.1 -p {port} -n joe", home, {"TERM": "xterm-256color"})
    try:
        listener.settimeout(20)
        conn, _ = listener.accept()
        received = b""
        while b"USER" not in received:
            chunk = conn.recv(65536)
            if not chunk:
                raise RuntimeError("irssi closed the connection")
            received += chunk
            if b"CAP LS" in chunk:
                conn.sendall(b":irc.local CAP * LS :\r\n")
        conn.sendall(b":irc.local 001 joe :Welcome\r\n:irc.local 376 joe :End of MOTD\r\n"
                     b":joe!joe@127.0.0.1 JOIN :#pc\r\n")
        term.wait_for("#pc")
        pid = int(subprocess.run(["pgrep", "-n", "-f", f"irssi --home={home}"], capture_output=True,
                                 text=True).stdout.split()[0])
        data = flood_lines(lines, modern=True) + b"PING :done\r\n"
        start_cpu, start = cpu_seconds(pid), time.monotonic()
        conn.sendall(data)
        conn.settimeout(600)
        received = b""
        while b"PONG" not in received or b"done" not in received.split(b"PONG", 1)[1]:
            chunk = conn.recv(65536)
            if not chunk:
                raise RuntimeError("irssi closed the connection")
            received += chunk
        return measure(pid, start_cpu, start, lines)
    finally:
        term.close()
        listener.close()
        shutil.rmtree(home, ignore_errors=True)


def bench_idle(seconds=10):
    port_socket = socket.socket()
    port_socket.bind(("127.0.0.1", 0))
    port = port_socket.getsockname()[1]
    port_socket.close()
    work = tempfile.mkdtemp()
    conf = subprocess.run([os.path.join(ROOT, "scripts", "irc-server-config.sh"), "ngircd", work, str(port)],
                          capture_output=True, text=True, check=True).stdout.strip()
    with open(os.path.join(work, "ircrc"), "w", newline="") as f:
        f.write(ircrc())
    server = subprocess.Popen(["/usr/sbin/ngircd", "-n", "-f", conf],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    term = Tmux(CLIENT, work, {"YARNWICK_NODE_OPTIONS": f"--host irc=127.0.0.1:{port}", "IRCNICK": "joe",
                               "TERM": "xterm-256color"})
    try:
        assert term.wait_for(" 376 joe"), term.capture()
        time.sleep(1)
        pid = term.pid()
        start = cpu_seconds(pid)
        time.sleep(seconds)
        return {"cpu %": (cpu_seconds(pid) - start) / seconds * 100, "peak MiB": peak_rss_kib(pid) / 1024}
    finally:
        term.close()
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


def bench_keystroke(keys):
    far = SerialFarEnd()
    work = tempfile.mkdtemp()
    with open(os.path.join(work, "ircrc"), "w", newline="") as f:
        f.write(ircrc())
    env = dict(os.environ, YARNWICK_COM1=far.path, IRCNICK="joe", TERM="xterm-256color")
    pid, terminal = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.execve(CLIENT, [CLIENT], env)
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    try:
        far.connect()
        screen = b""
        deadline = time.monotonic() + 20
        while b"Yarnwick:" not in screen and time.monotonic() < deadline:
            if select.select([terminal], [], [], 0.1)[0]:
                screen += os.read(terminal, 65536)
        samples = []
        letters = b"abcdefghijklmnopqrstuvwxyz"
        for i in range(keys):
            if i % 60 == 59:
                os.write(terminal, b"\x1b")  # drop the line, so the view never slides
                time.sleep(0.05)
                while select.select([terminal], [], [], 0.05)[0]:
                    os.read(terminal, 65536)
                continue
            key = letters[i % 26:i % 26 + 1]
            start = time.monotonic()
            os.write(terminal, key)
            seen = b""
            while key not in seen and time.monotonic() - start < 2:
                if select.select([terminal], [], [], 0.5)[0]:
                    seen += os.read(terminal, 65536)
            samples.append(time.monotonic() - start)
        return {"median ms": statistics.median(samples) * 1000, "p95 ms": sorted(samples)[int(len(samples) * .95)] * 1000}
    finally:
        os.kill(pid, 15)
        os.waitpid(pid, 0)
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lines", type=int, default=200000)
    parser.add_argument("--keys", type=int, default=1000)
    parser.add_argument("--skip-irssi", action="store_true")
    args = parser.parse_args()

    rows = [("idle", bench_idle()), ("flood yarnwick", bench_flood(args.lines))]
    if not args.skip_irssi and shutil.which("irssi"):
        rows.append(("flood irssi", bench_irssi(args.lines)))
    rows.append(("keystroke", bench_keystroke(args.keys)))

    print(f"{'benchmark':<16} measurements   (N = {args.lines} lines)")
    for name, values in rows:
        print(f"{name:<16} " + "  ".join(f"{k} {v:.3f}" for k, v in values.items()))
    flood = dict(rows)
    if "flood irssi" in flood:
        ours, theirs = flood["flood yarnwick"], flood["flood irssi"]
        print(f"{'ratio':<16} cpu/line {ours['us/line'] / theirs['us/line']:.3f}  "
              f"peak {ours['peak MiB'] / theirs['peak MiB']:.3f}  (yarnwick / irssi)")


if __name__ == "__main__":
    sys.exit(main())
