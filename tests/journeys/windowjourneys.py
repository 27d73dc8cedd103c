"""User journeys around the main window itself: a second start that hands over a folder
that is no card, the orientation switches of a paused recording, where the zoom window
opens, and the words in the lists' place."""

import configparser
import os
import re
import shutil
import time

from desk import (BAND, MIRROR, SCREEN_H, SCREEN_W, SECOND, VIEW_SWITCH, Desk, User, Viewer,
                  Window, fail, poll)
from desk import categories_on

ZOOM = 1157


def start_viewer(j, desk, user, card, tag="viewer", extra_env=None):
    v = Viewer(j, desk, user, card, tag, extra_env=extra_env)
    v.wait_window()
    return v, Window(j, desk, v)


def message_box(desk, v):
    """The viewer's message box (400 x 200) when one is open: (id, title)."""
    for wid, title in desk.windows(v.proc.pid):
        if wid != v.wid and desk.geometry(wid)[2:] == (400, 200):
            return wid, title
    return None


def paused_rear(j, desk, user):
    """The viewer on the test card, the rear channel of the first recording paused near
    10 s: answers the viewer, its window and the second shown."""
    from journeys import expect_paused

    v, win = start_viewer(j, desk, user, j.card())
    win.play_first()
    win.click_control(VIEW_SWITCH)
    win.wait_shown("rear", 5, "the front/rear switch")
    win.wait_shown("rear", 15, "playing the rear channel", near=10, tolerance=2)
    desk.key("space")
    expect_paused(win, "rear", "Space while the rear channel plays")
    return v, win, win.shown()[1]


def saved_mirror(user):
    ini = configparser.ConfigParser()
    ini.read(os.path.join(user.home, ".config", "tovra-viewer", "mirror.ini"))
    return ini.get("Mirror", "m_Mirror_state", fallback=None)


def journey_paused_mirror(j):
    """Mirror pressed while the rear channel is paused turns the picture on screen at once,
    and pressed again turns it back, the recording still paused."""
    from journeys import expect_paused

    desk = Desk(j, "main")
    user = User(j, "user", j.shared_tmp())
    v, win, second = paused_rear(j, desk, user)
    desk.shot("paused")
    for turn, expected in (("mirrored", 60 - second), ("back", second)):
        win.click_control(MIRROR)
        # The walking bar stands at the same moment, seen from the other side.
        win.wait_shown("rear", 3, "Mirror pressed on the paused rear channel (%s)" % turn,
                       near=expected, tolerance=2)
        desk.shot("paused-%s" % turn)
        expect_paused(win, "rear", "Mirror pressed on the paused rear channel")
    return "the paused rear channel turned at once on each press of Mirror"


def journey_wrong_folder(j):
    """While a recording is paused with its rear channel mirrored, a second start hands over
    an empty folder, then a folder that holds no card: the running window says so, OK
    (Enter, then the mouse) closes the message and the viewer goes on; Exit then keeps the
    mirror setting of the session."""
    desk = Desk(j, "main")
    user = User(j, "user", j.shared_tmp())
    v, win, _ = paused_rear(j, desk, user)
    win.click_control(MIRROR)
    v.wait_line(r"^ Mirror = 1", 5, what="Mirror pressed")
    empty = os.path.join(j.root, "empty-folder")
    other = os.path.join(j.root, "not-a-card")
    os.makedirs(empty)
    os.makedirs(other)
    with open(os.path.join(other, "notes.txt"), "w") as f:
        f.write("not a card\n")
    for folder, how in ((empty, "Enter"), (other, "mouse")):
        what = "the hand-over of %s" % os.path.basename(folder)
        second = Viewer(j, desk, user, folder, "second-start-%s" % os.path.basename(folder))
        try:
            second.proc.wait(20)
        except Exception:
            fail("%s: the second start did not end" % what)
        box = poll(lambda: message_box(desk, v), 15, 0.2)
        if not box:
            desk.shot("no-message")
            fail("%s: %s" % (what, "the viewer ended" if not v.alive()
                             else "the running window showed no message"))
        desk.shot("message-%s" % os.path.basename(folder))
        if how == "Enter":
            desk.key("Return")
        else:
            bx, by, _, _ = desk.geometry(box[0])
            desk.click(bx + 200, by + 172)
        gone = poll(lambda: not v.alive() or not message_box(desk, v), 5, 0.2)
        time.sleep(1.5)
        if not v.alive():
            fail("%s: OK (%s) in the message %r ended the viewer (status %s)"
                 % (what, how, box[1], v.proc.returncode))
        if not gone:
            fail("%s: OK (%s) did not close the message" % (what, how))
        desk.shot("after-ok-%s" % os.path.basename(folder))
    from journeys import quit_by_exit_button

    quit_by_exit_button(desk, v)
    if saved_mirror(user) != "1":
        fail("after two wrong folders and Exit the mirror setting saved is %r, not 1"
             % saved_mirror(user))
    return "two wrong folders handed over were said, OK kept the viewer, Exit kept the mirror"


