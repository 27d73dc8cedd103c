#!/usr/bin/python3
"""User journeys: the real viewer, started as its own process on its own X server under a
light window manager, used with real mouse clicks and key presses, and judged by what a
user sees on the screen, by the viewer's standard-output lines (read through a plain pipe)
and by the files it leaves behind.

    journeys.py NAME --program-dir BUILD/bin --points BUILD/tests/journey_windowpoints
                     --work DIR

--points names the helper that prints where the window's controls sit. NAME is one of: playback, keys, close, two_users, card_removal, german, english, clip, and those of openjourneys.py: handover, next_fast, close_during_open, sigterm,
unmount_paused, route_click (routejourney.py), clock_utc, clock_seoul and
clock_los_angeles (clockjourney.py), and wrong_folder, paused_mirror, zoom_window and
card_words (windowjourneys.py), and blur (blurjourney.py). Screenshots of every
judged step and the viewer's output go to DIR/NAME/. The exit status is 0 when the
journey passes, 1 when the user would have met a fault (the message says what they would
have seen), 77 when the machine lacks a tool the journeys need.
"""

import argparse
import glob
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import time

from clipjourney import journey_clip
from openjourneys import SkipJourney
from desk import (EXIT, ELAPSED, FIRST, FIRST_SECONDS, GPS_LARGE, GPS_LATITUDE, GPS_LONGITUDE,
                  GPS_NORMAL, GPS_RANGE,
                  KIND_PHOTO, SCREEN_H, SCREEN_W, SECOND, SKIP, SLIDER, TOTAL,
                  VIEW_SWITCH, BAR, Desk, Frame, Journey, JourneyFailed, User, Viewer, Window,
                  describe, fail, free_port, is_one, page_eval, poll, run, text_columns,
                  write_png)
from desk import categories_on


def judge_total_label(frame_before, frame_after, window):
    """The total label reads 01:00: against its start text 00:00 in the same place, only
    the minutes' units glyph changed, and to the figure one. Answers what is wrong, or
    None."""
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


# ---------------------------------------------------------------------------------------
# The journeys


def start_viewer(j, desk, user, card, tag="viewer"):
    v = Viewer(j, desk, user, card, tag)
    v.wait_window()
    return v, Window(j, desk, v)


def journey_playback(j):
    """Pick a date and an hour, play the 60 s two-channel recording: the total label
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
    line = poll(lambda: v.find_line(r"durationTime \[(-?\d+)\]"), 2.5)
    total = lambda frame: judge_total_label(start, frame, win)
    ok = poll(lambda: not total(desk.grab(*win.rect(TOTAL))), 4)
    frame = desk.shot("total-label")
    if not ok and total(frame):
        fail("playing the 60 s two-channel recording, the total label does not read 01:00: "
             "%s%s" % (total(frame), " (the viewer took it as %s ms)" % line.group(1)
                       if line else ""))
    if not line:
        fail("the first recording shows on screen, but its diagnostic line 'durationTime' "
             "has not reached the viewer's standard output (a plain pipe)")
    duration = int(line.group(1))
    if abs(duration - FIRST_SECONDS * 1000) > 1000:
        fail("the viewer took the 60 s recording as %d ms" % duration)
    if poll(lambda: win.cursor_second() is not None, 4) is False:
        fail("no G-sensor cursor over the graph while the recording plays")

    sx, sy, sw, sh = j.points.controls[SLIDER]
    travel = sw - j.points.thumb
    # The thumb stands where the picture is; the user takes it there and drags it.
    now = win.shown()[1] or 0
    thumb, ninety = (sx + j.points.thumb // 2 + int(travel * f)
                     for f in (now / FIRST_SECONDS, 0.9))
    desk.drag(*v.at(thumb, sy + sh // 2), v.at(ninety, 0)[0])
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
    fx, _, fw, _ = j.points.lists["file"]

    def second_selected(frame):
        rows = win.list_rows("file", frame)
        return len(rows) >= 2 and win.selected(frame, fx + fw // 2, rows[1])

    # The list repaints in the same moment as the picture or the next one after it.
    if not second_selected(frame) and not poll(lambda: second_selected(desk.grab()), 1):
        desk.shot("next-row-not-selected")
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
            kind = "the viewer's message box" if (w, h) == (400, 200) else "a window"
            names.append("%s %s%d x %d" % (kind, repr(title) + " " if title else "", w, h))
        fail("%s: %s opened" % (what, ", ".join(names)))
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
    """Click each kind of control, then press Space, Tab, Enter, Esc and the arrows:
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
    for folder, _, files in os.walk(user.working):
        left += ["working copy " + os.path.relpath(os.path.join(folder, n), user.working)
                 for n in files]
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
    """Close from the desktop: the question shows; No keeps the viewer; Yes ends it,
    leaving no working copy, no lock and no marker, and a second start works at once."""
    desk = Desk(j, "main")
    user = User(j, "user", j.shared_tmp())
    shm_before = set(os.listdir("/dev/shm")) if os.path.isdir("/dev/shm") else set()
    v, win = start_viewer(j, desk, user, j.card())
    mark = v.mark()
    win.play_first()
    # Close once the next row is prepared too: both recordings are read from the card, so
    # the working folder holds no copy of either.
    if not poll(lambda: v.find_line(r"m_strNextFile", mark), 20):
        win.wait_shown("front", 20, "playing on", near=9, tolerance=2)
    copies = [f for _, _, files in os.walk(user.working) for f in files]
    if copies:
        fail("copies appeared in the working folder %s while playing from the card: %s"
             % (user.working, ", ".join(copies)))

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
    if v.proc.returncode != 0:
        fail("Yes in the exit question ended the viewer with status %d" % v.proc.returncode)
    pid = v.proc.pid
    time.sleep(0.5)
    left = leftovers(user, pid, shm_before)
    if left:
        fail("the viewer ended but left behind: " + "; ".join(left))
    again = Viewer(j, desk, user, j.card(), "second-start")
    again.wait_window(20)
    desk.shot("second-start")
    return "the question showed, No kept the viewer, Yes ended it cleanly and a new start works"


