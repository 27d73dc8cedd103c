"""The clock journeys: on a desktop in UTC, in Seoul or in Los Angeles, the demo card (its
camera on UTC+9) and a demo card of a camera on UTC-5. Paused 20 s into the first drive,
the user saves the evidence stills (S) and a clip of 20 s to 24 s (I, O, E); the stills are
named after the picture's own moment on the camera's clock, the clip's MP4 says that moment
in true UTC and its GPX track starts there too; and the GPS panel's time label reads the
same as in a session told the camera's offset on the command line."""

import calendar
import os
import re
import shutil
import time

from desk import (FIRST, GPS_LARGE, GPS_TIME, SLIDER, Desk, User, Viewer, Window, fail, poll,
                  run)
from desk import categories_on

# The demo card's first drive starts at 15:30:00 on the camera's clock.
START = calendar.timegm((2016, 12, 31, 15, 30, 0))
STILL_AT, CLIP_TO = 20.4, 24.4  # seconds into the drive
CAMERAS = ((540, "the demo card (camera on UTC+9)"), (-300, "a camera on UTC-5"))


def demo_card(j, offset):
    def make(card, program, media):
        shutil.rmtree(card, ignore_errors=True)
        args = [os.path.join(program, "kuvcard"), "make-demo", card]
        if offset != 540:
            args += ["--camera-utc-offset", str(offset)]
        res = run(args)
        if res.returncode != 0:
            fail("the card tool could not make the demo card: %s" % res.stderr.decode())

    return j._made_card("democard" if offset == 540 else "democard-utc%d" % offset, make)


def titled(desk, v, title):
    return [wid for wid, t in desk.windows(v.proc.pid) if t == title]


def utc_text(seconds):
    return time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(seconds))


def iso_seconds(text):
    """Seconds since 1970 of '2016-12-31T06:30:20[.000000]Z'."""
    m = re.match(r"(\d+)-(\d+)-(\d+)T(\d+):(\d+):(\d+)(\.\d+)?Z", text)
    if not m:
        return None
    whole = calendar.timegm(tuple(int(g) for g in m.groups()[:6]))
    return whole + float(m.group(7) or 0)


