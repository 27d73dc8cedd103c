"""The blur journey: pause the first recording, turn the blur tool on with B, draw a box with
the mouse around the walking bar of the front picture, mark the clip's start there with I,
and play on with the preview: the box is kept in the user's blur folder at once and shows
over the playing picture. Then O, E, the stamped form with "blur faces and plates" ticked,
and the MP4 read back with GStreamer: inside the drawn box the bar's edges are gone, above
it they are as sharp as recorded."""

import glob
import os
import re
import shutil
import time

from desk import (FIRST, Desk, User, Viewer, Window, categories_on, fail, poll, run)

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


def outline_anywhere(desk, v, x, y, w, h, width):
    """The largest share of a box's width that one row of the panel shows in an outline's
    colour: the tracker may have moved the box anywhere on the picture."""
    x0, y0 = v.at(x, y)
    frame = desk.grab(x0, y0, w, h)
    best = 0
    for dy in range(0, h, 1):
        hits = sum(1 for dx in range(w)
                   if any(all(abs(a - b) <= 24 for a, b in zip(frame.px(x0 + dx, y0 + dy), o))
                          for o in OUTLINES))
        best = max(best, hits)
    return best / width


def bar_columns(desk, v, x, y, w, h):
    """The first and last column of the panel's row through its middle that show the white
    walking bar; None when it shows none."""
    x0, y0 = v.at(x, y + h // 2)
    frame = desk.grab(x0, y0, w, 1)
    white = [dx for dx in range(w) if all(c >= 225 for c in frame.px(x0 + dx, y0))]
    return (x + white[0], x + white[-1]) if white else None


def titled(desk, v, title):
    return [wid for wid, t in desk.windows(v.proc.pid) if t == title]


def first_picture(path, folder):
    """The clip's first picture as grey levels, read back with GStreamer: (width, height,
    bytes)."""
    raw = os.path.join(folder, "first.gray")
    res = run(["gst-launch-1.0", "-v", "filesrc", "location=" + path, "!", "decodebin", "!",
               "videoconvert", "!", "video/x-raw,format=GRAY8", "!", "identity", "eos-after=1",
               "!", "filesink", "location=" + raw])
    if res.returncode != 0:
        fail("GStreamer could not read the clip: %s" % res.stderr.decode()[-400:])
    caps = None
    for line in res.stdout.decode("utf-8", "replace").splitlines():
        if "capsfilter" in line and "GRAY8" in line:
            caps = re.search(r"width=\(int\)(\d+), height=\(int\)(\d+)", line)
    if not caps:
        fail("GStreamer named no picture size for the clip")
    width, height = int(caps.group(1)), int(caps.group(2))
    # Rows of grey pictures are padded to four bytes.
    stride = (width + 3) // 4 * 4
    with open(raw, "rb") as f:
        padded = f.read(stride * height)
    if len(padded) < stride * height:
        fail("GStreamer gave %d bytes of the clip's first picture" % len(padded))
    data = b"".join(padded[r * stride:r * stride + width] for r in range(height))
    return width, height, data


def edge_strength(picture, x0, x1, y0, y1):
    """The mean over the rows y0..y1 of the strongest step between neighbouring grey levels
    in the columns x0..x1: a sharp edge gives its full height, a blurred one a fraction."""
    width, height, data = picture
    x0, x1 = max(0, x0), min(width - 1, x1)
    rows = [y for y in range(max(0, y0), min(height, y1))]
    if not rows or x1 - x0 < 2:
        return 0.0
    steps = [max(abs(data[y * width + x + 1] - data[y * width + x]) for x in range(x0, x1))
             for y in rows]
    return sum(steps) / len(steps)


def drawn_box(path):
    """The key point the user drew: (x, y, width, height) in the front picture."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if parts[:1] == ["box"] and parts[-1] == "user":
                return tuple(int(n) for n in parts[3:7])
    fail("the box file %s holds no drawn box" % path)


def journey_blur(j):
    if not shutil.which("gst-launch-1.0"):
        fail("gst-launch-1.0 is missing")
    desk = Desk(j, "main")
    user = User(j, "user", j.shared_tmp())
    v = Viewer(j, desk, user, j.card(), extra_env=categories_on("tovra.blur", "tovra.clip"))
    v.wait_window()
    win = Window(j, desk, v)
    win.play_first()
    win.wait_shown("front", 10, "playing the first recording", near=3, tolerance=1.5)

    desk.key("space")
    mark = v.mark()
    desk.key("b")
    v.wait_line(r"blur tool on", 5, since=mark, what="B turning the blur tool on")

    # The box goes around the walking bar, so that there is an edge to hide.
    x, y, w, h = win.p.video
    bar = poll(lambda: bar_columns(desk, v, x, y, w, h), 5)
    if not bar:
        desk.shot("no-bar")
        fail("the paused front picture shows no walking bar")
    left = max(x + 2, bar[0] - w // 12)
    right = min(x + w - 2, bar[1] + w // 12)
    top, bottom = y + h // 4, y + h // 2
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

    # The clip starts at the picture the box was drawn on.
    mark = v.mark()
    desk.key("i")
    v.wait_line(r"clip in " + FIRST, 5, since=mark, what="I on the paused picture")

    # Playing on with the preview: the box shows over the moving picture, wherever the
    # tracker took it (a bar has nothing to hold it up or down).
    desk.key("space")
    time.sleep(1.5)
    share = outline_anywhere(desk, v, x, y, w, h, right - left)
    desk.shot("playing-with-preview")
    if share < 0.3:
        fail("while playing, no box outline shows over the picture (%.0f%% of a box's width)"
             % (share * 100))
    mark = v.mark()
    desk.key("o")
    v.wait_line(r"clip out " + FIRST, 5, since=mark, what="O while playing")
    with open(files[0], encoding="utf-8") as f:
        boxes = sum(1 for line in f if line.startswith("box "))

    # The clip window: the stamped form, and the blur ticked.
    desk.key("e")
    window = poll(lambda: titled(desk, v, "클립 저장"), 10, 0.3)
    if not window:
        desk.shot("no-clip-window")
        fail("E showed no window named '클립 저장'")
    wx, wy, _, _ = desk.geometry(window[0])
    desk.click(wx + 24 + 40, wy + 308 + 11)   # "스탬프 넣기 …"
    desk.click(wx + 224 + 40, wy + 370 + 11)  # "얼굴·번호판 흐리게"
    desk.shot("clip-window-blur")
    desk.key("Return")
    chooser = poll(lambda: titled(desk, v, "클립을 저장할 파일"), 10, 0.3)
    if not chooser:
        desk.shot("no-chooser")
        fail("the clip window's save button showed no file chooser")
    target = os.path.join(user.home, "blurred-clip.mp4")
    desk.x(["xdotool", "windowactivate", "--sync", str(chooser[0])])
    desk.key("ctrl+a")
    desk.x(["xdotool", "type", "--delay", "20", target])
    mark = v.mark()
    desk.key("Return")
    line = v.wait_line(r"clip (saved|stopped|failed).*", 180, since=mark,
                       what="saving the stamped clip with the blur").group(0)
    desk.shot("clip-saved")
    if not os.path.exists(target):
        fail("the clip was not saved as %s (the viewer said: %s)" % (target, line))
    desk.key("Return")  # the message box

    # Read back with GStreamer: the bar's edges inside the box are gone, above it sharp.
    picture = first_picture(target, j.out)
    bx, by, bw, bh = drawn_box(files[0])
    inside = edge_strength(picture, bx, bx + bw, by + bh // 5, by + bh - bh // 5)
    above = by - bh // 2 if by - bh // 2 >= 0 else by + bh + bh // 5
    outside = edge_strength(picture, bx, bx + bw, above, above + bh // 3)
    if outside < 60:
        fail("the clip shows no sharp bar beside the box (edge %.0f): the box missed the bar"
             % outside)
    if inside > 0.3 * outside:
        fail("inside the drawn box the bar's edge keeps %.0f of %.0f grey levels: not blurred"
             % (inside, outside))
    return ("B, a box drawn round the bar kept in %s (%d pictures' boxes) and shown while "
            "playing; the stamped clip (%s) hides the bar in it (edge %.0f inside, %.0f "
            "outside)" % (os.path.basename(files[0]), boxes, line, inside, outside))


JOURNEYS = {"blur": journey_blur}
