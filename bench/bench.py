#!/usr/bin/env python3
"""What a Yarnwick session costs, side by side with irssi and WeeChat on the same machine.

Every client is measured the same way, each in its own run:
  idle       CPU of a client connected to a local ngircd, over 30 s, its channel window in front
  flood      N server lines sent as fast as the client takes them, in windows of 2,000 lines: after each the
             sender waits until the client's screen shows a marker line, so every line is handled and
             counted; the client renders in tmux at 80x25 with its channel window in front.
             Yarnwick is flooded twice: through its embedded dial-up node (the default set-up, the node
             dialling the flood server) and over a TCP line (YARNWICK_COM1=tcp:...) in its own dialect.
  peak RSS   after the flood of N lines, and for Yarnwick through the node also after --big-lines
  paced      32 lines a second (what a 19,200 bit/s line carries) for --paced-seconds, CPU per line; the
             same for a bare relay (bench/bare_relay.cpp, built beside the client), the floor that the
             wakes of the default set-up set on this machine
  keystroke  time from a key written to the client's terminal until the terminal shows it; the same for
             a raw echo (cat on a raw pty), the floor that the pty round trip sets on this machine
The tmux server's CPU in the same runs is reported apart. Each figure is the median of --repeat runs.

Prints one table, with the date and the machine. Usage:
  bench/bench.py [--lines N] [--big-lines N] [--paced-seconds S] [--keys N] [--repeat R]
                 [--client PATH] [--only-yarnwick] [--figures idle,flood,paced,key,tcp,big]
"""
import argparse
import datetime
import os
import platform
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
import threading
import fcntl
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACED_RATE = 32  # lines a second


def ircrc(host_line=" irc"):
    lines = ["1.00", "ATDT", "5551234", host_line, "1", "2400", os.path.join(ROOT, "help"), ".",
             "joe", "Joe Smith"] + [""] * 10
    return "".join(line + "\r\n" for line in lines)


def cpu_seconds(pid):
    """CPU time of every thread of the process, from the scheduler's nanosecond counters."""
    total = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return 0.0
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass
    return total / 1e9


def peak_rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Tmux:
    """A private tmux server running one command in an 80x25 window."""

    def __init__(self, command, cwd, env):
        # The socket lives in a directory of its own, removed with the server.
        self.socket_directory = tempfile.mkdtemp(prefix="yarnwick-tmux-")
        self.socket = os.path.join(self.socket_directory, "socket")
        envs = " ".join(f"{k}='{v}'" for k, v in env.items())
        self.run("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                 f"cd '{cwd}' && exec env {envs} {command}")

    def run(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, *args], capture_output=True,
                              text=True).stdout

    def pid(self):
        return int(self.run("display-message", "-p", "#{pane_pid}").strip())

    def server_pid(self):
        return int(self.run("display-message", "-p", "#{pid}").strip())

    def capture(self):
        return self.run("capture-pane", "-p")

    def keys(self, text):
        self.run("send-keys", "-l", text)
        self.run("send-keys", "Enter")

    def wait_for(self, text, seconds=20, interval=0.05):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if text in self.capture():
                return True
            time.sleep(interval)
        return False

    def close(self):
        self.run("kill-server")
        shutil.rmtree(self.socket_directory, ignore_errors=True)


class Received:
    """Bytes that arrive on a descriptor, gathered by a thread so that no sender ever stalls on us."""

    def __init__(self):
        self.data = b""
        self.lock = threading.Condition()

    def add(self, chunk):
        with self.lock:
            self.data += chunk
            self.lock.notify_all()

    def wait_for(self, text, seconds=20, since=0):
        deadline = time.monotonic() + seconds
        with self.lock:
            while text not in self.data[since:]:
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.lock.wait(min(left, 0.2))
        return True

    def mark(self):
        with self.lock:
            return len(self.data)


