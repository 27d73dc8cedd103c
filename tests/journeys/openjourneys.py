"""User journeys around the open of a recording: what arrives while a recording opens (a
card handed over by a second start, Next pressed again and again, the desktop's close
request) and the end by a signal."""

import os
import re
import shutil
import signal
import stat
import subprocess
import time

from desk import (FIRST, LONG_HOUR_TENTH, NEXT, OPEN_BEGINS, OPEN_STEPS, SECOND, Desk, User,
                  Viewer, Window, describe, fail, poll, working_files)
from desk import categories_on


def start_viewer(j, desk, user, card, tag="viewer", extra_env=None):
    v = Viewer(j, desk, user, card, tag, extra_env=extra_env)
    v.wait_window()
    return v, Window(j, desk, v)


def pick_hour(win):
    """Picks the date and the hour; answers where the first recording's row is."""
    win.click_row("date", 0)
    win.click_row("hour", 0)
    return win.wait_rows("file", 2)[0]


def double_click_first(win, row=None):
    """Double-clicks the first recording (after picking the date and the hour unless its
    row is given), without waiting for its picture."""
    if row is None:
        row = pick_hour(win)
    x, _, w, _ = win.p.lists["file"]
    ox, oy = win.v.origin
    win.desk.x(["xdotool", "mousemove", "--sync", str(ox + x + w // 2), str(oy + row),
                "click", "--repeat", "2", "--delay", "90", "1"])




def judge_hand_over(lines, pattern):
    """Reads the viewer's lines of one round: where the hand-over landed ("before", "during"
    or "after" the open of the double-click), whether an open begun after it (the new
    card's), and the line of the old open that went on after the hand-over, if any."""
    h = next((k for k, line in enumerate(lines) if re.search(pattern, line)), None)
    if h is None:
        return None, False, None
    began = [k for k, line in enumerate(lines[:h]) if re.search(OPEN_BEGINS, line)]
    ended = [k for k, line in enumerate(lines[:h]) if re.search(r"durationTime", line)]
    landed = "before" if not began else ("after" if ended and ended[-1] > began[-1]
                                         else "during")
    late = None
    for line in lines[h + 1:]:
        if re.search(OPEN_BEGINS, line):
            return landed, True, late
        if late is None and re.search(OPEN_STEPS, line):
            late = line
    return landed, False, late


def journey_handover(j):
    """A second start with another card while a recording of the first card opens, at a
    few moments of that open: the window lists the new card and shows nothing of the old
    recording (no picture, no copy left, no step of the old open after the hand-over)."""
    desk = Desk(j, "main")
    user = User(j, "user", j.shared_tmp())
    other = os.path.join(j.root, "other-card")
    shutil.copytree(j.card(), other)
    v, win = start_viewer(j, desk, user, j.card(), extra_env=categories_on("tovra.card"))
    # A second start needs a while of its own to reach the first. The first round measures
    # that while; the others start the second start that much before the double-click,
    # less a little, so that the hand-over lands just after the double-click: before the
    # reading step, during it, or during the player's load.
    latency, landings = None, []
    # (A small card opens within a few tenths of a second; the start's while varies.)
    for n, early in enumerate((None, 0.0, 0.15, 0.3, 0.45, 0.6)):
        card = other if n % 2 == 0 else j.card()
        row = pick_hour(win)
        mark = v.mark()
        started = time.monotonic()
        second = Viewer(j, desk, user, card, "second-start-%d" % n)
        if early is not None:
            time.sleep(max(0.0, latency - early))
            double_click_first(win, row)
        try:
            second.proc.wait(20)
        except subprocess.TimeoutExpired:
            fail("the second start with --card did not hand over and end")
        pattern = r"card folder \[%s/?\]" % re.escape(os.path.abspath(card).rstrip("/"))
        if early is None:
            poll(lambda: v.find_line(pattern, mark), 10, 0.01)
            latency = time.monotonic() - started
        v.wait_line(pattern, 10, since=mark, what="the hand-over of the card %s" % card)
        if early is None:
            continue
        time.sleep(2.5)
        with v.lock:
            lines = v.lines[mark:]
        landed, reopened, late = judge_hand_over(lines, pattern)
        landings.append(landed)
        shown = win.shown()
        desk.shot("after-hand-over-%d-%s" % (n, landed))
        if late:
            fail("hand-over %d (%s the open): after the card was handed over the old "
                 "recording's open went on (%r)" % (n, landed, late))
        if not v.alive():
            fail("hand-over %d: the viewer ended" % n)
        if reopened:
            continue  # the double-click came after the hand-over: the new card's recording
        if shown[0] != "none":
            fail("hand-over %d (%s the open): after the card was handed over the user saw %s "
                 "instead of nothing" % (n, landed, describe(shown)))
        if not poll(lambda: not working_files(user), 5):
            fail("hand-over %d (%s the open): the old recording's copies stayed in the "
                 "working folder: %s" % (n, landed, ", ".join(working_files(user))))
    return "five hand-overs around an open (%s it): the new card listed, nothing of the old " \
        "shown" % ", ".join(landings)


def journey_next_fast(j):
    """Next clicked ten times in a row, fast, while the first recording of a twelve-row hour
    plays: the viewer ends on the recording ten rows on, it plays (straight from the card),
    and nothing is left in the working folder."""
    desk = Desk(j, "main")
    user = User(j, "user", j.shared_tmp())
    v, win = start_viewer(j, desk, user, j.long_hour_card())
    win.play_first()
    mark = v.mark()
    x, y = v.at(*win.p.centre(NEXT))
    desk.x(["xdotool", "mousemove", "--sync", str(x), str(y)])
    time.sleep(0.1)
    desk.x(["xdotool", "click", "--repeat", "10", "--delay", "120", "1"])
    expected = LONG_HOUR_TENTH

    def settled():
        opens = [m for m in re.finditer(r"strPath (.*), ", "\n".join(v.lines[mark:]))]
        return opens and opens[-1].group(1).endswith(expected) and win.shown()[0] == "second"

    if not poll(settled, 30, 0.3):
        desk.shot("after-ten-next")
        opens = re.findall(r"strPath .*/([^/]*), ", "\n".join(v.lines[mark:]))
        fail("after Next clicked ten times the user saw %s, opened last %s, not %s playing"
             % (describe(win.shown()), opens[-1] if opens else "nothing", expected))
    if not win.label_changes(1146):
        fail("after Next clicked ten times the recording does not play")
    if not poll(lambda: working_files(user) == [], 10, 0.3):
        fail("after Next clicked ten times the working folder holds %s instead of nothing"
             % ", ".join(working_files(user)))
    desk.shot("after-ten-next")
    return "ten clicks on Next ended on %s with nothing in the working folder" % expected


def question_box(desk, v):
    for wid, _ in desk.windows(v.proc.pid):
        if wid != v.wid and desk.geometry(wid)[2:] == (400, 200):
            return wid
    return None


def journey_close_during_open(j):
    """The desktop's close request right after a double-click: the open ends first, then
    the exit question shows; No keeps the recording, Yes ends the viewer cleanly."""
    desk = Desk(j, "main")
    user = User(j, "user", j.shared_tmp())
    v, win = start_viewer(j, desk, user, j.card())
    mark = v.mark()
    double_click_first(win)
    desk.close_request(v.wid)
    box = poll(lambda: question_box(desk, v), 20, 0.2)
    if not box:
        desk.shot("no-question")
        fail("the close request during an open %s" % (
            "ended the viewer" if not v.alive() else "showed no exit question"))
    if not v.find_line(r"durationTime", mark):
        desk.shot("question-during-open")
        fail("the exit question showed while the recording was still opening")
    desk.shot("question-after-open")
    bx, by, _, _ = desk.geometry(box)
    desk.click(bx + 210 + 75, by + 156 + 16)  # No
    if poll(lambda: question_box(desk, v), 3, 0.3):
        fail("the question stayed open after No")
    win.wait_shown("front", 10, "after No in the exit question asked after the open")
    desk.close_request(v.wid)
    box = poll(lambda: question_box(desk, v), 10, 0.3)
    if not box:
        fail("a second close request showed no question")
    bx, by, _, _ = desk.geometry(box)
    desk.click(bx + 40 + 75, by + 156 + 16)  # Yes
    try:
        v.proc.wait(15)
    except subprocess.TimeoutExpired:
        fail("Yes in the exit question did not end the viewer")
    return "the question came after the open; No kept the recording, Yes ended the viewer"


def sockets_and_locks(user):
    left = []
    for folder in (user.runtime, user.tmp):
        for base, _, files in os.walk(folder):
            for name in files:
                path = os.path.join(base, name)
                try:
                    mode = os.lstat(path).st_mode
                except OSError:
                    continue
                if stat.S_ISSOCK(mode):
                    left.append("socket " + path)
                elif "lock" in name.lower():
                    left.append("lock " + path)
    return left


def journey_sigterm(j):
    """SIGTERM (a logout, a shutdown, kill) while a recording plays: the viewer ends as an
    accepted Exit does, without a question: no working copy, lock, socket or marker stays,
    and the settings are written."""
    from journeys import leftovers

    desk = Desk(j, "main")
    user = User(j, "user", j.shared_tmp())
    shm_before = set(os.listdir("/dev/shm")) if os.path.isdir("/dev/shm") else set()
    v, win = start_viewer(j, desk, user, j.card())
    win.play_first()
    settings = os.path.join(user.home, ".config", "tovra-viewer", "mirror.ini")
    if os.path.exists(settings):
        os.remove(settings)
    copies = [f for f in working_files(user) if f.endswith(".avi")]
    if copies:
        fail("a copy appeared in the working folder while playing from the card: %s"
             % ", ".join(copies))
    os.kill(v.proc.pid, signal.SIGTERM)
    try:
        v.proc.wait(15)
    except subprocess.TimeoutExpired:
        desk.shot("still-running")
        fail("SIGTERM did not end the viewer within 15 s")
    if v.proc.returncode != 0:
        fail("SIGTERM ended the viewer with status %d instead of its clean exit"
             % v.proc.returncode)
    time.sleep(0.3)
    left = leftovers(user, v.proc.pid, shm_before) + sockets_and_locks(user)
    left += ["working copy " + f for f in working_files(user)
             if "working copy " + f not in left]
    if left:
        fail("the viewer ended on SIGTERM but left behind: " + "; ".join(sorted(set(left))))
    if not os.path.exists(settings):
        fail("the viewer ended on SIGTERM without writing its settings %s" % settings)
    return "SIGTERM ended the viewer cleanly and wrote its settings"


def journey_unmount_paused(j):
    """The card is a real mount: a recording plays, the user pauses it, and the card is
    unmounted. Paused, the viewer holds no file of the card, so the unmount succeeds, and
    the viewer notices the card go: the lists empty and no video is shown. Where nothing
    can be mounted the journey is skipped."""
    from journeys import expect_paused, open_under, try_mount

    point = os.path.join(j.root, "card")
    if os.geteuid() != 0 or not try_mount(point):
        print("journey unmount_paused: mounting a card is refused here")
        raise SkipJourney()
    j.mounts.append(point)
    shutil.copytree(j.card(), point, dirs_exist_ok=True)
    desk = Desk(j, "main")
    user = User(j, "user", j.shared_tmp())
    v, win = start_viewer(j, desk, user, point)
    win.play_first()
    time.sleep(1.5)
    desk.key("space")
    expect_paused(win, "front", "space while the recording plays from the mounted card")
    desk.shot("paused")
    held = open_under(v.proc.pid, point)
    if held:
        fail("paused, the viewer holds files on the card: %s" % ", ".join(held))
    res = subprocess.run(["umount", point], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if res.returncode != 0:
        desk.shot("unmount-refused")
        fail("paused, the card cannot be unmounted: %s" % res.stderr.decode().strip())
    j.mounts.remove(point)
    if not poll(lambda: not v.alive() or not win.list_rows("file"), 15, 0.5):
        desk.shot("lists-after-unmount")
        fail("the card was unmounted but the lists still show its recordings")
    win.wait_shown("none", 10, "after the paused card was unmounted")
    time.sleep(0.5)
    if not v.alive():
        fail("the viewer ended when the paused card was unmounted (status %s)"
             % v.proc.returncode)
    if working_files(user):
        fail("after the card went the working folder holds %s" % ", ".join(working_files(user)))
    desk.shot("unmounted")
    return "paused, the card unmounted at once and the viewer went idle"


class SkipJourney(Exception):
    """The journey cannot run here (what it needs is refused)."""


JOURNEYS = {
    "unmount_paused": journey_unmount_paused,
    "handover": journey_handover,
    "next_fast": journey_next_fast,
    "close_during_open": journey_close_during_open,
    "sigterm": journey_sigterm,
}
