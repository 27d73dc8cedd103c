"""The clip journey: mark the start of a clip with I in one recording and its end with O in
the next, open the clip window with E, save through it (the file name typed into the save
dialog) and play the file back with GStreamer."""

import os
import shutil

from desk import FIRST, SECOND, Desk, User, Viewer, Window, categories_on, fail, poll, run


def titled(desk, v, title):
    return [wid for wid, t in desk.windows(v.proc.pid) if t == title]


def journey_clip(j):
    if not shutil.which("gst-launch-1.0"):
        fail("gst-launch-1.0 is missing")
    desk = Desk(j, "main")
    user = User(j, "user", j.shared_tmp())
    v = Viewer(j, desk, user, j.card(), extra_env=categories_on("tovra.clip"))
    v.wait_window()
    win = Window(j, desk, v)
    win.play_first()

    # I two seconds into the first recording, O two seconds into the next one.
    mark = v.mark()
    win.wait_shown("front", 10, "playing the first recording", near=2, tolerance=1.5)
    desk.key("i")
    v.wait_line(r"clip in " + FIRST, 5, since=mark, what="I in the first recording")
    desk.key("Right")
    win.wait_shown("second", 20, "Right to the next recording")
    mark = v.mark()
    desk.key("o")
    v.wait_line(r"clip out " + SECOND, 5, since=mark, what="O in the second recording")
    desk.shot("marked")

    # E opens the clip window; Enter presses its save button, which asks for the file.
    desk.key("e")
    if not poll(lambda: titled(desk, v, "클립 저장"), 10, 0.3):
        desk.shot("no-clip-window")
        fail("E showed no window named '클립 저장'")
    desk.shot("clip-window")
    desk.key("Return")
    chooser = poll(lambda: titled(desk, v, "클립을 저장할 파일"), 10, 0.3)
    if not chooser:
        desk.shot("no-chooser")
        fail("the clip window's save button showed no file chooser")
    target = os.path.join(user.home, "trip-clip.mp4")
    desk.x(["xdotool", "windowactivate", "--sync", str(chooser[0])])
    desk.key("ctrl+a")
    desk.x(["xdotool", "type", "--delay", "20", target])
    desk.shot("file-typed")
    mark = v.mark()
    desk.key("Return")
    line = v.wait_line(r"clip (saved|stopped|failed).*", 120, since=mark,
                       what="saving the clip").group(0)
    desk.shot("clip-saved")
    if not os.path.exists(target):
        fail("the clip was not saved as %s (the viewer said: %s)" % (target, line))

    # GStreamer plays it to its end.
    res = run(["gst-launch-1.0", "-q", "filesrc", "location=" + target, "!", "decodebin", "!",
               "fakesink"])
    if res.returncode != 0:
        fail("GStreamer could not play the clip back: %s" % res.stderr.decode()[-400:])
    desk.key("Return")  # the message box
    return "I, O and E made a clip across two recordings that GStreamer plays (%s)" % line
