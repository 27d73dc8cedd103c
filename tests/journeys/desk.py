"""The user journeys' workplace: a virtual X server with a light window manager, users
with their own folders, the viewer as its own process with its standard output read
through a plain pipe, the test card, and what a user sees in the main window (the picture,
the lists, labels, the G-sensor cursor), read from the screen."""

import base64
import fcntl
import json
import math
import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import urllib.request
import zlib

from Xlib import X
from Xlib import display as xdisplay

SCREEN_W, SCREEN_H = 1280, 1024
# The first recording: 60 s, front (red) and rear (teal). A white bar walks across both
# pictures from the left edge to the right edge over the minute, so its place tells the
# second shown whatever the colour conversions on the way. The second recording is a
# short single-channel one in a steady yellow.
FIRST = "20161231_153000_N.avi"
SECOND = "20161231_153100_N.avi"
FIRST_SECONDS = 60
SECOND_SECONDS = 12
SKIP = 77
SELECTION = (3, 91, 156)  # the lists' selected-row colour
# The ground of the band in the file list's place (what the lists cannot show: unreadable
# recordings, a removed card) over the list's dark ground.
BAND = (133, 37, 29)


class JourneyFailed(Exception):
    pass


def fail(message):
    raise JourneyFailed(message)


def run(args, **kw):
    return subprocess.run(args, check=False, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def poll(condition, timeout, interval=0.15):
    """Calls condition until it answers something true or the time is up; answers the
    last value."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= end:
            return value
        time.sleep(interval)


# ---------------------------------------------------------------------------------------
# Pictures


class Frame:
    """A grab of the screen, or of a part of it, as 8-bit RGB; read in screen
    coordinates."""

    def __init__(self, data, width, height, x0=0, y0=0):
        self.data, self.w, self.h, self.x0, self.y0 = data, width, height, x0, y0

    def px(self, x, y):
        i = ((y - self.y0) * self.w + (x - self.x0)) * 3
        return self.data[i], self.data[i + 1], self.data[i + 2]

    def crop(self, x, y, w, h):
        return tuple(self.px(xx, yy) for yy in range(y, y + h) for xx in range(x, x + w))


def write_png(path, frame):
    rows = b"".join(b"\0" + frame.data[y * frame.w * 3:(y + 1) * frame.w * 3]
                    for y in range(frame.h))

    def chunk(kind, body):
        return (len(body).to_bytes(4, "big") + kind + body
                + zlib.crc32(kind + body).to_bytes(4, "big"))

    header = frame.w.to_bytes(4, "big") + frame.h.to_bytes(4, "big") + bytes([8, 2, 0, 0, 0])
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(rows, 3)) + chunk(b"IEND", b""))


BAR = 32  # the walking bar is this fraction of the picture's width


def classify(strip):
    """What the video area shows, from one row of pixels across it: ('front', second),
    ('rear', second), ('second', None) for the next recording, or ('none', None)."""
    picture = [i for i, p in enumerate(strip) if max(p) > 60]
    if len(picture) < 20:
        return "none", None
    left, right = picture[0], picture[-1] + 1
    bar = [i for i in range(left, right) if min(strip[i]) >= 190]
    ground = [strip[i] for i in range(left, right) if min(strip[i]) < 190]
    if not ground:
        return "none", None
    r, g, b = (sum(p[k] for p in ground) / len(ground) for k in range(3))
    second = None
    if bar:
        centre = (bar[0] + bar[-1] + 1) / 2.0
        fraction = (centre - left) / float(right - left)
        second = max(0.0, (fraction - 0.5 / BAR) * FIRST_SECONDS * BAR / (BAR - 1))
    if r > 120 and g < 70 and b < 70 and second is not None:
        return "front", second
    if r < 70 and g > 100 and b > 100 and second is not None:
        return "rear", second
    if r > 150 and g > 150 and b < 110:
        return "second", None
    return "none", None


def describe(shown):
    kind, second = shown
    if kind == "front":
        return "the front channel of the first recording at about %.0f s" % second
    if kind == "rear":
        return "the rear channel of the first recording at about %.0f s" % second
    if kind == "second":
        return "the second recording"
    return "no video"


def text_columns(cells, w, h):
    """Groups of adjacent pixel columns that hold bright (text) pixels, with the set of
    text pixels of each group relative to its first column."""
    bright = [[sum(cells[y * w + x]) > 3 * 150 for x in range(w)] for y in range(h)]
    glyphs, current = [], None
    for x in range(w):
        ink = [y for y in range(h) if bright[y][x]]
        if ink:
            if current is None:
                current = {"x": x, "pixels": set()}
            current["pixels"].update((x - current["x"], y) for y in ink)
            current["right"] = x
        elif current is not None:
            glyphs.append(current)
            current = None
    if current is not None:
        glyphs.append(current)
    return glyphs


# ---------------------------------------------------------------------------------------
# The desk: an X server with a window manager


class Desk:
    def __init__(self, journey, name):
        self.journey = journey
        read_end, write_end = os.pipe()
        self.log = open(os.path.join(journey.out, "xserver-%s.log" % name), "w")
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx24" % (SCREEN_W, SCREEN_H), "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=self.log, stderr=self.log, start_new_session=True)
        os.close(write_end)
        journey.started.append(self.xvfb)
        number = b""
        end = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < end:
            ready, _, _ = select.select([read_end], [], [], 0.5)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        if not number.strip():
            fail("the virtual X server did not start")
        self.display = ":" + number.decode().strip()
        self.xconn = None
        self.env = dict(os.environ, DISPLAY=self.display, HOME=journey.root)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=self.log,
                                   stderr=self.log, start_new_session=True)
        journey.started.append(self.wm)
        if not poll(lambda: b"Openbox" in self.x(["wmctrl", "-m"]).stdout, 20):
            fail("the window manager did not come up on %s" % self.display)

    def x(self, args):
        return run(args, env=self.env)

    def grab(self, x=0, y=0, w=SCREEN_W, h=SCREEN_H):
        """The screen as it is now, or the part of it that a probe needs."""
        if self.xconn is None:
            self.xconn = xdisplay.Display(self.display)
        root = self.xconn.screen().root
        raw = bytearray()
        # Large replies are slow to read in one piece; strips of rows are quick.
        for top in range(y, y + h, 64):
            rows = min(64, y + h - top)
            raw += root.get_image(x, top, w, rows, X.ZPixmap, 0xFFFFFFFF).data
        # 32-bit pixels in the server's order (blue, green, red, pad) to RGB.
        rgb = bytearray(w * h * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
        return Frame(bytes(rgb), w, h, x, y)

    def shot(self, name):
        """Saves a screenshot of a judged step and answers the same picture."""
        frame = self.grab()
        path = os.path.join(self.journey.out, "%02d-%s.png" % (self.journey.next_shot(), name))
        write_png(path, frame)
        return frame

    def windows(self, pid):
        """The visible top-level windows of a process: (id, title)."""
        out = self.x(["wmctrl", "-l", "-p"]).stdout.decode("utf-8", "replace")
        found = []
        for line in out.splitlines():
            parts = line.split(None, 4)
            if len(parts) >= 3 and parts[2] == str(pid):
                found.append((int(parts[0], 16), parts[4] if len(parts) > 4 else ""))
        return found

    def geometry(self, wid):
        out = self.x(["xdotool", "getwindowgeometry", "--shell", str(wid)]).stdout.decode()
        g = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])

    def click(self, x, y, count=1):
        self.x(["xdotool", "mousemove", "--sync", str(x), str(y)])
        time.sleep(0.1)
        self.x(["xdotool", "click", "--repeat", str(count), "--delay", "90", "1"])
        time.sleep(0.3)

    def drag(self, x0, y, x1, steps=8):
        self.x(["xdotool", "mousemove", "--sync", str(x0), str(y), "mousedown", "1"])
        for k in range(1, steps + 1):
            time.sleep(0.05)
            self.x(["xdotool", "mousemove", "--sync", str(x0 + (x1 - x0) * k // steps), str(y)])
        time.sleep(0.1)
        self.x(["xdotool", "mouseup", "1"])
        time.sleep(0.3)

    def key(self, name):
        self.x(["xdotool", "key", "--clearmodifiers", name])
        time.sleep(0.4)

    def close_request(self, wid):
        """The desktop's close request, as a task bar or a window menu sends it."""
        self.x(["wmctrl", "-i", "-c", "0x%08x" % wid])


# ---------------------------------------------------------------------------------------
# A user: own home, cache, settings and runtime folders


class User:
    """lang is the desktop session's language; tz its time zone (the camera's home zone
    unless a journey sets another)."""

    def __init__(self, journey, name, shared_tmp, lang="C.UTF-8", tz="Asia/Seoul"):
        self.lang, self.tz = lang, tz
        self.home = os.path.join(journey.root, name)
        self.runtime = os.path.join(self.home, "run")
        for d in (self.home, self.runtime):
            os.makedirs(d, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        self.tmp = shared_tmp
        self.working = os.path.join(self.home, ".cache", "tovra-viewer", "work")

    def env(self, desk):
        env = dict(os.environ)
        for k in ("QT_QPA_PLATFORM", "XAUTHORITY", "WAYLAND_DISPLAY", "LANGUAGE"):
            env.pop(k, None)
        env.update(DISPLAY=desk.display, HOME=self.home, TMPDIR=self.tmp,
                   XDG_RUNTIME_DIR=self.runtime,
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                   XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                   LANG=self.lang, LC_ALL=self.lang, TZ=self.tz,
                   QTWEBENGINE_DISABLE_SANDBOX="1",
                   QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu")
        return env


# ---------------------------------------------------------------------------------------
# The viewer as its own process


def categories_on(*names):
    """The environment that turns the viewer's logging categories on (each "tovra.x"), with
    their lines on standard error whatever it is connected to."""
    return {"QT_LOGGING_RULES": ";".join("%s=true" % n for n in names),
            "QT_FORCE_STDERR_LOGGING": "1"}


class Viewer:
    def __init__(self, journey, desk, user, card, tag="viewer", extra_args=(), extra_env=None):
        self.journey, self.desk, self.user = journey, desk, user
        self.lines = []
        self.arrived = []  # the moment each line arrived (time.monotonic)
        self.lock = threading.Lock()
        self.log = open(os.path.join(journey.out, tag + ".stdout"), "w")
        self.err = open(os.path.join(journey.out, tag + ".stderr"), "w")
        args = [os.path.join(journey.program, "tovra-viewer")]
        if card:
            args += ["--card", card]
        args += list(extra_args)
        env = user.env(desk)
        env.update(extra_env or {})
        # A category's lines come on standard error; with categories on, both streams share
        # the pipe, so that its lines keep their order among the diagnostic lines.
        logging = "QT_LOGGING_RULES" in (extra_env or {})
        self.proc = subprocess.Popen(args, env=env, cwd=user.home,
                                     stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT if logging else self.err,
                                     start_new_session=True)
        journey.started.append(self.proc)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.wid = None
        self.origin = (0, 0)

    def _read(self):
        for raw in iter(self.proc.stdout.readline, b""):
            line = raw.decode("utf-8", "replace").rstrip("\n")
            with self.lock:
                self.lines.append(line)
                self.arrived.append(time.monotonic())
            self.log.write(line + "\n")
            self.log.flush()

    def mark(self):
        with self.lock:
            return len(self.lines)

    def find_line(self, pattern, since=0):
        with self.lock:
            for line in self.lines[since:]:
                m = re.search(pattern, line)
                if m:
                    return m
        return None

    def wait_line(self, pattern, timeout, since=0, what=None):
        m = poll(lambda: self.find_line(pattern, since), timeout)
        if not m:
            fail("%s: no line matching %r on the viewer's standard output within %g s "
                 "(it printed %d lines through the pipe)"
                 % (what or "output", pattern, timeout, self.mark()))
        return m

    def alive(self):
        return self.proc.poll() is None

    def wait_window(self, timeout=40, title="TOVRA"):
        def found():
            if not self.alive():
                fail("the viewer ended (status %s) before its window showed" % self.proc.returncode)
            for wid, name in self.desk.windows(self.proc.pid):
                if name == "Quenvale" and title != name:
                    self.desk.shot("refused")
                    fail("the viewer refused to start with its message 'Dunix 전용 Viewer 가 "
                         "실행중입니다.': another viewer's marker is in the way")
                if name == title:
                    x, y, w, h = self.desk.geometry(wid)
                    if w == 1090 and h == 720:
                        return wid
            return None

        wid = poll(found, timeout, 0.3)
        if not wid:
            fail("no %s window of 1090 x 720 appeared within %d s" % (title, timeout))
        self.wid = wid
        x, y, _, _ = self.desk.geometry(wid)
        self.origin = (x, y)
        return wid

    def at(self, x, y):
        return self.origin[0] + x, self.origin[1] + y

    def click(self, x, y, count=1):
        self.desk.click(*self.at(x, y), count=count)

    def stop(self):
        if self.alive():
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait(10)


# ---------------------------------------------------------------------------------------
# Asking a web page of the viewer through the web engine's remote debugging port (started
# with QTWEBENGINE_REMOTE_DEBUGGING=127.0.0.1:PORT): a minimal WebSocket client for one
# Runtime.evaluate.


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def page_eval(port, page_part, expression, timeout=5):
    """The value of a JavaScript expression in the first page whose address holds
    page_part; None when there is no such page or no answer."""
    try:
        with urllib.request.urlopen("http://127.0.0.1:%d/json" % port, timeout=timeout) as r:
            pages = json.load(r)
    except (OSError, ValueError):
        return None
    targets = [p for p in pages if page_part in p.get("url", "") and p.get("type") == "page"]
    if not targets:
        return None
    path = "/devtools/page/" + targets[0]["id"]
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        key = base64.b64encode(os.urandom(16)).decode()
        s.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\n"
                   "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                   "Sec-WebSocket-Version: 13\r\n\r\n" % (path, port, key)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = s.recv(1)
            if not chunk:
                return None
            head += chunk
        if b" 101 " not in head.split(b"\r\n")[0]:
            return None
        body = json.dumps({"id": 1, "method": "Runtime.evaluate",
                           "params": {"expression": expression, "returnByValue": True}}).encode()
        mask = os.urandom(4)
        size = len(body)
        frame = bytes([0x81]) + (bytes([0x80 | size]) if size < 126
                                 else bytes([0x80 | 126]) + struct.pack(">H", size))
        s.sendall(frame + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(body)))

        def read(n):
            data = b""
            while len(data) < n:
                chunk = s.recv(n - len(data))
                if not chunk:
                    raise OSError("closed")
                data += chunk
            return data

        try:
            while True:
                b0, b1 = read(2)
                size = b1 & 0x7F
                if size == 126:
                    size = struct.unpack(">H", read(2))[0]
                elif size == 127:
                    size = struct.unpack(">Q", read(8))[0]
                payload = read(size)
                if b0 & 0x0F != 1:
                    continue
                message = json.loads(payload)
                if message.get("id") == 1:
                    return message.get("result", {}).get("result", {}).get("value")
        except (OSError, ValueError):
            return None


# ---------------------------------------------------------------------------------------
# The window's geometry, from the same table the window lays itself out with


class Points:
    def __init__(self, program, helper):
        out = run([helper], env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout.decode()
        self.controls, self.lists = {}, {}
        for line in out.splitlines():
            f = line.split()
            if f[0] == "control":
                self.controls[int(f[1])] = tuple(map(int, f[2:6]))
            elif f[0] == "list":
                self.lists[f[1]] = tuple(map(int, f[2:6]))
            elif f[0] == "video":
                self.video = tuple(map(int, f[1:5]))
            elif f[0] == "map":
                self.map = tuple(map(int, f[1:5]))
            elif f[0] == "plot":
                self.plot = tuple(map(int, f[1:5]))
            elif f[0] == "thumb":
                self.thumb = int(f[1])
        if not self.controls or not self.lists:
            fail("the window's geometry could not be read from %s" % helper)

    def centre(self, control):
        x, y, w, h = self.controls[control]
        return x + w // 2, y + h // 2


EXIT, PLAY, PREV, NEXT = 1000, 1006, 1008, 1009
SLIDER, GRAPH, VIEW_SWITCH, MIRROR = 1011, 1023, 1026, 1052
KIND_PHOTO, GPS_NORMAL, GPS_LARGE = 1060, 1062, 1063
ELAPSED, TOTAL = 1146, 1147
GPS_TIME, GPS_LONGITUDE, GPS_LATITUDE, GPS_RANGE = 1018, 1019, 1020, 1021


# ---------------------------------------------------------------------------------------
# The journey's frame: folders, the test card, what is started and stopped


class Journey:
    def __init__(self, args):
        self.program = os.path.abspath(args.program_dir)
        self.work = os.path.abspath(args.work)
        self.out = os.path.join(self.work, args.name)
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)
        self.root = tempfile.mkdtemp(prefix="journey-%s-" % args.name)
        self.started = []
        self.mounts = []
        self.shots = 0
        self.points = Points(self.program, args.points)

    def next_shot(self):
        self.shots += 1
        return self.shots

    def cleanup(self):
        for proc in reversed(self.started):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    continue
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait(10)
        for m in reversed(self.mounts):
            run(["umount", "-l", m])
        shutil.rmtree(self.root, ignore_errors=True)

    def card(self):
        """The test card, made once per build folder and card tool: two recordings of one
        hour."""
        return self._made_card("card", make_card)

    def long_hour_card(self):
        """A card whose hour holds twelve recordings: the first recording, ten short grey
        ones and, ten rows after the first, a yellow one (shown as the second recording)."""
        return self._made_card("card-long-hour", make_long_hour_card)

    def _made_card(self, name, maker):
        card = os.path.join(self.work, name)
        tool = os.stat(os.path.join(self.program, "kuvcard"))
        # The recipe's version and the tool that wrote the card: either changing makes it anew.
        stamp = "3 %d %d\n" % (tool.st_size, tool.st_mtime_ns)
        complete = os.path.join(card, ".complete")
        with open(os.path.join(self.work, name + ".lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            made = open(complete).read() if os.path.exists(complete) else ""
            if made != stamp:
                maker(card, self.program, os.path.join(self.work, name + "-media"))
                with open(complete, "w") as f:
                    f.write(stamp)
        return card

    def shared_tmp(self):
        tmp = os.path.join(self.root, "tmp")
        os.makedirs(tmp, exist_ok=True)
        return tmp


def _clip(media, name, seconds, r, g, b):
    path = os.path.join(media, name)
    source = ("nullsrc=s=256x24:r=10:d=%d,geq=r='%s':g='%s':b='%s',"
              "scale=320:240:flags=neighbor,format=yuv420p" % (seconds, r, g, b))
    res = run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-c:v", "libx264",
               "-preset", "ultrafast", "-g", "10", path])
    if res.returncode != 0:
        fail("ffmpeg could not make %s: %s" % (name, res.stderr.decode()))
    return path


def walking_bar(seconds):
    """The colour expression of a picture whose white bar walks across it: its left edge
    runs from 0 to W - W/BAR over the seconds; ground elsewhere."""
    bar = "between(X,(W-W/%d)*T/%d,(W-W/%d)*T/%d+W/%d)" % (BAR, seconds, BAR, seconds, BAR)
    return lambda ground: "if(%s,255,%d)" % (bar, ground)


def working_files(user):
    """Everything in the working folder, folders included, relative to it."""
    found = []
    for folder, dirs, files in os.walk(user.working):
        found += [os.path.relpath(os.path.join(folder, n), user.working) for n in dirs + files]
    return sorted(found)


# The viewer's lines that begin an open (the reading step, or a prepared row taken), and
# the later steps of an open.
OPEN_BEGINS = r"gps_index 1|openfile next"
OPEN_STEPS = r"strPath|durationTime|gsensor_size"


def _gsensor(media, name, seconds):
    path = os.path.join(media, name)
    with open(path, "w") as f:
        for i in range(seconds * 10):
            t = i / 10.0
            f.write("%.4f,%.4f,%.4f\n" % (math.sin(t / 3.0), 0.5 * math.cos(t / 5.0), -0.3))
    return path


def _fresh(card, media):
    shutil.rmtree(card, ignore_errors=True)
    shutil.rmtree(media, ignore_errors=True)
    os.makedirs(media)


def _first_recording(media):
    """The card tool's recipe of the first recording (front and rear with the walking bar)."""
    on_bar = walking_bar(FIRST_SECONDS)
    front = _clip(media, "front.mp4", FIRST_SECONDS, on_bar(200), on_bar(0), on_bar(0))
    rear = _clip(media, "rear.mp4", FIRST_SECONDS, on_bar(0), on_bar(160), on_bar(160))
    return ["--front", front, "--rear", rear, "--gsensor",
            _gsensor(media, "first.csv", FIRST_SECONDS), "--gsensor-rate", "10", "--name", FIRST]


def _add_all(card, program, recipes):
    tool = os.path.join(program, "kuvcard")
    for recipe in recipes:
        res = run([tool, "add", card] + recipe)
        if res.returncode != 0:
            fail("the card tool refused a test recording: %s" % res.stderr.decode())


def make_card(card, program, media):
    _fresh(card, media)
    other = _clip(media, "other.mp4", SECOND_SECONDS, "230", "230", "30")
    _add_all(card, program, [
        _first_recording(media),
        ["--front", other, "--gsensor", _gsensor(media, "second.csv", SECOND_SECONDS),
         "--gsensor-rate", "10", "--name", SECOND]])


# The long hour: the first recording at 15:30, then one recording a minute; the one ten rows
# after the first (15:40) is yellow and as long as the second recording, the others short
# and grey.
LONG_HOUR_TENTH = "20161231_154000_N.avi"


def make_long_hour_card(card, program, media):
    _fresh(card, media)
    grey = _clip(media, "grey.mp4", 3, "110", "110", "110")
    yellow = _clip(media, "yellow.mp4", SECOND_SECONDS, "230", "230", "30")
    recipes = [_first_recording(media)]
    for minute in range(31, 42):
        name = "20161231_15%02d00_N.avi" % minute
        front = yellow if name == LONG_HOUR_TENTH else grey
        recipes.append(["--front", front, "--name", name])
    _add_all(card, program, recipes)


# ---------------------------------------------------------------------------------------
# What a user does and sees in the main window


class Window:
    """The main window of one viewer, as the user sees and works it."""

    def __init__(self, journey, desk, viewer):
        self.j, self.desk, self.v, self.p = journey, desk, viewer, journey.points

    def rect(self, control):
        x, y, w, h = self.p.controls[control]
        ox, oy = self.v.origin
        return ox + x, oy + y, w, h

    def crop(self, frame, control):
        return frame.crop(*self.rect(control))

    def shown(self, frame=None):
        x, y, w, h = self.p.video
        ox, oy = self.v.origin
        row = oy + y + h // 2
        frame = frame or self.desk.grab(ox + x, row, w, 1)
        return classify([frame.px(ox + xx, row) for xx in range(x, x + w)])

    def wait_shown(self, kind, timeout, what, near=None, tolerance=3.5):
        last = [("none", None)]

        def good():
            s = self.shown()
            last[0] = s
            return s[0] == kind and (near is None or abs(s[1] - near) <= tolerance)

        if not poll(good, timeout, 0.3):
            self.desk.shot("unexpected-picture")
            want = {"front": "the front channel of the first recording",
                    "rear": "the rear channel of the first recording",
                    "second": "the second recording", "none": "no video"}[kind]
            if near is not None:
                want += " at about %.0f s" % near
            fail("%s: the user saw %s instead of %s" % (what, describe(last[0]), want))
        return last[0]

    def list_rows(self, which, frame=None):
        """The text rows of a recording list: the y of each row's centre in window
        coordinates (the header band's caption excluded)."""
        x, y, w, h = self.p.lists[which]
        ox, oy = self.v.origin
        frame = frame or self.desk.grab(ox + x, oy + y, w, h)
        rows, top = [], None
        for yy in range(y + 21, y + h):
            line = [frame.px(ox + xx, oy + yy) for xx in range(x + 2, x + w - 2)]
            # The band that says what the lists cannot show holds no row.
            band = any(all(abs(a - b) <= 14 for a, b in zip(p, BAND)) for p in line)
            ink = not band and any(min(p) > 120 for p in line)
            if ink and top is None:
                top = yy
            elif not ink and top is not None:
                rows.append((top + yy) // 2)
                top = None
        return rows

    def selected(self, frame, x, y):
        """Whether the list row at the window point (x, y) shows the selection colour."""
        ox, oy = self.v.origin
        return any(all(abs(a - b) <= 12 for a, b in zip(frame.px(ox + xx, oy + y), SELECTION))
                   for xx in range(x - 30, x + 30))

    def wait_rows(self, which, count, timeout=20):
        rows = poll(lambda: (lambda r: r if len(r) >= count else None)(
            self.list_rows(which)), timeout, 0.3)
        if not rows:
            self.desk.shot("no-rows")
            fail("the %s list did not show %d row(s) within %d s" % (which, count, timeout))
        return rows

    def click_row(self, which, index, count=1):
        rows = self.wait_rows(which, index + 1)
        x, _, w, _ = self.p.lists[which]
        self.v.click(x + w // 2, rows[index], count)

    def click_control(self, control):
        self.v.click(*self.p.centre(control))

    def play_first(self):
        """Picks the date and the hour and double-clicks the first recording."""
        self.click_row("date", 0)
        self.click_row("hour", 0)
        self.click_row("file", 0, count=2)
        self.wait_shown("front", 40, "double-click on the first recording")

    def look(self, control):
        """The control as it shows now."""
        return self.crop(self.desk.grab(*self.rect(control)), control)

    def label_changes(self, control, seconds=1.4):
        a = self.look(control)
        time.sleep(seconds)
        return a != self.look(control)

    def cursor_second(self, frame=None):
        """Where the white cursor stands over the G-sensor plot, in seconds of the 60 s
        plot; None when no cursor is drawn."""
        gx, gy, _, _ = self.rect(GRAPH)
        frame = frame or self.desk.grab(*self.rect(GRAPH))
        left, top, right, bottom = self.p.plot
        for x in range(left, right + 1):
            column = [frame.px(gx + x, gy + y) for y in range(top + 2, bottom - 2)]
            if sum(1 for p in column if min(p) >= 235) >= len(column) * 0.8:
                return (x - left) * 60.0 / (right - left)
        return None


def is_one(glyph):
    """The figure one is the one digit drawn as a single upright stem: between its flag
    and its foot every row holds one short run of ink, always in the same place."""
    rows = {}
    for dx, y in glyph["pixels"]:
        rows.setdefault(y, []).append(dx)
    top, bottom = min(rows), max(rows)
    centres = []
    for y in range(top + 2, bottom):
        xs = sorted(rows.get(y, []))
        if not xs or xs[-1] - xs[0] + 1 != len(xs) or len(xs) > 2:
            return False
        centres.append((xs[0] + xs[-1]) / 2)
    return len(centres) >= 3 and max(centres) - min(centres) <= 1
