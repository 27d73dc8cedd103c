#!/usr/bin/python3
"""The pictures of the main window in docs/screenshots/, made from the current build: the
real viewer on the demo card that the card tool makes, started as its own process on its
own virtual X server under openbox, used with mouse clicks and key presses as a user would
(the desk of the user journeys in tests/journeys/).

    screenshots.py --program-dir BUILD/bin --points BUILD/tests/journey_windowpoints
                   --out docs/screenshots [--work DIR]

Writes main-window-playing.png, review-still.png, blur-preview.png, review-marks-speed.png,
review-day-route.png, main-window-photo.png and main-window-maximised.png. The exit status
is 0 when every picture was written, 1 otherwise (the message says which step failed).
"""

import argparse
import glob
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "journeys"))

from blurjourney import draw_box  # noqa: E402
from desk import (ELAPSED, Desk, Journey, JourneyFailed, User, Viewer, Window,  # noqa: E402
                  categories_on, fail, poll, run, write_png)

# The demo card's first day, hour 15: two continuous recordings, the event recording
# (30 s, a bump 12 s in) and a photo, in this order.
DRIVE_ROW, EVENT_ROW, PHOTO_ROW = 0, 2, 3
# The middle of the map panel in the normal window, how far the wheel zooms the map out
# there, and where the pointer rests meanwhile (over the logo, which has no hover look).
MAP_CENTRE = (928, 470)
MAP_WHEEL_STEPS = 1
RESTING_POINTER = (60, 690)
# The box of the blur picture, over the date the demo card burns into its front picture.
BLUR_BOX = (305, 36, 757, 121)


def window_shot(desk, viewer, path):
    """The viewer's window as it shows on the screen now."""
    x, y = viewer.origin
    write_png(path, desk.grab(x, y, 1090, 720))


def wait_open(viewer, since, what):
    """The viewer says on its standard output that it opened a recording."""
    viewer.wait_line(r"durationTime \[\d+\]", 40, since, what)


def wait_elapsed(win, seconds, what):
    """Waits until the elapsed label shows `seconds` or more: it changes once a second while
    the recording plays. Answers when the label has changed the expected number of times."""
    changes, last = 0, win.look(ELAPSED)
    end = time.monotonic() + seconds * 4 + 20
    while changes < seconds and time.monotonic() < end:
        time.sleep(0.2)
        now = win.look(ELAPSED)
        if now != last:
            changes, last = changes + 1, now
    if changes < seconds:
        fail("%s: the elapsed time did not move on by %d s" % (what, seconds))


def scale_png(source, target, width):
    res = run(["ffmpeg", "-v", "error", "-y", "-i", source, "-vf",
               "scale=%d:-1:flags=lanczos" % width, "-frames:v", "1", target])
    if res.returncode != 0:
        fail("ffmpeg could not scale %s: %s" % (source, res.stderr.decode()))


