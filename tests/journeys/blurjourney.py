"""The blur journey: pause the first recording, turn the blur tool on with B, draw a box over
the front picture with the mouse, and play on with the preview: the box is kept in the
user's blur folder at once and shows over the playing picture."""

import glob
import os
import time

from desk import Desk, User, Viewer, Window, categories_on, fail, poll

# The box's outline as the preview draws it: a key point yellow, a followed box white, a
# lost one red (brighter than the front picture's own red).
OUTLINES = ((255, 212, 0), (255, 255, 255), (255, 48, 48))


def draw_box(desk, v, left, top, right, bottom):
    """A press at one corner, a drag in steps to the other and the release, as a user
    draws with the mouse."""
    x0, y0 = v.at(left, top)
    x1, y1 = v.at(right, bottom)
    desk.x(["xdotool", "mousemove", "--sync", str(x0), str(y0), "mousedown", "1"])
    for k in range(1, 9):
        time.sleep(0.05)
        desk.x(["xdotool", "mousemove", "--sync", str(x0 + (x1 - x0) * k // 8),
                str(y0 + (y1 - y0) * k // 8)])
    time.sleep(0.1)
    desk.x(["xdotool", "mouseup", "1"])
    time.sleep(0.3)


def outline_share(desk, v, left, top, right, rows=6):
    """The largest share of the pixels along a row near the box's top edge that have an
    outline's colour."""
    x0, y0 = v.at(left, top - rows)
    frame = desk.grab(x0, y0, right - left, 2 * rows + 1)
    best = 0.0
    for dy in range(2 * rows + 1):
        line = [frame.px(x0 + dx, y0 + dy) for dx in range(right - left)]
        hits = sum(1 for p in line
                   if any(all(abs(a - b) <= 24 for a, b in zip(p, o)) for o in OUTLINES))
        best = max(best, hits / len(line))
    return best


def journey_blur(j):
    desk = Desk(j, "main")
    user = User(j, "user", j.shared_tmp())
    v = Viewer(j, desk, user, j.card(), extra_env=categories_on("tovra.blur"))
    v.wait_window()
    win = Window(j, desk, v)
    win.play_first()
    win.wait_shown("front", 10, "playing the first recording", near=3, tolerance=1.5)

    desk.key("space")
    mark = v.mark()
    desk.key("b")
    v.wait_line(r"blur tool on", 5, since=mark, what="B turning the blur tool on")

    x, y, w, h = win.p.video
    left, top, right, bottom = x + w // 4, y + h // 4, x + w // 2, y + h // 2
    mark = v.mark()
    draw_box(desk, v, left, top, right, bottom)
    v.wait_line(r"box drawn \d+", 5, since=mark, what="drawing a box on the paused picture")
    desk.shot("box-drawn")
    folder = os.path.join(user.home, ".local", "share", "tovra-viewer", "blur")
    files = poll(lambda: glob.glob(os.path.join(folder, "*.blur")), 5)
    if not files:
        fail("no box file in %s after drawing a box" % folder)
    if outline_share(desk, v, left, top, right) < 0.5:
        desk.shot("no-outline")
        fail("the drawn box's outline does not show over the paused picture")
    v.wait_line(r"box \d+ tracked over \d+ pictures", 120, since=mark,
                what="the tracker following the drawn box")

    # Playing on with the preview: the box shows over the moving picture.
    desk.key("space")
    time.sleep(1.5)
    share = outline_share(desk, v, left, top, right)
    desk.shot("playing-with-preview")
    if share < 0.3:
        fail("while playing, the box's outline shows on %.0f%% of its top edge" % (share * 100))
    with open(files[0], encoding="utf-8") as f:
        boxes = sum(1 for line in f if line.startswith("box "))
    return "B, a drawn box kept in %s (%d pictures' boxes), shown while playing" % (
        os.path.basename(files[0]), boxes)


JOURNEYS = {"blur": journey_blur}
