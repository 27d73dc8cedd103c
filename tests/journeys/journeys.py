#!/usr/bin/python3
"""User journeys: the real viewer, started as its own process on its own X server under a
light window manager, used with real mouse clicks and key presses, and judged by what a
user sees on the screen, by the viewer's standard-output lines (read through a plain pipe)
and by the files it leaves behind.

    journeys.py NAME --program-dir BUILD/bin --work DIR

NAME is one of: playback, keys, close, two_users, card_removal. Screenshots of every
judged step and the viewer's output go to DIR/NAME/. The exit status is 0 when the
journey passes, 1 when the user would have met a fault (the message says what they would
have seen), 77 when the machine lacks a tool the journeys need.
"""

import argparse
import fcntl
import glob
import math
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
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
    def __init__(self, journey, name, shared_tmp):
        self.home = os.path.join(journey.root, name)
        self.runtime = os.path.join(self.home, "run")
        for d in (self.home, self.runtime):
            os.makedirs(d, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        self.tmp = shared_tmp
        self.working = os.path.join(self.home, ".cache", "tovra-viewer", "work")

    def env(self, desk):
        env = dict(os.environ)
        for k in ("QT_QPA_PLATFORM", "XAUTHORITY", "WAYLAND_DISPLAY"):
            env.pop(k, None)
        env.update(DISPLAY=desk.display, HOME=self.home, TMPDIR=self.tmp,
                   XDG_RUNTIME_DIR=self.runtime,
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                   XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                   LANG="C.UTF-8", LC_ALL="C.UTF-8",
                   QTWEBENGINE_DISABLE_SANDBOX="1",
                   QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu")
        return env


# ---------------------------------------------------------------------------------------
# The viewer as its own process


class Viewer:
    def __init__(self, journey, desk, user, card, tag="viewer"):
        self.journey, self.desk, self.user = journey, desk, user
        self.lines = []
        self.lock = threading.Lock()
        self.log = open(os.path.join(journey.out, tag + ".stdout"), "w")
        self.err = open(os.path.join(journey.out, tag + ".stderr"), "w")
        args = [os.path.join(journey.program, "tovra-viewer")]
        if card:
            args += ["--card", card]
        self.proc = subprocess.Popen(args, env=user.env(desk), cwd=user.home,
                                     stdout=subprocess.PIPE, stderr=self.err,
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
KIND_PHOTO, GPS_NORMAL = 1060, 1062
ELAPSED, TOTAL = 1146, 1147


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
        """The test card, made once per build folder: two recordings of one hour."""
        card = os.path.join(self.work, "card-3")
        with open(os.path.join(self.work, "card.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.exists(os.path.join(card, ".complete")):
                make_card(card, self.program, self.work)
        return card

    def shared_tmp(self):
        tmp = os.path.join(self.root, "tmp")
        os.makedirs(tmp, exist_ok=True)
        return tmp


def make_card(card, program, work):
    shutil.rmtree(card, ignore_errors=True)
    media = os.path.join(work, "media")
    shutil.rmtree(media, ignore_errors=True)
    os.makedirs(media)

    def clip(name, seconds, r, g, b):
        path = os.path.join(media, name)
        source = ("nullsrc=s=256x24:r=10:d=%d,geq=r='%s':g='%s':b='%s',"
                  "scale=320:240:flags=neighbor,format=yuv420p" % (seconds, r, g, b))
        res = run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-c:v", "libx264",
                   "-preset", "ultrafast", "-g", "10", path])
        if res.returncode != 0:
            fail("ffmpeg could not make %s: %s" % (name, res.stderr.decode()))
        return path

    def gsensor(name, seconds):
        path = os.path.join(media, name)
        with open(path, "w") as f:
            for i in range(seconds * 10):
                t = i / 10.0
                f.write("%.4f,%.4f,%.4f\n" % (math.sin(t / 3.0), 0.5 * math.cos(t / 5.0), -0.3))
        return path

    # The bar's left edge runs from 0 to W - W/BAR over the minute.
    bar = "between(X,(W-W/%d)*T/%d,(W-W/%d)*T/%d+W/%d)" % (BAR, FIRST_SECONDS, BAR,
                                                          FIRST_SECONDS, BAR)
    on_bar = lambda ground: "if(%s,255,%d)" % (bar, ground)
    front = clip("front.mp4", FIRST_SECONDS, on_bar(200), on_bar(0), on_bar(0))
    rear = clip("rear.mp4", FIRST_SECONDS, on_bar(0), on_bar(160), on_bar(160))
    other = clip("other.mp4", SECOND_SECONDS, "230", "230", "30")
    tool = os.path.join(program, "kuvcard")
    for recipe in (["--front", front, "--rear", rear, "--gsensor",
                    gsensor("first.csv", FIRST_SECONDS), "--gsensor-rate", "10", "--name", FIRST],
                   ["--front", other, "--gsensor", gsensor("second.csv", SECOND_SECONDS),
                    "--gsensor-rate", "10", "--name", SECOND]):
        res = run([tool, "add", card] + recipe)
        if res.returncode != 0:
            fail("the card tool refused a test recording: %s" % res.stderr.decode())
    open(os.path.join(card, ".complete"), "w").close()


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
            ink = any(min(frame.px(ox + xx, oy + yy)) > 120 for xx in range(x + 2, x + w - 2))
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


def judge_total_label(frame_before, frame_after, window):
    """The total label reads 01:00: against its start text 00:00 in the same place, only
    the minutes' units glyph changed, and to the narrow figure one."""
    x, y, w, h = window.rect(TOTAL)
    before = text_columns(frame_before.crop(x, y, w, h), w, h)
    after = text_columns(frame_after.crop(x, y, w, h), w, h)
    if len(before) != 5:
        return "its start text did not show as five glyphs (00:00)"
    if len(after) != 5:
        return "it shows %d glyphs instead of mm:ss" % len(after)
    same = [a["pixels"] == b["pixels"] and a["x"] == b["x"] for a, b in zip(before, after)]
    if not same[3] or not same[4]:
        return "its seconds are not 00"
    if not same[0]:
        return "its tens of minutes are not 0"
    if same[1]:
        return "it still reads 00:00"
    if not is_one(after[1]):
        return "its minutes are not 01"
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


# ---------------------------------------------------------------------------------------
# The journeys


def start_viewer(j, desk, user, card, tag="viewer"):
    v = Viewer(j, desk, user, card, tag)
    v.wait_window()
    return v, Window(j, desk, v)


def journey_playback(j):
    """(a) Pick a date and an hour, play the 60 s two-channel recording: the total label
    says 01:00; drag the slider to 90 %: the picture and the G-sensor cursor follow; the
    next row follows at the end."""
    desk = Desk(j, "main")
    user = User(j, "user", j.shared_tmp())
    v, win = start_viewer(j, desk, user, j.card())
    win.wait_rows("date", 1)
    start = desk.shot("lists")
    win.play_first()
    # The line is printed before the picture shows; through a plain pipe it must be there
    # by now, not only when a later line happens to flush the output.
    m = v.wait_line(r"durationTime \[(-?\d+)\]", 2.5,
                    what="the first recording shows on screen, but its diagnostic line")
    duration = int(m.group(1))
    playing = desk.shot("playing")
    wrong = not poll(lambda: not judge_total_label(start, desk.grab(*win.rect(TOTAL)), win), 4) and \
        judge_total_label(start, desk.shot("total-label"), win)
    if wrong:
        fail("playing the 60 s two-channel recording, the total label does not read 01:00: "
             "%s (the viewer took it as %d ms)" % (wrong, duration))
    desk.shot("total-label")
    if abs(duration - FIRST_SECONDS * 1000) > 1000:
        fail("the viewer took the 60 s recording as %d ms" % duration)
    if poll(lambda: win.cursor_second() is not None, 4) is False:
        fail("no G-sensor cursor over the graph while the recording plays")

    sx, sy, sw, sh = j.points.controls[SLIDER]
    travel = sw - j.points.thumb
    half, ninety = (sx + j.points.thumb // 2 + int(travel * f) for f in (0.5, 0.9))
    desk.drag(*v.at(half, sy + sh // 2), v.at(ninety, 0)[0])
    seen = win.wait_shown("front", 8, "after dragging the slider to 90 %", near=55, tolerance=4)
    frame = desk.shot("slider-at-90")
    cursor = win.cursor_second(frame)
    picture = win.shown(frame)
    if cursor is None:
        fail("after dragging the slider to 90 % no G-sensor cursor shows")
    if picture[0] != "front" or abs(cursor - picture[1]) > 3:
        fail("after dragging the slider to 90 %% the G-sensor cursor stands at %.0f s while "
             "the picture shows %s" % (cursor, describe(picture)))
    mark = v.mark()
    win.wait_shown("second", 20, "at the end of the first recording")
    frame = desk.shot("next-row")
    v.wait_line(re.escape(SECOND), 5, since=mark, what="advancing to the next row")
    rows = win.list_rows("file", frame)
    fx, _, fw, _ = j.points.lists["file"]
    if len(rows) < 2 or not win.selected(frame, fx + fw // 2, rows[1]):
        fail("the next recording plays but its row is not the selected one in the file list")
    if not win.label_changes(ELAPSED):
        fail("the next recording shows but its elapsed time does not move")
    return "played %s (%s) and went on to the next row" % (FIRST, describe(seen))


def expect_no_dialog(win, what):
    extra = [(wid, t) for wid, t in win.desk.windows(win.v.proc.pid) if wid != win.v.wid]
    if extra:
        win.desk.shot("unexpected-window")
        names = []
        for wid, title in extra:
            w, h = win.desk.geometry(wid)[2:]
            names.append("%s%d x %d" % (title + " " if title else "", w, h))
        fail("%s: a window opened (%s)" % (what, ", ".join(names)))
    if not win.v.alive():
        fail("%s: the viewer ended" % what)
    if win.desk.geometry(win.v.wid)[2:] != (1090, 720):
        win.desk.shot("unexpected-size")
        fail("%s: the window left its normal size" % what)


def expect_playing(win, view, what):
    expect_no_dialog(win, what)
    win.wait_shown(view, 5, what)
    if not win.label_changes(ELAPSED):
        win.desk.shot("not-playing")
        fail("%s: the recording stopped moving (the elapsed time stands still)" % what)


def expect_paused(win, view, what):
    expect_no_dialog(win, what)
    win.wait_shown(view, 5, what)
    if win.label_changes(ELAPSED, 1.0):
        win.desk.shot("not-paused")
        fail("%s: the recording did not pause (the elapsed time goes on)" % what)


def expect_no_command(win, since, what):
    """No command of a control ran behind the key: no orientation switch, no open, no
    version window."""
    m = win.v.find_line(r"\[1\] setMirror|Mirror =|Flip =|strPath|info path", since)
    if m:
        fail("%s: the viewer ran a command the key does not stand for (%r)" % (what, m.string))


def journey_keys(j):
    """(b) Click each kind of control, then press Space, Tab, Enter, Esc and the arrows:
    only the window's own key actions happen (Space plays or pauses, Left and Right go to
    the previous and next recording, Esc leaves full screen only, Tab and Enter do
    nothing visible)."""
    desk = Desk(j, "main")
    user = User(j, "user", j.shared_tmp())
    v, win = start_viewer(j, desk, user, j.card())
    win.play_first()

    # A switch: the front/rear switch shows the rear channel; keys must not press it again.
    win.click_control(VIEW_SWITCH)
    expect_playing(win, "rear", "clicking the front/rear switch")
    desk.shot("switch-clicked")
    look = win.look(VIEW_SWITCH)
    mark = v.mark()
    desk.key("space")
    expect_paused(win, "rear", "Space after clicking the front/rear switch")
    desk.key("space")
    expect_playing(win, "rear", "Space again")
    desk.key("Return")
    expect_playing(win, "rear", "Enter with the front/rear switch focused")
    desk.key("Escape")
    expect_playing(win, "rear", "Esc in the normal window")
    if win.look(VIEW_SWITCH) != look:
        fail("Space, Enter or Esc changed the front/rear switch")
    desk.key("Tab")
    desk.key("Return")
    desk.key("space")
    expect_paused(win, "rear", "Tab, Enter, then Space")
    desk.key("space")
    expect_playing(win, "rear", "Space again")
    desk.shot("after-switch-keys")
    expect_no_command(win, mark, "keys after clicking the front/rear switch")

    # A button: the GPS panel's normal-size button (already the active size).
    win.click_control(GPS_NORMAL)
    mark = v.mark()
    desk.key("Return")
    desk.key("space")
    expect_paused(win, "rear", "Enter and Space after clicking a GPS panel button")
    desk.key("space")
    expect_playing(win, "rear", "Space again")
    expect_no_command(win, mark, "keys after clicking a GPS panel button")

    # A tick box: the photo kind filter (this card has no photos); Space must not tick it.
    win.click_control(KIND_PHOTO)
    look = win.look(KIND_PHOTO)
    desk.shot("tickbox-clicked")
    mark = v.mark()
    desk.key("space")
    expect_paused(win, "rear", "Space after clicking a kind tick box")
    desk.key("Return")
    desk.key("space")
    expect_playing(win, "rear", "Enter and Space after clicking a kind tick box")
    if win.look(KIND_PHOTO) != look:
        desk.shot("tickbox-changed")
        fail("Space or Enter ticked the kind tick box that had been clicked")
    win.click_control(KIND_PHOTO)
    expect_no_command(win, mark, "keys after clicking a kind tick box")

    # The position slider: the arrows go to the previous and next recording, they do not
    # step the slider.
    sx, sy, sw, sh = j.points.controls[SLIDER]
    win.v.click(sx + sw // 5, sy + sh // 2)
    win.wait_shown("rear", 5, "clicking the position slider at 20 %", near=13, tolerance=5)
    mark = v.mark()
    desk.key("Up")
    desk.key("Down")
    expect_playing(win, "rear", "Up and Down after clicking the position slider")
    win.wait_shown("rear", 5, "Up and Down after clicking the position slider", near=15,
                   tolerance=5)
    expect_no_command(win, mark, "Up and Down after clicking the position slider")
    desk.key("Left")
    win.wait_shown("second", 20, "Left after clicking the position slider (previous recording, "
                   "the last row from the first)")
    v.wait_line(r"strPath .*" + re.escape(SECOND), 5, since=mark, what="Left")
    desk.shot("left-arrow")
    desk.key("Right")
    win.wait_shown("front", 20, "Right on the last row (the first row again)")
    expect_playing(win, "front", "Right on the last row")

    # A list: a click on a file row does nothing; the arrows still go by recording.
    win.click_row("file", 1)
    mark = v.mark()
    desk.key("Down")
    desk.key("Up")
    expect_playing(win, "front", "Up and Down after clicking a file row")
    expect_no_command(win, mark, "Up and Down after clicking a file row")
    desk.key("Right")
    win.wait_shown("second", 20, "Right after clicking a file row")
    desk.key("Left")
    win.wait_shown("front", 20, "Left after clicking a file row")
    desk.shot("list-arrows")

    # Esc leaves full screen, and only then acts.
    desk.key("Prior")
    full = poll(lambda: desk.geometry(v.wid)[2:] == (SCREEN_W, SCREEN_H), 5)
    if not full:
        fail("Page Up did not make the window full screen")
    desk.shot("full-screen")
    desk.key("Escape")
    if not poll(lambda: desk.geometry(v.wid)[2:] == (1090, 720), 5):
        fail("Esc did not bring the full-screen window back to its normal size")
    v.wait_window()
    expect_playing(win, "front", "Esc in full screen")
    desk.shot("back-to-normal")
    if not v.alive():
        fail("the viewer ended during the key presses")
    return "every key did only its own action"


def leftovers(user, pid, shm_before):
    """What a viewer that ended left behind: working copies, lock files, markers."""
    left = []
    if os.path.isdir(user.working):
        left += ["working copy " + n for n in os.listdir(user.working)]
    for folder in (user.runtime, user.tmp):
        for path in glob.glob(os.path.join(folder, "**", "*"), recursive=True):
            if path.endswith(".lock") or "lock" in os.path.basename(path).lower():
                left.append("lock " + path)
    for path in glob.glob("/dev/shm/*"):
        name = os.path.basename(path)
        try:
            with open(path, "rb") as f:
                head = f.read(8)
        except OSError:
            continue
        # A marker holds its maker's process id; one made during the run under the
        # viewer's name counts as well.
        ours = len(head) == 8 and int.from_bytes(head, "little") == pid
        if ours or ("Dunix" in name and name not in shm_before):
            left.append("marker /dev/shm/" + name)
    return left


def journey_close(j):
    """(c) Close from the desktop: the question shows; No keeps the viewer; Yes ends it,
    leaving no working copy, no lock and no marker, and a second start works at once."""
    desk = Desk(j, "main")
    user = User(j, "user", j.shared_tmp())
    shm_before = set(os.listdir("/dev/shm")) if os.path.isdir("/dev/shm") else set()
    v, win = start_viewer(j, desk, user, j.card())
    win.play_first()
    copies = poll(lambda: os.path.isdir(user.working) and os.listdir(user.working), 10)
    if not copies:
        fail("no playable copy appeared in the working folder %s while playing" % user.working)

    def question():
        for wid, _ in desk.windows(v.proc.pid):
            if wid != v.wid and desk.geometry(wid)[2:] == (400, 200):
                return wid
        return None

    for answer in ("No", "Yes"):
        desk.close_request(v.wid)
        box = poll(question, 10, 0.3)
        if not box:
            desk.shot("no-question")
            fail("the desktop's close request %s without the question 종료 하시겠습니까?"
                 % ("ended the viewer" if not v.alive() else "showed nothing"))
        bx, by, _, _ = desk.geometry(box)
        desk.shot("question-before-" + answer)
        # The two-button box: OK ("yes") on the left, Cancel ("no") on the right.
        desk.click(bx + (40 if answer == "Yes" else 210) + 75, by + 156 + 16)
        if answer == "No":
            if poll(question, 3, 0.3):
                fail("the question stayed open after No")
            if not v.alive():
                fail("No in the exit question ended the viewer")
            win.wait_shown("front", 5, "after No in the exit question")
            desk.shot("kept-after-no")
    try:
        v.proc.wait(15)
    except subprocess.TimeoutExpired:
        desk.shot("still-running")
        fail("Yes in the exit question did not end the viewer within 15 s")
    pid = v.proc.pid
    time.sleep(0.5)
    left = leftovers(user, pid, shm_before)
    if left:
        fail("the viewer ended but left behind: " + "; ".join(left))
    again = Viewer(j, desk, user, j.card(), "second-start")
    again.wait_window(20)
    desk.shot("second-start")
    return "the question showed, No kept the viewer, Yes ended it cleanly and a new start works"


def journey_two_users(j):
    """(d) Two users (two runtime folders, one shared temporary folder) each get their own
    window; a second start by the same user raises the first instead."""
    tmp = j.shared_tmp()
    desks = [Desk(j, "ann"), Desk(j, "bo")]
    users = [User(j, "ann", tmp), User(j, "bo", tmp)]
    card = j.card()
    first = Viewer(j, desks[0], users[0], card, "ann")
    first.wait_window()
    second = Viewer(j, desks[1], users[1], card, "bo")
    poll(lambda: not second.alive() or desks[1].windows(second.proc.pid), 40, 0.3)
    if not second.alive():
        desks[1].shot("bo-screen")
        fail("the second user's start ended at once (status %s) without a window: the first "
             "user's viewer held the one-viewer rule for the whole machine"
             % second.proc.returncode)
    titles = [t for _, t in desks[1].windows(second.proc.pid)]
    if "TOVRA" not in titles:
        desks[1].shot("bo-screen")
        fail("the second user saw %s instead of the viewer's window"
             % (", ".join(repr(t) for t in titles) or "nothing"))
    second.wait_window()
    desks[0].shot("ann-screen")
    desks[1].shot("bo-screen")
    if not first.alive():
        fail("the first user's viewer ended when the second user started one")

    again = Viewer(j, desks[0], users[0], card, "ann-again")
    try:
        again.proc.wait(20)
    except subprocess.TimeoutExpired:
        fail("a second start by the same user kept running instead of raising the first")
    if len([t for _, t in desks[0].windows(first.proc.pid) if t == "TOVRA"]) != 1:
        fail("after a second start by the same user the first user no longer has one window")
    if again.proc.returncode != 0:
        fail("a second start by the same user ended with status %d" % again.proc.returncode)
    first.wait_line(r"raise requested", 5, what="a second start by the same user")
    if second.find_line(r"raise requested"):
        fail("the first user's second start raised the other user's viewer")
    return "two users, two windows; the same user's second start ended"


def open_under(pid, folder):
    """The files a process holds open under a folder."""
    held = []
    folder = os.path.realpath(folder) + "/"
    for fd in glob.glob("/proc/%d/task/*/fd/*" % pid) + glob.glob("/proc/%d/fd/*" % pid):
        try:
            target = os.readlink(fd)
        except OSError:
            continue
        if target.startswith(folder) and target not in held:
            held.append(target)
    for maps in ("/proc/%d/maps" % pid,):
        try:
            with open(maps) as f:
                for line in f:
                    path = line.split(None, 5)[-1].strip() if len(line.split()) >= 6 else ""
                    if path.startswith(folder) and path not in held:
                        held.append(path)
        except OSError:
            pass
    return held


def try_mount(point):
    os.makedirs(point, exist_ok=True)
    return run(["mount", "-t", "tmpfs", "-o", "size=64m", "tmpfs", point]).returncode == 0


def journey_card_removal(j):
    """(e) The card can be unmounted or removed while the lists show and while a recording
    plays: the viewer holds no file on the card, notices that the card is gone (the lists
    empty, playback stops) and goes on running."""
    desk = Desk(j, "main")
    user = User(j, "user", j.shared_tmp())
    point = os.path.join(j.root, "card")
    mounted = os.geteuid() == 0 and try_mount(point)
    if mounted:
        j.mounts.append(point)

    def insert():
        if mounted and not os.path.ismount(point) and not try_mount(point):
            fail("the card could not be mounted again")
        os.makedirs(point, exist_ok=True)
        shutil.copytree(j.card(), point, dirs_exist_ok=True)

    def remove(v, win, when):
        held = open_under(v.proc.pid, point)
        if held:
            desk.shot("card-held")
            fail("%s the viewer holds files on the card, so it cannot be unmounted: %s"
                 % (when, ", ".join(held)))
        if mounted:
            res = run(["umount", point])
            if res.returncode != 0:
                fail("%s the card cannot be unmounted: %s" % (when, res.stderr.decode().strip()))
        else:
            shutil.rmtree(point)
        if not poll(lambda: not v.alive() or not win.list_rows("file"), 15, 0.5):
            desk.shot("lists-after-removal")
            fail("%s the card was taken out but the lists still show its recordings" % when)
        if not v.alive():
            fail("%s the viewer ended when the card was taken out (status %s)"
                 % (when, v.proc.returncode))
        expect_no_dialog(win, when + " taking the card out")

    insert()
    v, win = start_viewer(j, desk, user, point)
    win.click_row("date", 0)
    win.click_row("hour", 0)
    win.wait_rows("file", 2)
    desk.shot("lists-shown")
    remove(v, win, "while the lists show,")
    desk.shot("card-removed-lists")
    quit_by_exit_button(desk, v)

    insert()
    v, win = start_viewer(j, desk, user, point, "viewer-2")
    mark = v.mark()
    win.play_first()
    # Let the next row's preparation run and finish: between the library's calls nothing on
    # the card may stay open.
    if not poll(lambda: v.find_line(r"m_strNextFile", mark), 20):
        win.wait_shown("front", 20, "playing on", near=9, tolerance=2)
    desk.shot("playing")
    remove(v, win, "while a recording plays,")
    win.wait_shown("none", 10, "after the card was taken out during playback")
    desk.shot("card-removed-playing")
    return "the card came out %s twice without trouble" % ("unmounted" if mounted else "deleted")


def quit_by_exit_button(desk, v):
    """Ends a viewer as its user does: the exit button, then OK in the question."""
    win = Window(v.journey, desk, v)
    win.click_control(EXIT)
    box = poll(lambda: [w for w, _ in desk.windows(v.proc.pid)
                        if w != v.wid and desk.geometry(w)[2:] == (400, 200)], 10, 0.3)
    if not box:
        desk.shot("no-exit-question")
        fail("the exit button showed no question")
    bx, by, _, _ = desk.geometry(box[0])
    desk.click(bx + 40 + 75, by + 156 + 16)
    try:
        v.proc.wait(15)
    except subprocess.TimeoutExpired:
        fail("OK in the exit question did not end the viewer")


JOURNEYS = {
    "playback": journey_playback,
    "keys": journey_keys,
    "close": journey_close,
    "two_users": journey_two_users,
    "card_removal": journey_card_removal,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("name", choices=sorted(JOURNEYS))
    parser.add_argument("--program-dir", required=True)
    parser.add_argument("--points", required=True, help="the window-geometry helper")
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    missing = [t for t in ("Xvfb", "openbox", "xdotool", "wmctrl", "ffmpeg") if not shutil.which(t)]
    if missing:
        print("journey %s: missing tools: %s" % (args.name, ", ".join(missing)))
        return SKIP
    os.makedirs(args.work, exist_ok=True)
    j = None
    try:
        j = Journey(args)
        summary = JOURNEYS[args.name](j)
        print("journey %s passed: %s" % (args.name, summary))
        return 0
    except JourneyFailed as e:
        print("journey %s FAILED: %s" % (args.name, e))
        if j:
            print("screenshots and the viewer's output: %s" % j.out)
        return 1
    finally:
        if j:
            j.cleanup()


if __name__ == "__main__":
    sys.exit(main())