class LoopbackPeer:
    """One connection accepted on 127.0.0.1, everything it sends gathered by a thread."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.conn = None
        self.received = Received()

    def accept(self, seconds):
        self.listener.settimeout(seconds)
        self.conn, _ = self.listener.accept()

    def gather(self, on_chunk=lambda chunk: None):
        while True:
            try:
                chunk = self.conn.recv(65536)
            except OSError:
                return
            if not chunk:
                return
            self.received.add(chunk)
            on_chunk(chunk)

    def send(self, data):
        self.conn.sendall(data)

    def close(self):
        for s in (self.conn, self.listener):
            if s is not None:
                s.close()


class FloodServer(LoopbackPeer):
    """An IRC server of today's kind that registers one client, puts it in #pc and then sends what it
    is told. Serves irssi, WeeChat and Yarnwick's embedded node alike."""

    def __init__(self):
        super().__init__()
        self.registered = threading.Event()
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        try:
            self.accept(60)
        except OSError:
            return
        self.gather(self.answer)

    def answer(self, chunk):
        if b"CAP LS" in chunk:
            self.send(b":irc.local CAP * LS :\r\n")
        data = self.received.data.upper()
        if not self.registered.is_set() and b"NICK" in data and b"USER" in data:
            self.send(b":irc.local 001 joe :Welcome\r\n:irc.local 376 joe :End of MOTD\r\n"
                      b":joe!joe@127.0.0.1 JOIN :#pc\r\n")
            self.registered.set()


class SerialFarEnd(LoopbackPeer):
    """The far end of Yarnwick's TCP line; answers as the modem and the terminal server would and then
    speaks the client's own early dialect."""

    def __init__(self):
        super().__init__()
        self.path = "tcp:127.0.0.1:%d" % self.port

    def connect(self):
        self.accept(20)
        threading.Thread(target=self.gather, daemon=True).start()
        assert self.received.wait_for(b"ATDT5551234\r"), self.received.data
        self.send(b"\r\nCONNECT 2400\r\nWhich Host? ")
        assert self.received.wait_for(b"telnet irc 6667\r"), self.received.data
        self.send(b"connect\r\n")
        assert self.received.wait_for(b"nick joe\r"), self.received.data
        self.send(b":irc.local 001 joe :Welcome\r\n:joe JOIN #pc\r\n")


FLOOD_WINDOW = 2000  # lines sent before the sender waits until the client shows the last of them


def marker_line(k, modern):
    """A channel message whose text the client's screen shows once it has handled everything before it.
    A PING cannot tell that: Yarnwick's node answers the server's PINGs itself, before the client reads."""
    prefix = ":bob!bob@127.0.0.1" if modern else ":bob"
    return f"{prefix} PRIVMSG #pc :[w{k}]\r\n".encode()


def send_shown(server, term, client, first, n, k):
    """Sends n flood lines and marker k, and waits until the client's screen shows the marker."""
    server.send(flood_lines(first, n, client.modern) + marker_line(k, client.modern))
    assert term.wait_for(f"[w{k}]", 600, interval=0.005), f"{client.name}: marker {k} never shown"


def flood_lines(first, n, modern):
    """Mixed channel messages, joins, parts, nickname changes, notices and numerics."""
    prefix = (lambda nick: f":{nick}!{nick}@127.0.0.1") if modern else (lambda nick: f":{nick}")
    out = []
    for i in range(first, first + n):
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
            out.append(f":irc.local NOTICE joe :server notice {i}")
        else:
            out.append(f":irc.local 322 joe #chan{i % 50} 12 :a channel topic")
    return "".join(line + "\r\n" for line in out).encode()


# Each client: how it starts in tmux or on a pty, how it shows it is connected, how its channel window
# comes to the front, which key clears its input line, whether it speaks today's IRC.

class Client:
    modern = True
    clear_key = b"\x15"  # Ctrl-U
    registers = True  # it logs in to the flood server

    def env(self, port):
        return {"TERM": "xterm-256color"}

    def __init__(self, args):
        self.args = args
        self.home = tempfile.mkdtemp()
        os.chmod(self.home, 0o755)

    def cleanup(self):
        shutil.rmtree(self.home, ignore_errors=True)


class Yarnwick(Client):
    name = "Yarnwick"
    clear_key = b"\x1b"  # Esc drops the line

    def __init__(self, args, tcp_line=None):
        super().__init__(args)
        self.tcp_line = tcp_line
        self.modern = tcp_line is None
        with open(os.path.join(self.home, "ircrc"), "w", newline="") as f:
            f.write(ircrc())

    def command(self, port):
        return self.args.client

    def env(self, port):
        env = {"IRCNICK": "joe", "TERM": "xterm-256color"}
        if self.tcp_line:
            env["YARNWICK_COM1"] = self.tcp_line
        else:
            env["YARNWICK_NODE_OPTIONS"] = f"--host irc=127.0.0.1:{port}"
        return env

    connected = "Yarnwick:"
    in_channel = "has joined"
    front = None


class Irssi(Client):
    name = "irssi"

    def __init__(self, args):
        super().__init__(args)
        with open(os.path.join(self.home, "config"), "w") as f:
            f.write('settings = { core = { real_name = "Joe"; user_name = "joe"; nick = "joe"; }; };\n')

    def command(self, port):
        return f"irssi --home={self.home} -c 127.0.0.1 -p {port} -n joe"

    connected = "Welcome"
    in_channel = "/#pc]"  # the status bar of the channel's window
    front = "/window goto #pc"


