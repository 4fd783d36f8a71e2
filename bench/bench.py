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
             same for a bare relay (bench/bare_relay.cpp, built beside the client) on one thread, the
             floor that the one wake a line of the default set-up sets on this machine, and with a node
             thread beside it, what two wakes a line cost
  latency    channel lines at 32 a second for --latency-seconds and at one a second for --slow-seconds,
             each marked with a token; the time from the line leaving the server until the client has
             written its token to its terminal (its own pty, no tmux in between): median, p99, max
  burst      20 lines at 32 a second, a quiet second, then 50,000 lines from a strict server (one that
             closes the link once more than 32 KiB wait unread in its own buffer): through the client, and
             through `yarnwick-node --listen` with each of --callers callers, a strict server for each;
             the lines delivered and the links kept
  keystroke  time from a key written to the client's terminal until the terminal shows it; the same for
             a raw echo (cat on a raw pty), the floor that the pty round trip sets on this machine
The tmux server's CPU in the same runs is reported apart. Each figure is the median of --repeat runs. The
machine's load is given as it was when the run began and the highest it was while the run went on.

Prints one table, with the date and the machine. Usage:
  bench/bench.py [--lines N] [--big-lines N] [--paced-seconds S] [--keys N] [--repeat R]
                 [--latency-seconds S] [--slow-seconds S] [--callers 1,16,64,256] [--node-options WORDS]
                 [--client PATH] [--only-yarnwick]
                 [--figures idle,flood,paced,latency,burst,key,tcp,big]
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
            extra = getattr(self.args, "node_options", "")
            env["YARNWICK_NODE_OPTIONS"] = f"--host irc=127.0.0.1:{port} {extra}".strip()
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
    """No client at all: bench/bare_relay.cpp, a node thread that passes the server's lines over a socket
    pair to a main thread that writes them raw to its terminal. Its CPU per paced line is what two wakes a
    line cost on this machine, with no work: the set-up of a client whose node has a thread of its own."""
    name = "bare relay"
    front = None
    connected = "001 joe"
    in_channel = "JOIN :#pc"

    def command(self, port):
        return f"{bare_relay_path(self.args)} {port}"


class BareRelayAlone(BareRelay):
    """The bare relay with no node thread: the main thread reads the server itself, so a paced line wakes
    one thread, not two. The floor of Yarnwick's default set-up, whose node is served in the main
    thread's sleeps."""
    name = "bare relay, one thread"

    def command(self, port):
        return f"{bare_relay_path(self.args)} {port} 0 one-thread"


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


def start_on_pty(client, server):
    """Starts the client on a pty of its own (no tmux in between), 80x25; once it has registered with
    the server and its channel window is in front, returns (pid, the pty's descriptor)."""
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
    except BaseException:
        os.kill(pid, 15)
        os.waitpid(pid, 0)
        raise
    return pid, terminal


def line_token(i):
    """Eight letters that mark paced line i on the screen. Each letter differs from the one at the same
    place of the 25 lines before and after it, so a client that redraws a row by sending only the cells
    that changed still writes the whole token in one piece."""
    return "".join(chr(97 + (i + 3 * k) % 26) for k in range(8))


class ScreenWatch:
    """Reads everything the client writes to its terminal, and notes when each awaited token first
    appears in it. A token stands for the oldest awaited line that carries it."""

    def __init__(self, terminal):
        self.terminal = terminal
        self.lock = threading.Lock()
        self.awaited = []  # (line, token), oldest first
        self.shown = {}  # line -> time first written
        self.running = True
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def await_line(self, i):
        with self.lock:
            self.awaited.append((i, line_token(i)))

    def watch(self):
        tail = ""
        while self.running:
            if not select.select([self.terminal], [], [], 0.2)[0]:
                continue
            try:
                chunk = os.read(self.terminal, 65536)
            except OSError:
                return
            now = time.monotonic()
            text = tail + chunk.decode("latin-1")
            with self.lock:
                for entry in list(self.awaited):
                    if entry[1] in text:
                        self.shown[entry[0]] = now
                        self.awaited.remove(entry)
            tail = text[-16:]

    def stop(self):
        self.running = False
        self.thread.join()


def percentile(samples, share):
    ordered = sorted(samples)
    return ordered[min(len(ordered) - 1, int(len(ordered) * share))]