def frame_of(desk, wid):
    """The window's frame on the screen (the window manager's borders and caption
    included): x, y, width, height."""
    x, y, w, h = desk.geometry(wid)
    out = desk.x(["xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"]).stdout.decode()
    left, right, top, bottom = ([int(v) for v in out.split("=", 1)[1].split(",")]
                                if "=" in out else (0, 0, 0, 0))
    return x - left, y - top, w + left + right, h + top + bottom


def journey_zoom_window(j):
    """The zoom button opens the zoom window wholly on the screen, its caption and borders
    included."""
    desk = Desk(j, "main")
    user = User(j, "user", j.shared_tmp())
    v, win = start_viewer(j, desk, user, j.card())
    win.click_control(ZOOM)

    def zoom():
        for wid, title in desk.windows(v.proc.pid):
            if wid != v.wid and desk.geometry(wid)[2:] == (500, 350):
                return wid
        return None

    wid = poll(zoom, 10, 0.3)
    if not wid:
        desk.shot("no-zoom")
        fail("the zoom button opened no zoom window")

    def inside():
        x, y, w, h = frame_of(desk, wid)
        return x >= 0 and y >= 0 and x + w <= SCREEN_W and y + h <= SCREEN_H

    # (The window manager frames it a moment after it shows.)
    if not poll(inside, 5, 0.3):
        desk.shot("zoom-off-screen")
        fail("the zoom window's frame %s lies partly off the %d x %d screen"
             % (frame_of(desk, wid), SCREEN_W, SCREEN_H))
    desk.shot("zoom")
    return "the zoom window opened wholly on the screen at %s" % (frame_of(desk, wid),)


def band_shown(win):
    """Whether the band covers part of the file list (a run of its ground with white text
    on it)."""
    x, y, w, h = win.p.lists["file"]
    ox, oy = win.v.origin
    frame = win.desk.grab(ox + x, oy + y, w, h)
    ground = ink = 0
    for yy in range(y, y + h, 2):
        for xx in range(x, x + w, 3):
            p = frame.px(ox + xx, oy + yy)
            ground += all(abs(a - b) <= 14 for a, b in zip(p, BAND))
            ink += min(p) >= 200
    return ground >= 200 and ink >= 10


def expect_band(win, what, shown=True):
    if not poll(lambda: band_shown(win) == shown, 10, 0.3):
        win.desk.shot("band-%s" % ("missing" if shown else "left"))
        fail("%s: %s" % (what, "nothing was said in the lists' place" if shown
                          else "the word in the lists' place stayed"))


def journey_card_words(j):
    """What the lists cannot show is said once in their place, without a message box: a
    card with a damaged index entry (one recording fewer listed than it holds); Ctrl+O then
    opens a sound card in a folder chooser (the word goes); that card taken away while a
    recording plays is said too."""
    from journeys import expect_no_dialog

    desk = Desk(j, "main")
    user = User(j, "user", j.shared_tmp())
    cut = os.path.join(j.root, "damaged-card")
    shutil.copytree(j.card(), cut)
    store = os.path.join(cut, "KUVSTORE.DAT")
    # The second recording's index entry (the index comes first in the store) is damaged.
    with open(store, "r+b") as f:
        at = f.read().index(SECOND.encode())
        f.seek(at + 3)
        f.write(b"X")
    v, win = start_viewer(j, desk, user, cut, extra_env=categories_on("tovra.card"))
    win.wait_rows("date", 1)
    expect_band(win, "a card with a damaged recording listed")
    desk.shot("card-damaged")
    expect_no_dialog(win, "a card with a damaged recording listed")

    good = os.path.join(j.root, "good-card")
    shutil.copytree(j.card(), good)
    mark = v.mark()
    desk.key("ctrl+o")
    chooser = poll(lambda: [w for w, t in desk.windows(v.proc.pid) if w != v.wid], 10, 0.3)
    if not chooser:
        desk.shot("no-chooser")
        fail("Ctrl+O opened no folder chooser")
    desk.shot("chooser")
    desk.x(["xdotool", "type", "--delay", "20", good])
    desk.key("Return")
    v.wait_line(r"card folder \[%s/\]" % re.escape(good), 10, since=mark,
                what="the card folder chosen after Ctrl+O")
    poll(lambda: len(desk.windows(v.proc.pid)) == 1, 5, 0.3)
    expect_band(win, "the sound card chosen after Ctrl+O", shown=False)
    win.play_first()
    desk.shot("good-card-playing")
    shutil.rmtree(good)
    expect_band(win, "the card taken away while a recording plays")
    desk.shot("card-taken-away")
    expect_no_dialog(win, "the card taken away while a recording plays")
    return "a damaged card and a card taken away were said in the lists' place; Ctrl+O " \
        "opened a card folder"


JOURNEYS = {
    "card_words": journey_card_words,
    "zoom_window": journey_zoom_window,
    "paused_mirror": journey_paused_mirror,
    "wrong_folder": journey_wrong_folder,
}