class WeeChat(Client):
    name = "WeeChat"

    def command(self, port):
        startup = (f"/set irc.server_default.nicks joe;/set irc.server_default.username joe;"
                   f"/server add bench 127.0.0.1/{port} -notls;/connect bench")
        return f"weechat --dir {self.home} --run-command '{startup}'"

    connected = "Welcome"
    in_channel = "] 2:#pc"  # the status bar of the channel's buffer
    front = "/buffer #pc"


class RawEcho(Client):
    """No client at all: a raw terminal whose bytes cat sends straight back. Its keystroke time is what
    the pty round trip and two wake-ups cost on this machine, the floor under every client's figure."""
    name = "raw echo"
    front = None
    registers = False

    def command(self, port):
        return "sh -c 'stty raw -echo && exec cat'"

    def env(self, port):
        return {"TERM": "xterm"}


class BareRelay(Client):
    """No client at all: bench/bare_relay.cpp, a node thread that gathers the server's lines and passes
    them over a socket pair to a main thread that writes them raw to its terminal. Its CPU per paced
    line is what the wakes and system calls of the default set-up cost on this machine, with no work."""
    name = "bare relay"
    front = None
    connected = "001 joe"
    in_channel = "JOIN :#pc"

    def command(self, port):
        return f"{bare_relay_path(self.args)} {port}"


def bare_relay_path(args):
    return os.path.join(os.path.dirname(args.client), "bare-relay")


def start_in_tmux(client, port):
    term = Tmux(client.command(port), client.home, client.env(port))
    return term


def bring_channel_to_front(client, term):
    if client.front:
        time.sleep(0.3)
        term.keys(client.front)
    assert term.wait_for(client.in_channel), f"{client.name}: no channel window\n{term.capture()}"
    time.sleep(0.5)


def connect_for_flood(client):
    """Starts the client in tmux against a flood server; returns (term, server)."""
    if isinstance(client, Yarnwick) and client.tcp_line is not None:
        raise AssertionError("use connect_tcp_line")
    server = FloodServer()
    term = start_in_tmux(client, server.port)
    assert server.registered.wait(30), f"{client.name} did not register\n{term.capture()}"
    bring_channel_to_front(client, term)
    return term, server


def connect_tcp_line(args):
    far = SerialFarEnd()
    client = Yarnwick(args, tcp_line=far.path)
    term = start_in_tmux(client, 0)
    far.connect()
    bring_channel_to_front(client, term)
    return client, term, far


def run_flood(client_factory, args, lines):
    if client_factory == "tcp":
        client, term, server = connect_tcp_line(args)
    else:
        client = client_factory(args)
        term, server = connect_for_flood(client)
    try:
        pid, tmux_pid = term.pid(), term.server_pid()
        cpu, tmux_cpu, start = cpu_seconds(pid), cpu_seconds(tmux_pid), time.monotonic()
        # In windows, each waited for on the screen: a client is measured on every line it handled, and a
        # node in between never holds so much for a slower client that it drops lines.
        for k, first in enumerate(range(0, lines, FLOOD_WINDOW)):
            send_shown(server, term, client, first, min(FLOOD_WINDOW, lines - first), k)
        return {"us/line": (cpu_seconds(pid) - cpu) / lines * 1e6,
                "tmux us/line": (cpu_seconds(tmux_pid) - tmux_cpu) / lines * 1e6,
                "wall s": time.monotonic() - start,
                "peak MiB": peak_rss_mib(pid)}
    finally:
        term.close()
        server.close()
        client.cleanup()


def send_paced(servers, lines, modern):
    """Sends the flood's lines at PACED_RATE, each to every server at once."""
    start = time.monotonic()
    for i in range(lines):
        pause = start + i / PACED_RATE - time.monotonic()
        if pause > 0:
            time.sleep(pause)
        line = flood_lines(i, 1, modern)
        for server in servers:
            server.send(line)


def run_paced(client_factory, args):
    client = client_factory(args)
    term, server = connect_for_flood(client)
    try:
        pid, tmux_pid = term.pid(), term.server_pid()
        lines = PACED_RATE * args.paced_seconds
        cpu, tmux_cpu, start = cpu_seconds(pid), cpu_seconds(tmux_pid), time.monotonic()
        send_paced([server], lines, client.modern)
        send_shown(server, term, client, lines, 0, 0)
        wall = time.monotonic() - start
        used = cpu_seconds(pid) - cpu
        return {"us/line": used / lines * 1e6, "core %": used / wall * 100,
                "tmux us/line": (cpu_seconds(tmux_pid) - tmux_cpu) / lines * 1e6}
    finally:
        term.close()
        server.close()
        client.cleanup()