def run_latency(client_factory, args, rate, seconds):
    """Channel lines sent at `rate` a second; each sample is the time from the line leaving the server
    until the client has written it to its terminal (its own pty, no tmux in between)."""
    client = client_factory(args)
    server = FloodServer()
    pid, terminal = start_on_pty(client, server)
    watch = ScreenWatch(terminal)
    try:
        prefix = ":bob!bob@127.0.0.1" if client.modern else ":bob"
        sent = {}
        start = time.monotonic()
        for i in range(rate * seconds):
            pause = start + i / rate - time.monotonic()
            if pause > 0:
                time.sleep(pause)
            watch.await_line(i)
            sent[i] = time.monotonic()
            server.send(f"{prefix} PRIVMSG #pc :{line_token(i)} paced line {i}\r\n".encode())
        deadline = time.monotonic() + 5
        while len(watch.shown) < len(sent) and time.monotonic() < deadline:
            time.sleep(0.05)
        late = [(watch.shown[i] - sent[i]) * 1000 for i in sent if i in watch.shown]
        assert late, f"{client.name}: no paced line seen on the screen"
        return {"median ms": statistics.median(late), "p99 ms": percentile(late, 0.99),
                "max ms": max(late), "lost": len(sent) - len(late)}
    finally:
        watch.stop()
        os.kill(pid, 15)
        os.waitpid(pid, 0)
        server.close()
        client.cleanup()


def run_keystroke(client_factory, args):
    """Keys written to the client's own pty (no tmux in between); each sample is the time until the
    typed letter comes back in what the client writes to its terminal."""
    client = client_factory(args)
    server = FloodServer()
    pid, terminal = start_on_pty(client, server)
    try:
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


BURST_LINES = 50000
BURST_CHUNK = 10  # lines handed to a server's buffer at a time, as a relaying server takes them in
BURST_CHUNKS_A_MS = 10
GIVES_UP_AT = 32 * 1024


class StrictSender:
    """The sending side of an IRC server of today's kind: what its socket does not take now waits in its
    own buffer, and once more than 32 KiB wait there it gives up and closes the link, as ngircd does
    ("Write buffer space exhausted"). Its socket's own buffer is kept small, so that a reader that stops
    reading for a while is found out whatever the kernel would otherwise hold. Sends without blocking, so
    a thread may read the same socket."""

    def __init__(self, sock):
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4096)
        # Each write goes out at once: with so small a buffer, small writes held back for an
        # acknowledgement would stall the link whatever its reader does.
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.sock = sock
        self.waiting = bytearray()
        self.sent = 0  # bytes the socket took
        self.closed = False
        self.given = 0  # chunks of the burst handed to its buffer
        self.next_at = 0.0  # when the next chunk is due
        self.burst_from = 0  # bytes sent before the burst

    def add(self, data):
        if not self.closed:
            self.waiting += data
            self.flush()

    def flush(self):
        while self.waiting and not self.closed:
            try:
                n = self.sock.send(self.waiting, socket.MSG_DONTWAIT)
            except BlockingIOError:
                break
            except OSError:
                self.closed = True
                return
            del self.waiting[:n]
            self.sent += n
        if len(self.waiting) > GIVES_UP_AT:
            self.closed = True
            try:
                self.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def burst_chunks(prefix):
    lines = [f"{prefix} PRIVMSG #pc :burst line {i} with some words in it\r\n".encode()
             for i in range(BURST_LINES)]
    return [b"".join(lines[i:i + BURST_CHUNK]) for i in range(0, BURST_LINES, BURST_CHUNK)]


def quiet_then_burst(senders, prefix, serve=lambda: None):
    """20 lines at 32 a second, a quiet second, then BURST_LINES lines to every sender, 100 lines a
    millisecond at most (6 MB/s a link); a sender that falls behind that pace (with many links) goes on
    at it from where it is and does not catch up, as a server relaying a sender of its own would;
    `serve` runs between steps. Returns the burst's bytes."""
    for i in range(20):
        for sender in senders:
            sender.add(f"{prefix} PRIVMSG #pc :before the burst {i}\r\n".encode())
        end = time.monotonic() + 1 / PACED_RATE
        while time.monotonic() < end:
            serve()
            time.sleep(0.002)
    end = time.monotonic() + 1
    while time.monotonic() < end:
        serve()
        time.sleep(0.01)
    chunks = burst_chunks(prefix)
    interval = 0.001 / BURST_CHUNKS_A_MS
    for sender in senders:
        sender.burst_from = sender.sent
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        now = time.monotonic()
        for sender in senders:
            if sender.given < len(chunks) and now >= sender.next_at:
                sender.add(chunks[sender.given])
                sender.given += 1
                sender.next_at = now + interval
            else:
                sender.flush()
        serve()
        if all(s.closed or (s.given == len(chunks) and not s.waiting) for s in senders):
            break
        if min(s.next_at for s in senders) > time.monotonic():
            time.sleep(interval / 2)
    return b"".join(chunks)