def journey_english(j):
    """An English session: the window speaks English; the exit question's window is named
    by its title, in English, for the task bar and the window list; OK ends the viewer."""
    desk = Desk(j, "main")
    user = User(j, "user", j.shared_tmp(), lang="en_US.UTF-8")
    v, win = start_viewer(j, desk, user, j.card())
    win.play_first()
    desk.shot("english-window")
    names = [t for w, t in desk.windows(v.proc.pid) if w == v.wid]
    if names != ["TOVRA"]:
        fail("the main window is named %r in the window list instead of TOVRA" % names)
    win.click_control(EXIT)

    def question():
        for wid, title in desk.windows(v.proc.pid):
            if wid != v.wid and desk.geometry(wid)[2:] == (400, 200):
                return wid, title
        return None

    box = poll(question, 10, 0.3)
    if not box:
        desk.shot("no-exit-question")
        fail("the exit button showed no question")
    wid, title = box
    desk.shot("english-exit-question")
    name = desk.x(["xdotool", "getwindowname", str(wid)]).stdout.decode("utf-8", "replace")
    if title != "Exit" or name.strip() != "Exit":
        fail("the exit question's window is named %r (window list) and %r (its name) "
             "instead of Exit" % (title, name.strip()))
    bx, by, _, _ = desk.geometry(wid)
    desk.click(bx + 40 + 75, by + 156 + 16)
    try:
        v.proc.wait(15)
    except subprocess.TimeoutExpired:
        fail("OK in the exit question did not end the viewer")
    return "the window spoke English and its exit question was named Exit"


def journey_two_users(j):
    """Two users (two runtime folders, one shared temporary folder) each get their own
    window; a second start by the same user raises the first instead."""
    tmp = j.shared_tmp()
    desks = [Desk(j, "ann"), Desk(j, "bo")]
    users = [User(j, "ann", tmp), User(j, "bo", tmp)]
    card = j.card()
    first = Viewer(j, desks[0], users[0], card, "ann", extra_env=categories_on("tovra.window"))
    first.wait_window()
    second = Viewer(j, desks[1], users[1], card, "bo", extra_env=categories_on("tovra.window"))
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
    """The card can be unmounted or removed while the lists show and while a recording
    plays: the viewer holds no file on the card and goes on running; an unmounted card is
    noticed (the lists empty, playback stops). Without the right to mount, the card folder
    is deleted instead."""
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
        # An unmounted card is a card taken out: its lists go. A folder deleted in place
        # (where nothing can be mounted) only must not upset the viewer.
        if mounted and not poll(lambda: not v.alive() or not win.list_rows("file"), 15, 0.5):
            desk.shot("lists-after-removal")
            fail("%s the card was taken out but the lists still show its recordings" % when)
        time.sleep(0.5)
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
    if mounted:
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


# ---------------------------------------------------------------------------------------
# A German session: a recording with a fix in the south and the west


# 37 degrees 47.0873 minutes south, 175 degrees 18.8938 minutes west: in decimal degrees
# -37.784788, -175.314897 (exact to the fifth decimal).
SW_NAME = "20160515_031500_N.avi"  # the camera's clock, UTC+1
SW_LATITUDE, SW_LONGITUDE = -37.7847883, -175.3148967
SW_SECONDS = 8


def rmc(body):
    checksum = 0
    for c in body.encode():
        checksum ^= c
    return "$%s*%02X" % (body, checksum)