def run_idle(client_factory, args):
    port = free_port()
    work = tempfile.mkdtemp()
    os.chmod(work, 0o755)
    conf = subprocess.run([os.path.join(ROOT, "scripts", "irc-server-config.sh"), "ngircd", work, str(port)],
                          capture_output=True, text=True, check=True).stdout.strip()
    server = subprocess.Popen(["/usr/sbin/ngircd", "-n", "-f", conf],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    client = client_factory(args)
    term = None
    try:
        time.sleep(0.5)
        term = start_in_tmux(client, port)
        assert term.wait_for(client.connected, 30), f"{client.name}: not connected\n{term.capture()}"
        time.sleep(1)
        term.keys("/join #pc")
        if client.front:
            time.sleep(0.5)
            term.keys(client.front)
        time.sleep(2)
        pid, tmux_pid = term.pid(), term.server_pid()
        cpu, tmux_cpu = cpu_seconds(pid), cpu_seconds(tmux_pid)
        time.sleep(args.idle_seconds)
        return {"cpu %": (cpu_seconds(pid) - cpu) / args.idle_seconds * 100,
                "tmux cpu %": (cpu_seconds(tmux_pid) - tmux_cpu) / args.idle_seconds * 100}
    finally:
        if term is not None:
            term.close()
        server.terminate()
        server.wait()
        client.cleanup()
        shutil.rmtree(work, ignore_errors=True)


def drain(fd, seconds):
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return
        try:
            os.read(fd, 65536)
        except OSError:
            return


def run_keystroke(client_factory, args):
    """Keys written to the client's own pty (no tmux in between); each sample is the time until the
    typed letter comes back in what the client writes to its terminal."""
    client = client_factory(args)
    server = FloodServer()
    env = dict(os.environ, **client.env(server.port))
    pid, terminal = pty.fork()
    if pid == 0:
        os.chdir(client.home)
        os.execvpe("/bin/sh", ["/bin/sh", "-c", "exec " + client.command(server.port)], env)
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    try:
        deadline = time.monotonic() + 30
        while client.registers and not server.registered.is_set() and time.monotonic() < deadline:
            drain(terminal, 0.1)
        assert server.registered.is_set() or not client.registers, f"{client.name} did not register"
        drain(terminal, 1.0)
        if client.front:
            os.write(terminal, client.front.encode() + b"\r")
        drain(terminal, 1.0)
        samples = []
        letters = b"abcdefghijklmnopqrstuvwxyz"
        for i in range(args.keys):
            if i % 40 == 39:
                os.write(terminal, client.clear_key)  # an empty line again, so the view never slides
                drain(terminal, 0.05)
                continue
            key = letters[i % 26:i % 26 + 1]
            start = time.monotonic()
            os.write(terminal, key)
            seen = b""
            while key not in seen and time.monotonic() - start < 2:
                if select.select([terminal], [], [], 0.5)[0]:
                    seen += os.read(terminal, 65536)
            samples.append(time.monotonic() - start)
            drain(terminal, 0.002)
        samples.sort()
        return {"median ms": statistics.median(samples) * 1000,
                "p95 ms": samples[int(len(samples) * .95)] * 1000}
    finally:
        os.kill(pid, 15)
        os.waitpid(pid, 0)
        server.close()
        client.cleanup()


def median_of(repeat, run):
    results = [run() for _ in range(repeat)]
    return {key: statistics.median(r[key] for r in results) for key in results[0]}


def machine():
    model = ""
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    load = os.getloadavg()[0]
    return f"{model}, {os.cpu_count()} cores, load {load:.1f}, Linux {platform.release()}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lines", type=int, default=200000)
    parser.add_argument("--big-lines", type=int, default=1000000)
    parser.add_argument("--paced-seconds", type=int, default=60)
    parser.add_argument("--idle-seconds", type=int, default=30)
    parser.add_argument("--keys", type=int, default=1000)
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--client", default=os.path.join(ROOT, "build", "yarnwick"))
    parser.add_argument("--only-yarnwick", action="store_true")
    parser.add_argument("--figures", default="idle,flood,paced,key,tcp,big",
                        help="which figures to measure, comma-separated")
    args = parser.parse_args()
    wanted = set(args.figures.split(","))
    args.client = os.path.abspath(args.client)

    clients = [Yarnwick]
    if not args.only_yarnwick:
        clients += [c for c, tool in ((Irssi, "irssi"), (WeeChat, "weechat")) if shutil.which(tool)]
    r = lambda run: median_of(args.repeat, run)
    fig = {}
    runs = {"idle": lambda c: run_idle(c, args), "flood": lambda c: run_flood(c, args, args.lines),
            "paced": lambda c: run_paced(c, args), "key": lambda c: run_keystroke(c, args)}
    for c in clients:
        for figure, run in runs.items():
            if figure in wanted:
                fig[(c.name, figure)] = r(lambda: run(c))
    if "key" in wanted:
        fig[("raw echo", "key")] = r(lambda: run_keystroke(RawEcho, args))
    if "paced" in wanted and os.access(bare_relay_path(args), os.X_OK):
        fig[("bare relay", "paced")] = r(lambda: run_paced(BareRelay, args))
    if "tcp" in wanted:
        fig[("Yarnwick", "tcp")] = r(lambda: run_flood("tcp", args, args.lines))
    if args.big_lines and "big" in wanted:
        fig[("Yarnwick", "big")] = r(lambda: run_flood(Yarnwick, args, args.big_lines))

    names = [c.name for c in clients]

    def cell(name, figure, key, form):
        value = fig.get((name, figure), {}).get(key)
        return "" if value is None else form.format(value)

    def ratio(figure, key, ours="Yarnwick"):
        mine, theirs = fig.get((ours, figure), {}).get(key), fig.get(("irssi", figure), {}).get(key)
        return f"{mine / theirs:.3f}" if mine is not None and theirs else ""

    def row(label, figure, key, form):
        print(f"| {label} | " + " | ".join(cell(n, figure, key, form) for n in names) +
              f" | {ratio(figure, key)} |")

    def alone(label, text, ratio_text=""):
        """A row with a figure in the first column only: Yarnwick's other set-up, or a floor."""
        print(f"| {label} | {text} |" + " |" * (len(names) - 1) + f" {ratio_text} |")

    print(f"Yarnwick benchmark, {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC, "
          f"{machine()}; medians of {args.repeat}, tmux 80x25, N = {args.lines} lines")
    print()
    print("| figure | " + " | ".join(names) + " | Yarnwick / irssi |")
    print("|---|" + "---|" * len(names) + "---|")
    row(f"idle CPU, {args.idle_seconds} s connected, % of a core", "idle", "cpu %", "{:.4f}")
    row("flood through the embedded node (Yarnwick's default), µs CPU per line", "flood", "us/line",
        "{:.2f}")
    alone("the same flood over `tcp:`, µs CPU per line", cell("Yarnwick", "tcp", "us/line", "{:.2f}"))
    row(f"peak RSS after {args.lines} lines, MiB", "flood", "peak MiB", "{:.1f}")
    if args.big_lines:
        alone(f"peak RSS after {args.big_lines} lines through the node, MiB",
              cell("Yarnwick", "big", "peak MiB", "{:.1f}"))
    row(f"{PACED_RATE} lines/s for {args.paced_seconds} s, µs CPU per line", "paced", "us/line", "{:.0f}")
    row(f"{PACED_RATE} lines/s, % of a core", "paced", "core %", "{:.3f}")
    alone("the same for a bare relay (the default set-up's wakes, no work), µs CPU per line",
          cell("bare relay", "paced", "us/line", "{:.0f}"), ratio("paced", "us/line", "bare relay"))
    row("keystroke to screen, median ms", "key", "median ms", "{:.3f}")
    row("keystroke to screen, p95 ms", "key", "p95 ms", "{:.3f}")
    alone("the same for a raw echo (`cat` on a raw pty, no client), median / p95 ms",
          f"{cell('raw echo', 'key', 'median ms', '{:.3f}')} / {cell('raw echo', 'key', 'p95 ms', '{:.3f}')}")
    print()
    print("tmux server's CPU in the same runs (not counted above):")
    print()
    print("| figure | " + " | ".join(names) + " |")
    print("|---|" + "---|" * len(names))
    for label, figure, key, form in (("idle, % of a core", "idle", "tmux cpu %", "{:.4f}"),
                                     ("flood, µs per line", "flood", "tmux us/line", "{:.2f}"),
                                     (f"{PACED_RATE} lines/s, µs per line", "paced", "tmux us/line", "{:.0f}")):
        print(f"| {label} | " + " | ".join(cell(n, figure, key, form) for n in names) + " |")


if __name__ == "__main__":
    sys.exit(main())