def run_burst_client(client_factory, args):
    """Through the client: the flood server sends as a strict server would; lines the server put on the
    link before it gave up (all of them when it never did), and whether the client still shows a line
    sent after the burst."""
    client = client_factory(args)
    term, server = connect_for_flood(client)
    try:
        sender = StrictSender(server.conn)
        prefix = ":bob!bob@127.0.0.1" if client.modern else ":bob"
        burst = quiet_then_burst([sender], prefix)
        delivered = burst.count(b"\n", 0, sender.sent - sender.burst_from)
        kept = not sender.closed
        if kept:
            server.send(marker_line(0, client.modern))
            kept = term.wait_for("[w0]", 60)
        return {"delivered": min(delivered, BURST_LINES), "kept": 1 if kept else 0}
    finally:
        term.close()
        server.close()
        client.cleanup()


class CountedCaller:
    """A caller of `yarnwick-node --listen`: dials, asks for the host, registers, then counts the burst
    lines it is sent."""

    def __init__(self, port, nick):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=20)
        self.heard = b""
        self.lines = 0
        self.tail = b""
        self.expect(b"ATDT5551234\r", b"Which Host? ")
        self.expect(b"telnetirc 6667\r", b"connect\r\n")
        self.sock.sendall(f"user {nick} 1 1 Bench\rnick {nick}\r".encode())

    def expect(self, send, text):
        self.sock.sendall(send)
        while text not in self.heard:
            chunk = self.sock.recv(65536)
            assert chunk, f"the node hung up before {text!r}: {self.heard!r}"
            self.heard += chunk

    def take(self):
        try:
            chunk = self.sock.recv(1 << 18)
        except BlockingIOError:
            return False
        if not chunk:
            return False
        text = self.tail + chunk
        self.lines += text.count(b"burst line")
        self.tail = text[-16:] if b"burst line" not in text[-16:] else b""
        return True