class Session:
    """One viewer on a card, paused in the first drive."""

    def __init__(self, j, desk, user, card, tag, args=()):
        self.j, self.desk, self.user = j, desk, user
        self.pictures = os.path.join(user.home, "Pictures-" + tag)
        os.makedirs(self.pictures, exist_ok=True)
        self.v = Viewer(j, desk, user, card, tag, extra_args=list(args),
                        extra_env={"XDG_PICTURES_DIR": self.pictures,
                                   **categories_on("tovra.review", "tovra.clip")})
        self.v.wait_window()
        self.win = Window(j, desk, self.v)
        self.win.wait_rows("date", 1)
        mark = self.v.mark()
        self.win.click_row("date", 0)
        self.win.click_row("hour", 0)
        self.win.click_row("file", 0, count=2)
        self.v.wait_line(r"strPath .*" + re.escape(FIRST), 40, since=mark,
                         what="double-click on the first drive")
        self.v.wait_line(r"durationTime", 20, since=mark, what="opening the first drive")
        time.sleep(1.5)
        desk.key("space")

    def seek(self, second):
        """A click on the slider where the second of the 60 s drive lies."""
        sx, sy, sw, sh = self.j.points.controls[SLIDER]
        travel = sw - self.j.points.thumb
        self.v.click(sx + self.j.points.thumb // 2 + int(travel * second / 60.0), sy + sh // 2)
        time.sleep(1.0)

    def key_line(self, key, pattern, what):
        mark = self.v.mark()
        self.desk.key(key)
        return self.v.wait_line(pattern, 15, since=mark, what=what)

    def time_label(self, tag):
        """The GPS panel's time label as it shows in the large panel, paused at STILL_AT."""
        self.seek(STILL_AT)
        self.win.click_control(GPS_LARGE)
        time.sleep(1.0)
        return self.win.crop(self.desk.shot("time-label-" + tag), GPS_TIME)


def check_camera(j, desk, user, offset, what):
    card = demo_card(j, offset)
    tag = "utc%d" % offset
    s = Session(j, desk, user, card, tag)
    camera = START + int(STILL_AT)  # the picture's whole second on the camera's clock
    utc = camera - offset * 60

    # The stills: named after the recording and the picture's own second.
    s.seek(STILL_AT)
    s.key_line("s", r"stills saved [12] ", "S for the evidence stills")
    folder = os.path.join(s.pictures, "TOVRA")
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    stem = FIRST[:-4] + "_" + time.strftime("%H%M%S", time.gmtime(camera))
    if stem + "_A.png" not in names:
        desk.shot("stills-" + tag)
        fail("%s on a desktop in %s: the still of the picture at 15:30:%02d is saved as %s "
             "instead of %s_A.png" % (what, user.tz, int(STILL_AT), names, stem))

    # The clip of 20 s to 24 s, saved through its window.
    s.key_line("i", r"clip in " + re.escape(FIRST), "I at 20 s")
    s.seek(CLIP_TO)
    s.key_line("o", r"clip out " + re.escape(FIRST), "O at 24 s")
    desk.key("e")
    if not poll(lambda: titled(desk, s.v, "클립 저장"), 10, 0.3):
        desk.shot("no-clip-window-" + tag)
        fail("E showed no window named '클립 저장'")
    desk.key("Return")
    chooser = poll(lambda: titled(desk, s.v, "클립을 저장할 파일"), 10, 0.3)
    if not chooser:
        desk.shot("no-chooser-" + tag)
        fail("the clip window's save button showed no file chooser")
    target = os.path.join(user.home, "clip-%s.mp4" % tag)
    desk.x(["xdotool", "windowactivate", "--sync", str(chooser[0])])
    desk.key("ctrl+a")
    desk.x(["xdotool", "type", "--delay", "20", target])
    mark = s.v.mark()
    desk.key("Return")
    line = s.v.wait_line(r"clip (saved|stopped|failed).*", 120, since=mark,
                         what="saving the clip").group(0)
    desk.shot("clip-saved-" + tag)
    if not os.path.exists(target):
        fail("the clip was not saved as %s (the viewer said: %s)" % (target, line))
    desk.key("Return")  # the message box
    probe = run(["ffprobe", "-v", "error", "-show_entries", "format_tags=creation_time", "-of",
                 "default=nw=1:nk=1", target]).stdout.decode().strip()
    created = iso_seconds(probe)
    # As recorded, the clip starts at the key frame at or before the mark (one a second).
    if created is None or not utc - 1.5 <= created <= utc + 0.5:
        fail("%s on a desktop in %s: the clip from 15:30:20 on the camera's clock says "
             "creation_time %s instead of about %sZ" % (what, user.tz, probe, utc_text(utc)))
    gpx = os.path.splitext(target)[0] + ".gpx"
    text = open(gpx, encoding="utf-8").read() if os.path.exists(gpx) else ""
    point = re.search(r"<trkpt[^>]*>.*?<time>([^<]+)</time>", text, re.S)
    first = iso_seconds(point.group(1)) if point else None
    if first is None or abs(first - utc) > 2:
        fail("%s on a desktop in %s: the clip's GPX track starts at %s instead of about %sZ"
             % (what, user.tz, point.group(1) if point else "no point", utc_text(utc)))

    # The GPS panel's time: as in a session told the camera's offset.
    shown = s.time_label(tag)
    s.v.stop()
    told = Session(j, desk, user, card, tag + "-told", ["--camera-utc-offset", str(offset)])
    expected = told.time_label(tag + "-told")
    told.v.stop()
    if shown != expected:
        fail("%s on a desktop in %s: the GPS panel's time label at 15:30:20 reads otherwise "
             "than with --camera-utc-offset %d (compare the 'time-label' screenshots)"
             % (what, user.tz, offset))
    return "%s: still %s, clip created %s" % (what, stem, probe)


def clock_journey(zone):
    def journey(j):
        if not shutil.which("ffprobe"):
            fail("ffprobe is missing")
        desk = Desk(j, "main")
        user = User(j, "user", j.shared_tmp(), tz=zone)
        return "on %s: %s" % (zone, "; ".join(check_camera(j, desk, user, offset, what)
                                              for offset, what in CAMERAS))

    journey.__doc__ = __doc__
    return journey


JOURNEYS = {
    "clock_utc": clock_journey("UTC"),
    "clock_seoul": clock_journey("Asia/Seoul"),
    "clock_los_angeles": clock_journey("America/Los_Angeles"),
}