def make_pictures(j, card, out):
    desk = Desk(j, "shots")
    user = User(j, "user", j.shared_tmp())
    pictures = os.path.join(user.home, "Pictures")
    os.makedirs(pictures)
    os.environ["XDG_PICTURES_DIR"] = pictures
    v = Viewer(j, desk, user, card, extra_env=categories_on("tovra.blur"))
    v.wait_window()
    win = Window(j, desk, v)

    # A two-channel drive, playing, a dozen seconds in.
    win.click_row("date", 0)
    win.click_row("hour", 0)
    mark = v.mark()
    win.click_row("file", DRIVE_ROW, count=2)
    wait_open(v, mark, "double-click on the first recording")
    wait_elapsed(win, 12, "the first recording")
    window_shot(desk, v, os.path.join(out, "main-window-playing.png"))

    # Paused, the evidence stills of that moment: the front one, made smaller.
    desk.key("space")
    desk.key("s")
    stills = poll(lambda: sorted(glob.glob(os.path.join(pictures, "TOVRA", "*_A.png"))), 20)
    if not stills:
        desk.shot("no-still")
        fail("S did not save the stills into %s" % pictures)
    time.sleep(0.5)  # the file is complete once its rear partner is there too
    poll(lambda: glob.glob(os.path.join(pictures, "TOVRA", "*_B.png")), 10)
    scale_png(stills[0], os.path.join(out, "review-still.png"), 720)

    # Still paused, the blur tool (B) and a box drawn over the date; once the tracker has
    # followed it, the recording plays on with the preview, and B turns the tool off again.
    mark = v.mark()
    desk.key("b")
    draw_box(desk, v, *BLUR_BOX)
    v.wait_line(r"box \d+ tracked over \d+ pictures", 120, since=mark,
                what="the tracker following the box over the date")
    desk.x(["xdotool", "mousemove", "--sync", *map(str, v.at(*RESTING_POINTER))])
    desk.key("space")
    wait_elapsed(win, 2, "the first recording with the blur preview")
    window_shot(desk, v, os.path.join(out, "blur-preview.png"))
    desk.key("b")
    desk.key("space")

    # The event recording, paused, at its mark (M), at 2x: the marks over the graph and
    # the slider, the speed banner and the corner mark.
    mark = v.mark()
    win.click_row("file", EVENT_ROW, count=2)
    wait_open(v, mark, "double-click on the event recording")
    wait_elapsed(win, 1, "the event recording")
    desk.key("space")
    desk.key("m")
    time.sleep(1.0)
    desk.key("bracketright")
    window_shot(desk, v, os.path.join(out, "review-marks-speed.png"))

    # Back to 1x and playing on: the day's routes on the map, this recording's strong, the
    # map zoomed out with the mouse wheel until the day's routes show.
    desk.key("backslash")
    desk.key("space")
    x, y = v.at(*MAP_CENTRE)
    desk.x(["xdotool", "mousemove", "--sync", str(x), str(y)])
    for _ in range(MAP_WHEEL_STEPS):
        desk.x(["xdotool", "click", "5"])
        time.sleep(0.4)
    desk.x(["xdotool", "mousemove", "--sync", *map(str, v.at(*RESTING_POINTER))])
    wait_elapsed(win, 4, "the event recording after its mark")
    time.sleep(1.0)  # the banner of the speed change has gone
    window_shot(desk, v, os.path.join(out, "review-day-route.png"))

    # The photo, then the window maximised (Page Down) on the whole screen.
    mark = v.mark()
    win.click_row("file", PHOTO_ROW, count=2)
    time.sleep(3.0)
    window_shot(desk, v, os.path.join(out, "main-window-photo.png"))
    win.click_row("file", DRIVE_ROW, count=2)
    wait_open(v, mark, "double-click on the first recording again")
    desk.key("Next")
    time.sleep(4.0)
    write_png(os.path.join(out, "main-window-maximised.png"), desk.grab())
    v.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program-dir", required=True)
    parser.add_argument("--points", required=True, help="the window-geometry helper")
    parser.add_argument("--out", required=True)
    parser.add_argument("--work", help="where the card and the logs go (default: a new "
                        "temporary folder, removed when every picture was written)")
    args = parser.parse_args()
    missing = [t for t in ("Xvfb", "openbox", "xdotool", "wmctrl", "ffmpeg") if not shutil.which(t)]
    if missing:
        print("screenshots: missing tools: %s" % ", ".join(missing))
        return 1
    work = os.path.abspath(args.work) if args.work else tempfile.mkdtemp(prefix="tovra-shots-")
    os.makedirs(work, exist_ok=True)
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    j = None
    done = False
    try:
        card = os.path.join(work, "democard")
        shutil.rmtree(card, ignore_errors=True)
        res = run([os.path.join(os.path.abspath(args.program_dir), "kuvcard"), "make-demo", card])
        if res.returncode != 0:
            fail("the card tool could not make the demo card: %s" % res.stderr.decode())
        j = Journey(argparse.Namespace(name="screenshots", program_dir=args.program_dir,
                                       work=work, points=args.points))
        make_pictures(j, card, out)
        print("screenshots written to %s" % out)
        done = True
        return 0
    except JourneyFailed as e:
        print("screenshots FAILED: %s" % e)
        if j:
            print("the viewer's output and the step's screenshot: %s" % j.out)
        return 1
    finally:
        if j:
            j.cleanup()
        if done and not args.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