def run_burst_listen(args, callers):
    """`yarnwick-node --listen` with `callers` calls, each to a strict server of its own connection; the
    burst lines the callers received in all, and whether every server link was kept."""
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1024)
    port = free_port()
    node = subprocess.Popen([node_path(args), "--listen", f"127.0.0.1:{port}", "--lines", str(callers),
                             "--per-address", str(callers),
                             "--host", f"irc=127.0.0.1:{listener.getsockname()[1]}"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    dialled, servers = [], []
    try:
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
        time.sleep(0.2)
        for k in range(callers):
            dialled.append(CountedCaller(port, f"joe{k}"))
            listener.settimeout(20)
            conn, _ = listener.accept()
            servers.append(conn)
        for k, conn in enumerate(servers):
            got = b""
            conn.settimeout(20)
            while b"NICK" not in got.upper() or b"USER" not in got.upper():
                chunk = conn.recv(65536)
                assert chunk, "a server link closed before registration"
                got += chunk
            conn.sendall(f":irc.local 001 joe{k} :Welcome\r\n".encode())
        for caller in dialled:
            caller.expect(b"", b"Welcome")
            caller.sock.setblocking(False)
        for conn in servers:
            conn.setblocking(False)

        def serve():
            for caller in dialled:
                while caller.take():
                    pass

        senders = [StrictSender(conn) for conn in servers]
        quiet_then_burst(senders, ":bob!bob@127.0.0.1", serve)
        quiet_until = time.monotonic() + 60
        last = 0
        while time.monotonic() < quiet_until:
            serve()
            total = sum(c.lines for c in dialled)
            if total >= BURST_LINES * callers:
                break
            if total == last:
                time.sleep(0.05)
                if sum(c.lines for c in dialled) == total:
                    quiet_until = min(quiet_until, time.monotonic() + 2)
            last = total
        return {"delivered": sum(c.lines for c in dialled), "sent": BURST_LINES * callers,
                "kept": sum(0 if s.closed else 1 for s in senders)}
    finally:
        for caller in dialled:
            caller.sock.close()
        for conn in servers:
            conn.close()
        listener.close()
        node.terminate()
        node.wait()


def node_path(args):
    return os.path.join(os.path.dirname(args.client), "yarnwick-node")


class LoadWatch:
    """The machine's one-minute load when the run began, and the highest seen while it ran."""

    def __init__(self):
        self.start = os.getloadavg()[0]
        self.peak = self.start
        threading.Thread(target=self.watch, daemon=True).start()

    def watch(self):
        while True:
            time.sleep(5)
            self.peak = max(self.peak, os.getloadavg()[0])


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
    return f"{model}, {os.cpu_count()} cores, Linux {platform.release()}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lines", type=int, default=200000)
    parser.add_argument("--big-lines", type=int, default=1000000)
    parser.add_argument("--paced-seconds", type=int, default=60)
    parser.add_argument("--idle-seconds", type=int, default=30)
    parser.add_argument("--keys", type=int, default=1000)
    parser.add_argument("--latency-seconds", type=int, default=30,
                        help="how long lines are sent at 32 a second for the latency figure")
    parser.add_argument("--slow-seconds", type=int, default=60,
                        help="how long lines are sent at one a second for the latency figure")
    parser.add_argument("--callers", default="1,16,64,256",
                        help="numbers of --listen callers for the burst figure, comma-separated")
    parser.add_argument("--node-options", default="",
                        help="more words for the embedded node's options (YARNWICK_NODE_OPTIONS)")
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--client", default=os.path.join(ROOT, "build", "yarnwick"))
    parser.add_argument("--only-yarnwick", action="store_true")
    parser.add_argument("--figures", default="idle,flood,paced,latency,burst,key,tcp,big",
                        help="which figures to measure, comma-separated")
    args = parser.parse_args()
    wanted = set(args.figures.split(","))
    args.client = os.path.abspath(args.client)
    load = LoadWatch()

    clients = [Yarnwick]
    if not args.only_yarnwick:
        clients += [c for c, tool in ((Irssi, "irssi"), (WeeChat, "weechat")) if shutil.which(tool)]
    r = lambda run: median_of(args.repeat, run)
    fig = {}
    runs = {"idle": lambda c: run_idle(c, args), "flood": lambda c: run_flood(c, args, args.lines),
            "paced": lambda c: run_paced(c, args), "key": lambda c: run_keystroke(c, args),
            "latency": lambda c: run_latency(c, args, PACED_RATE, args.latency_seconds),
            "slow": lambda c: run_latency(c, args, 1, args.slow_seconds)}
    if "latency" in wanted:
        wanted.add("slow")
    for c in clients:
        for figure, run in runs.items():
            if figure in wanted:
                fig[(c.name, figure)] = r(lambda: run(c))
    if "key" in wanted:
        fig[("raw echo", "key")] = r(lambda: run_keystroke(RawEcho, args))
    if "paced" in wanted and os.access(bare_relay_path(args), os.X_OK):
        fig[("bare relay", "paced")] = r(lambda: run_paced(BareRelay, args))
        fig[("bare relay, one thread", "paced")] = r(lambda: run_paced(BareRelayAlone, args))
    if "tcp" in wanted:
        fig[("Yarnwick", "tcp")] = r(lambda: run_flood("tcp", args, args.lines))
    if args.big_lines and "big" in wanted:
        fig[("Yarnwick", "big")] = r(lambda: run_flood(Yarnwick, args, args.big_lines))
    callers = [int(n) for n in args.callers.split(",") if n]
    if "burst" in wanted:
        fig[("Yarnwick", "burst")] = r(lambda: run_burst_client(Yarnwick, args))
        if os.access(node_path(args), os.X_OK):
            for n in callers:
                fig[("listen", n)] = r(lambda: run_burst_listen(args, n))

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
          f"{machine()}, load {load.start:.1f} at the start and at most {load.peak:.1f} during the run; "
          f"medians of {args.repeat}, tmux 80x25, N = {args.lines} lines")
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
    alone("the same for a bare relay on one thread (the default set-up's one wake a line, no work), "
          "µs CPU per line", cell("bare relay, one thread", "paced", "us/line", "{:.0f}"),
          ratio("paced", "us/line", "bare relay, one thread"))
    alone("the same for a bare relay with a node thread (two wakes a line), µs CPU per line",
          cell("bare relay", "paced", "us/line", "{:.0f}"), ratio("paced", "us/line", "bare relay"))
    def late(label, figure):
        def text(name):
            f = fig.get((name, figure))
            if f is None:
                return ""
            lost = f" ({f['lost']:.0f} not shown)" if f["lost"] else ""
            return f"{f['median ms']:.2f} / {f['p99 ms']:.2f} / {f['max ms']:.2f}{lost}"
        print(f"| {label} | " + " | ".join(text(n) for n in names) + f" | {ratio(figure, 'median ms')} |")

    late(f"server line to screen at {PACED_RATE} lines/s, median / p99 / max ms", "latency")
    late("server line to screen at 1 line/s, median / p99 / max ms", "slow")

    def burst_text(f):
        if f is None:
            return ""
        kept = f.get("kept", 0)
        if "sent" in f:
            links = f["sent"] / BURST_LINES
            return f"{f['delivered']:,.0f} of {f['sent']:,.0f} lines, {kept:.0f} of {links:.0f} links kept"
        return f"{f['delivered']:,.0f} lines, link {'kept' if kept else 'closed'}"

    if "burst" in wanted:
        alone(f"{BURST_LINES:,} lines after a quiet second, through the client",
              burst_text(fig.get(("Yarnwick", "burst"))))
        for n in callers:
            alone(f"the same on `yarnwick-node --listen`, {n} caller{'s' if n > 1 else ''}",
                  burst_text(fig.get(("listen", n))))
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