def make_southwest_card(j):
    """A card with one 8 s recording whose every fix is the south-west one, on UTC one
    hour behind the camera's clock; and a map file of one grey tile."""
    media = os.path.join(j.root, "media")
    os.makedirs(media)
    front = os.path.join(media, "front.mp4")
    bar = "between(X,(W-W/%d)*T/%d,(W-W/%d)*T/%d+W/%d)" % (BAR, FIRST_SECONDS, BAR,
                                                          FIRST_SECONDS, BAR)
    source = ("nullsrc=s=256x24:r=10:d=%d,geq=r='if(%s,255,200)':g='if(%s,255,0)':"
              "b='if(%s,255,0)',scale=320:240:flags=neighbor,format=yuv420p"
              % (SW_SECONDS, bar, bar, bar))
    res = run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-c:v", "libx264",
               "-preset", "ultrafast", "-g", "10", front])
    if res.returncode != 0:
        fail("ffmpeg could not make the recording: %s" % res.stderr.decode())
    nmea = os.path.join(media, "southwest.nmea")
    with open(nmea, "w") as f:
        for s in range(SW_SECONDS):
            f.write(rmc("GPRMC,0215%02d.00,A,3747.0873,S,17518.8938,W,12.3,45.0,150516,,,A" % s)
                    + "\r\n")
    # G-sensor samples too: the large GPS panel, which shows the labels, needs both.
    gsensor = os.path.join(media, "southwest.csv")
    with open(gsensor, "w") as f:
        for i in range(SW_SECONDS * 10):
            f.write("0.1,%.2f,-0.3\n" % (0.05 * (i % 7)))
    card = os.path.join(j.root, "card")
    res = run([os.path.join(j.program, "kuvcard"), "add", card, "--front", front, "--gps", nmea,
               "--gsensor", gsensor, "--gsensor-rate", "10", "--name", SW_NAME])
    if res.returncode != 0:
        fail("the card tool refused the recording: %s" % res.stderr.decode())
    tile = os.path.join(media, "tile.png")
    write_png(tile, Frame(bytes([150, 150, 150]) * 256 * 256, 256, 256))
    tiles = os.path.join(media, "world.mbtiles")
    db = sqlite3.connect(tiles)
    db.execute("CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
               "tile_data BLOB)")
    db.execute("INSERT INTO tiles VALUES (0, 0, 0, ?)", (open(tile, "rb").read(),))
    db.commit()
    db.close()
    return card, tiles


def gps_labels(j, desk, user, card, tiles, tag, extra_args=(), extra_env=None):
    """Starts a viewer on the card, plays the recording, pauses it and opens the large GPS
    panel: the viewer, its window and the pictures of the range, latitude and longitude
    labels."""
    v = Viewer(j, desk, user, card, tag, extra_args=["--tiles", tiles] + list(extra_args),
               extra_env=extra_env)
    v.wait_window()
    win = Window(j, desk, v)
    win.wait_rows("date", 1)
    win.play_first()
    time.sleep(1.5)
    desk.key("space")  # paused: the labels stand still while they are looked at
    win.click_control(GPS_LARGE)  # the large panel shows the GPS labels
    time.sleep(0.8)
    frame = desk.shot("labels-" + tag)
    return v, win, {c: win.crop(frame, c) for c in (GPS_RANGE, GPS_LATITUDE, GPS_LONGITUDE)}


def journey_german(j):
    """A German desktop session (decimal comma, Europe/Berlin) with the camera set to
    UTC+1 in mirror.ini, against a C session with the same camera clock given on the
    command line: a recording whose fix lies in the south and the west plays; the GPS
    labels read the same in both sessions (-3747.08730, -17518.89380 and the camera's
    03:15); the map's marker stands at -37.784788, -175.314897; the day's GPX holds the fix
    to the fifth decimal; F1 shows the key table."""
    card, tiles = make_southwest_card(j)
    desk = Desk(j, "main")
    reference = User(j, "reference", j.shared_tmp())
    v, _, expected = gps_labels(j, desk, reference, card, tiles, "c-session",
                                ["--camera-utc-offset", "60"])
    v.stop()

    user = User(j, "user", j.shared_tmp(), lang="de_DE.UTF-8", tz="Europe/Berlin")
    settings = os.path.join(user.home, ".config", "tovra-viewer")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "mirror.ini"), "w") as f:
        f.write("[Camera]\nUtcOffsetMinutes=60\n")
    port = free_port()
    v, win, shown = gps_labels(j, desk, user, card, tiles, "german",
                               extra_env={"QTWEBENGINE_REMOTE_DEBUGGING": "127.0.0.1:%d" % port,
                                          **categories_on("tovra.review")})
    names = {GPS_RANGE: "the start and end label", GPS_LATITUDE: "the latitude label",
             GPS_LONGITUDE: "the longitude label"}
    for control, what in names.items():
        if shown[control] != expected[control]:
            fail("in a German session %s of the fix 37 47.0873 S 175 18.8938 W does not read "
                 "as in a C session (compare the two 'labels' screenshots)" % what)
    # The marker on the map, asked from the page itself.
    where = poll(lambda: page_eval(port, "map.htm", "marker.getLatLng().lat.toFixed(6) + ',' + "
                                   "marker.getLatLng().lng.toFixed(6)"), 10, 0.5)
    if not where:
        fail("the map page could not be asked where its marker stands")
    lat, lng = (float(x) for x in where.split(","))
    if round(lat, 5) != round(SW_LATITUDE, 5) or round(lng, 5) != round(SW_LONGITUDE, 5):
        fail("in a German session the map's marker stands at %s instead of %.6f,%.6f"
             % (where, SW_LATITUDE, SW_LONGITUDE))

    # The day's route as GPX: the date row's menu (the lists show with the normal panel),
    # the file chooser's suggestion taken.
    win.click_control(GPS_NORMAL)
    x, _, w, _ = j.points.lists["date"]
    rows = win.wait_rows("date", 1)
    mark = v.mark()
    v.desk.x(["xdotool", "mousemove", "--sync", str(v.at(x + w // 2, rows[0])[0]),
              str(v.at(x + w // 2, rows[0])[1]), "click", "3"])
    time.sleep(0.8)
    desk.key("Down")
    desk.key("Return")
    chooser = poll(lambda: [wid for wid, t in desk.windows(v.proc.pid) if wid != v.wid], 10, 0.3)
    if not chooser:
        desk.shot("no-chooser")
        fail("the date row's menu entry for the day's GPX showed no file chooser")
    time.sleep(0.8)
    desk.key("Return")
    saved = v.wait_line(r"track saved (.*\.gpx) $", 10, since=mark, what="saving the day's GPX")
    # The window says where the file went; Enter closes its message.
    told = poll(lambda: [wid for wid, t in desk.windows(v.proc.pid)
                         if wid != v.wid and desk.geometry(wid)[2:] == (400, 200)], 10, 0.3)
    desk.shot("route-saved")
    if not told:
        fail("saving the day's GPX did not say where the file went")
    desk.key("Return")
    text = open(saved.group(1), encoding="utf-8").read()
    points = re.findall(r'<trkpt lat="([^"]+)" lon="([^"]+)"', text)
    if len(points) != SW_SECONDS:
        fail("the day's GPX holds %d points instead of %d" % (len(points), SW_SECONDS))
    for lat, lon in points:
        if (round(float(lat), 5) != round(SW_LATITUDE, 5)
                or round(float(lon), 5) != round(SW_LONGITUDE, 5)):
            fail("in a German session the day's GPX puts the fix at %s, %s instead of "
                 "%.5f, %.5f" % (lat, lon, SW_LATITUDE, SW_LONGITUDE))
    if "<time>2016-05-15T02:15:00Z</time>" not in text:
        fail("the day's GPX does not time the first fix at its UTC moment 02:15:00")

    # F1 shows the key table, a window that names itself; a German session has no
    # translation of its own, so the window speaks English.
    poll(lambda: len(desk.windows(v.proc.pid)) == 1, 5, 0.3)
    desk.key("F1")
    table = poll(lambda: [wid for wid, t in desk.windows(v.proc.pid) if t == "Keys"], 5, 0.3)
    desk.shot("key-table")
    if not table:
        fail("F1 showed no window named 'Keys' (the viewer's windows: %s)"
             % [t for _, t in desk.windows(v.proc.pid)])
    desk.key("Escape")
    if not poll(lambda: not [w for w, t in desk.windows(v.proc.pid) if t == "Keys"], 5, 0.3):
        fail("Esc did not close the key table")
    return ("labels, map marker (%s), day GPX and the key table right in a German session"
            % where)


JOURNEYS = {
    "playback": journey_playback,
    "keys": journey_keys,
    "close": journey_close,
    "two_users": journey_two_users,
    "card_removal": journey_card_removal,
    "german": journey_german,
    "english": journey_english,
    "clip": journey_clip,
}


def all_journeys():
    import blurjourney
    import clockjourney
    import openjourneys
    import routejourney
    import windowjourneys

    return dict(JOURNEYS, **blurjourney.JOURNEYS, **openjourneys.JOURNEYS,
                **routejourney.JOURNEYS,
                **clockjourney.JOURNEYS, **windowjourneys.JOURNEYS)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    journeys = all_journeys()
    parser.add_argument("name", choices=sorted(journeys))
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
        summary = journeys[args.name](j)
        print("journey %s passed: %s" % (args.name, summary))
        return 0
    except SkipJourney:
        return SKIP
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
