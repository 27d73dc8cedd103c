"""The day's route journey: two recordings of one date with their GPS tracks on the map, and
a real click on the second one's route while the first one opens, at a few moments of that
open: the clicked recording plays from the clicked moment, nothing of the open it cut short
shows or stays."""

import json
import os
import re
import time

from openjourneys import SkipJourney

from desk import (OPEN_BEGINS, OPEN_STEPS, PREV, Desk, User, Viewer, Window, _add_all, _clip,
                  _fresh, fail, free_port, page_eval, poll, walking_bar, working_files)

# Two recordings a minute apart on 2016-12-31, each with a fix a second on a track of its
# own: the first (red picture) runs east along one street, the second (blue picture) along a
# street about a kilometre to the north. A white bar walks across each picture over the
# recording's length, so its place tells the second shown.
ROUTE_FIRST = "20161231_120000_N.avi"
ROUTE_SECOND = "20161231_120100_N.avi"
ROUTE_SECONDS = 24
BAR = 32
GROUNDS = {ROUTE_FIRST: (200, 0, 0), ROUTE_SECOND: (0, 70, 210)}
TRACKS = {ROUTE_FIRST: 37.500, ROUTE_SECOND: 37.510}  # latitude; both run east from 127.0
CAMERA_OFFSET_HOURS = 9  # the users' desktops (and so the camera's clock) run on UTC+9
MAP_PAGE = "TOVRA_gps/"


def _minutes(degrees):
    whole = int(degrees)
    return "%d%07.4f" % (whole, (degrees - whole) * 60.0)


def _route_recording(media, name):
    from journeys import rmc

    on_bar = walking_bar(ROUTE_SECONDS)
    stem = name[:-4]
    front = _clip(media, stem + ".mp4", ROUTE_SECONDS, *(on_bar(g) for g in GROUNDS[name]))
    # The fixes carry UTC: the camera's 12:00 is 03:00 UTC.
    hour, minute = int(stem[9:11]) - CAMERA_OFFSET_HOURS, int(stem[11:13])
    nmea = os.path.join(media, stem + ".nmea")
    with open(nmea, "w") as f:
        for s in range(ROUTE_SECONDS):
            f.write(rmc("GPRMC,%02d%02d%02d.00,A,%s,N,%s,E,40.0,90.0,311216,,,A"
                        % (hour, minute, s, _minutes(TRACKS[name]),
                           _minutes(127.0 + 0.0005 * s).zfill(10))) + "\r\n")
    # The first recording has a second channel (the same picture), so that its open, which
    # builds a chain for each channel, takes a little longer.
    rear = ["--rear", front] if name == ROUTE_FIRST else []
    return ["--front", front] + rear + ["--gps", nmea, "--name", name]


def make_route_card(card, program, media):
    _fresh(card, media)
    _add_all(card, program, [_route_recording(media, n)
                             for n in (ROUTE_FIRST, ROUTE_SECOND)])


def shown_recording(strip):
    """Which of the two recordings the video area shows, from one row of pixels across it,
    and the second its bar stands at: (name, second), or (None, None)."""
    picture = [i for i, p in enumerate(strip) if max(p) > 60]
    if len(picture) < 20:
        return None, None
    left, right = picture[0], picture[-1] + 1
    bar = [i for i in range(left, right) if min(strip[i]) >= 190]
    ground = [strip[i] for i in range(left, right) if min(strip[i]) < 190]
    if not ground or not bar:
        return None, None
    mean = [sum(p[k] for p in ground) / len(ground) for k in range(3)]
    name, colour = min(GROUNDS.items(),
                       key=lambda kv: sum((a - b) ** 2 for a, b in zip(mean, kv[1])))
    if sum((a - b) ** 2 for a, b in zip(mean, colour)) > 70 ** 2:
        return None, None
    centre = (bar[0] + bar[-1] + 1) / 2.0
    fraction = (centre - left) / float(right - left)
    return name, max(0.0, (fraction - 0.5 / BAR) * ROUTE_SECONDS * BAR / (BAR - 1))


def describe_shown(shown):
    name, second = shown
    if name is None:
        return "no recording"
    return "%s at about %.1f s" % ("the first" if name == ROUTE_FIRST else "the clicked", second)


# What the map page says about the day's routes: for each route its name, whether it is the
# strong (open) one and the page points of its fixes, in CSS pixels of the web view.
ROUTES_ON_PAGE = """(function () {
  var d = window.TovraDayRoute;
  if (!d || !d.group) return null;
  var box = d.map.getContainer().getBoundingClientRect(), routes = {};
  d.group.eachLayer(function (line) {
    var tip = line.getTooltip() && line.getTooltip().getContent();
    var name = tip && tip.textContent !== undefined ? tip.textContent : String(tip);
    routes[name] = {
      strong: line.options.color === '#ffb000',
      points: line.getLatLngs().map(function (ll) {
        var p = d.map.latLngToContainerPoint(ll);
        return [box.left + p.x, box.top + p.y];
      })
    };
  });
  return JSON.stringify({ routes: routes, width: innerWidth, height: innerHeight,
                          drawn: document.body.getAttribute('data-day-routes') });
})()"""


# Counts, on the map page, the clicks that reach a route's line.
WATCH_CLICKS = """(function () {
  if (!window.journeyWatch) {
    window.journeyWatch = true;
    document.addEventListener('click', function (e) {
      if (e.target && e.target.tagName === 'path')
        sessionStorage.setItem('journey-route-clicks',
                               String(+(sessionStorage.getItem('journey-route-clicks') || 0) + 1));
    }, true);
  }
  return 'watching';
})()"""
CLICKS_TAKEN = "String(+(sessionStorage.getItem('journey-route-clicks') || 0))"

# The map page's state, for a failure's message.
PAGE_STATE = ("JSON.stringify({page: location.pathname.split('/').pop(), ready: document.readyState,"
              " drawn: document.body.getAttribute('data-day-routes'), since: performance.now()})")


def routes_on_page(port):
    answer = page_eval(port, MAP_PAGE, ROUTES_ON_PAGE)
    try:
        return json.loads(answer) if answer else None
    except ValueError:
        return None


def judge_route_click(lines):
    """Reads the viewer's lines of one round (an open begun by the user, then the route
    click): where the click landed ("during the reading", "during the loading" or "after"
    the first open), and the first line of the first open that came after the click's own
    open began, if any."""
    begins = [k for k, line in enumerate(lines) if re.search(OPEN_BEGINS, line)]
    if len(begins) == 1:
        return "with it (the page's two clicks reached the viewer as one)", None
    if not begins:
        return None, None
    first, click = begins[0], begins[-1]
    before = lines[first:click]
    if any("durationTime" in line for line in before):
        landed = "after"
    elif any("strPath" in line for line in before):
        landed = "during the loading"
    else:
        landed = "during the reading"
    # After the click's open began, its own steps come, once each: a step before its copy's
    # path, another path, or a second length is the first open going on.
    steps = [line for line in lines[click + 1:] if re.search(OPEN_STEPS, line)]
    own = next((k for k, line in enumerate(steps) if "strPath" in line), None)
    if own is None or ROUTE_SECOND not in steps[own]:
        return landed, steps[own] if own is not None else None
    if own > 0:
        return landed, steps[0]
    later = [line for line in steps[own + 1:] if "strPath" in line]
    lengths = [line for line in steps if "durationTime" in line]
    return landed, later[0] if later else (lengths[1] if len(lengths) > 1 else None)


class RouteDesk:
    """The viewer with the route card, its window, and what the map page shows."""

    def __init__(self, j):
        self.j = j
        self.desk = Desk(j, "main")
        self.user = User(j, "user", j.shared_tmp())
        self.port = free_port()
        card = j._made_card("card-routes", make_route_card)
        self.v = Viewer(j, self.desk, self.user, card,
                        extra_args=["--camera-utc-offset", str(CAMERA_OFFSET_HOURS * 60)],
                        extra_env={"QTWEBENGINE_REMOTE_DEBUGGING": "127.0.0.1:%d" % self.port,
                                   "TOVRA_ONLINE": "0"})
        self.v.wait_window()
        self.win = Window(j, self.desk, self.v)

    def shown(self):
        x, y, w, h = self.j.points.video
        ox, oy = self.v.origin
        row = oy + y + h // 2
        frame = self.desk.grab(ox + x, row, w, 1)
        return shown_recording([frame.px(ox + xx, row) for xx in range(x, x + w)])

    def wait_shown(self, name, near, timeout, what, before=-1.0, after=3.5):
        last = [(None, None)]

        def good():
            last[0] = self.shown()
            return last[0][0] == name and near + before <= last[0][1] <= near + after

        if not poll(good, timeout, 0.1):
            self.desk.shot("unexpected-picture")
            fail("%s: the user saw %s instead of %s at about %.0f s"
                 % (what, describe_shown(last[0]), "the clicked recording"
                    if name == ROUTE_SECOND else "the first recording", near))
        return last[0]

    def routes(self, timeout=20):
        """The routes once the page has drawn both; the screen point of every fix."""
        page = poll(lambda: (lambda r: r if r and len(r["routes"]) == 2 else None)(
            routes_on_page(self.port)), timeout, 0.3)
        if not page:
            self.desk.shot("no-routes")
            fail("the map did not draw the day's two routes within %d s (the page said %s)"
                 % (timeout, routes_on_page(self.port)))
        mx, my, mw, mh = self.j.points.map
        if (page["width"], page["height"]) != (mw, mh):
            fail("the map page is %d x %d, not the map panel's %d x %d"
                 % (page["width"], page["height"], mw, mh))
        ox, oy = self.v.origin
        return {name: {"strong": r["strong"],
                       "points": [(ox + mx + int(round(px)), oy + my + int(round(py)))
                                  for px, py in r["points"]]}
                for name, r in page["routes"].items()}

    def watch_clicks(self):
        """Has the map page count the clicks on its routes (in its session storage, which
        outlives the page's reloads); answers the count so far."""
        poll(lambda: page_eval(self.port, MAP_PAGE, WATCH_CLICKS), 10, 0.2)
        return self.clicks_taken()

    def clicks_taken(self):
        return int(page_eval(self.port, MAP_PAGE, CLICKS_TAKEN) or 0)

    def strong_route(self):
        page = routes_on_page(self.port)
        if not page:
            return None
        strong = [n for n, r in page["routes"].items() if r["strong"]]
        return strong[0] if len(strong) == 1 else None


def journey_route_click(j):
    """The first recording plays; a click on the second one's route opens it at the clicked
    second. Then the first recording is opened again (a double-click on its row, Previous, a
    click on its own route) and right after that the second one's route is clicked: whether
    the click lands while the first one reads, while it loads or after it, the second plays
    from the clicked second, nothing of the first shows afterwards, the strong route is the
    second's and the working folder holds nothing. Where each click landed is read from the
    viewer's lines; at least one must land while the open runs. A click that came while the
    map page loaded anew after an open (the window reloads it with each layout), or a press
    the window never got, is no fault of the open: that round is tried again (at most three
    times) and said in the summary."""
    r = RouteDesk(j)
    desk, v, win = r.desk, r.v, r.win
    win.click_row("date", 0)
    win.click_row("hour", 0)
    rows = win.wait_rows("file", 2)
    fx, _, fw, _ = j.points.lists["file"]
    first_row = v.at(fx + fw // 2, rows[0])
    win.click_row("file", 0, count=2)
    r.wait_shown(ROUTE_FIRST, 0, 40, "a double-click on the first recording", before=0.0,
                 after=ROUTE_SECONDS)
    routes = r.routes()
    if set(routes) != {ROUTE_FIRST, ROUTE_SECOND}:
        fail("the map's routes are named %s, not the two recordings of the date"
             % ", ".join(sorted(routes)))
    if not poll(lambda: r.strong_route() == ROUTE_FIRST, 5, 0.2):
        fail("while the first recording plays the strong route on the map is %s's"
             % r.strong_route())
    desk.shot("routes")
    points = routes[ROUTE_SECOND]["points"]
    if len(points) != ROUTE_SECONDS:
        fail("the clicked recording's route has %d points instead of %d"
             % (len(points), ROUTE_SECONDS))
    previous = v.at(*j.points.centre(PREV))
    # A click with nothing after it; on the window's buttons the button is held a moment (a
    # press and a release sent in the same instant are not always taken as a click there).
    tap = ["mousedown", "1", "mouseup", "1"]
    press = ["mousedown", "1", "sleep", "0.02", "mouseup", "1"]

    def at(point):
        return ["mousemove", str(point[0]), str(point[1])]

    # Each round: what begins the open of the first recording (nothing: it plays), and the
    # second of the second recording's route that is clicked right after it, in one run of
    # the input tool, so that the click lands while that open runs or just after it. The
    # pointer rests on what begins the open first, as a user's hand would: a press at the
    # very moment the pointer arrives from the map is not always taken.
    triggers = {
        None: ("the first recording playing", None, []),
        "row": ("a double-click on the first row", first_row, tap + ["sleep", "0.09"] + tap),
        "previous": ("Previous", previous, press),
        # (Two clicks on the page closer together than its title's way to the window reach
        # the window as the last one.)
        "route": ("a click on the first recording's route", routes[ROUTE_FIRST]["points"][15],
                  tap + ["sleep", "0.015"]),
    }
    rounds = [(None, 5), ("row", 8), ("previous", 6), ("route", 11), ("row", 12),
              ("previous", 9), ("route", 7)]
    landings, untaken = [], []

    def play_round(n, trigger, second):
        name, rest, begin = triggers[trigger]
        what = "round %d (%s, then the route at %d s)" % (n, name, second)
        for attempt in range(3):
            counted = r.watch_clicks()
            if rest:
                desk.x(["xdotool"] + at(rest))
            time.sleep(0.3)
            mark = v.mark()
            desk.x(["xdotool"] + begin + at(points[second]) + tap)
            sent = time.monotonic()  # the route click's release was the last input sent

            def settled():
                """The clicked recording open; or, when the round's input went amiss, a
                while without it after the open that began (or without any open)."""
                with v.lock:
                    lines, arrived = v.lines[mark:], v.arrived[mark:]
                opened = [k for k, line in enumerate(lines) if "strPath" in line]
                if (opened and ROUTE_SECOND in lines[opened[-1]]
                        and any("durationTime" in line for line in lines[opened[-1]:])):
                    return "done"
                began = [k for k, line in enumerate(lines) if re.search(OPEN_BEGINS, line)]
                last = arrived[began[-1]] if began else sent
                return "quiet" if time.monotonic() - last > 3.0 else None

            done = poll(settled, 20, 0.1) == "done"
            with v.lock:
                lines, arrived = v.lines[mark:], v.arrived[mark:]
            began = [line for line in lines if re.search(OPEN_BEGINS, line)]
            taken = r.clicks_taken() - counted
            if done and (trigger in (None, "route") or len(began) >= 2):
                break
            # Each open that ends lays the window out again, and that loads the map page
            # anew: a click that comes while the page loads is lost, as it would be for a
            # user, and so is input that never reached the window or the page. Such a round
            # is tried again; a click the page took while the open still ran must open the
            # recording.
            ended = [t for line, t in zip(lines, arrived) if "durationTime" in line]
            if trigger and not began:
                untaken.append("%d: the click that begins the open was not taken" % n)
            elif trigger and ended and ended[0] <= sent + 0.01:
                untaken.append("%d: the route click came as the map loaded again after the "
                               "open" % n)
            elif taken < (2 if trigger == "route" else 1):
                untaken.append("%d: the page got %d of the round's clicks on routes" % (n, taken))
            else:
                desk.shot("not-opened-%d" % n)
                said = " | ".join("%+.3f s %s" % (t - sent, line.strip())
                                  for line, t in zip(lines, arrived)) or "nothing"
                fail("%s: the page took the click on the route %s, but the clicked recording "
                     "did not open (the viewer said, timed from the click's release: %s)"
                     % (what, "while the open ran" if trigger else "", said))
            poll(lambda: r.shown()[0] is not None, 10, 0.2)
        else:
            fail("%s: three times the input did not reach the window (%s)"
                 % (what, "; ".join(untaken[-3:])))
        r.wait_shown(ROUTE_SECOND, second, 10, what)
        # For a while after it, only the clicked recording shows, and it plays on.
        seen = []
        end = time.monotonic() + 1.5
        while time.monotonic() < end:
            seen.append(r.shown())
            time.sleep(0.1)
        wrong = [s for s in seen if s[0] != ROUTE_SECOND]
        if wrong:
            desk.shot("interrupted-open-shows-%d" % n)
            fail("%s: after the clicked recording showed the user saw %s"
                 % (what, describe_shown(wrong[0])))
        if not seen[-1][1] > seen[0][1]:
            fail("%s: the clicked recording does not play (its picture stays at %.1f s)"
                 % (what, seen[0][1]))
        with v.lock:
            lines = v.lines[mark:]
        if trigger:
            landed, late = judge_route_click(lines)
            if landed is None:
                fail("%s: the viewer's lines show no open of the clicked recording after the "
                     "first one's: %s" % (what, " | ".join(lines)))
            if late:
                fail("%s (%s the open): after the route click the first recording's open "
                     "went on (%r)" % (what, landed, late))
            if trigger == "route" and landed.startswith("with it") and taken < 2:
                landed = "alone (the click on the first route did not reach the page)"
            landings.append(landed)
        desk.shot("round-%d-%s" % (n, landings[-1].replace(" ", "-") if trigger else "playing"))
        if not poll(lambda: r.strong_route() == ROUTE_SECOND, 5, 0.2):
            state = page_eval(r.port, MAP_PAGE, PAGE_STATE)
            desk.shot("strong-route-%d" % n)
            if not state or json.loads(state)["drawn"] is not None:
                fail("%s: the strong route on the map is %s's, not the clicked recording's "
                     "(the page: %s)" % (what, r.strong_route(), state))
            fail("%s: the map page loaded anew after the open and shows none of the day's "
                 "routes (the page: %s)" % (what, state))
        if not poll(lambda: not working_files(r.user), 5, 0.2):
            fail("%s: the working folder holds %s instead of nothing"
                 % (what, ", ".join(working_files(r.user))))
        if not v.alive():
            fail("%s: the viewer ended (status %s)" % (what, v.proc.returncode))
    for n, (trigger, second) in enumerate(rounds):
        play_round(n, trigger, second)
    # Under load the clicks may all come after the opens; more rounds then.
    extra = len(rounds)
    while not any(l.startswith("during") for l in landings) and extra < len(rounds) + 10:
        play_round(extra, "row", 6 + extra % 6)
        extra += 1
    if not any(l.startswith("during") for l in landings):
        # Every round still opened the clicked recording at its second; only the moment the
        # journey is for did not come about on this machine now.
        print("journey route_click: no route click landed during an open (%s); the clicks "
              "that came after were all right" % ", ".join(landings))
        raise SkipJourney()
    return ("a route click while playing and %d around an open (%s) each opened the clicked "
            "recording at its second%s" % (len(landings), ", ".join(landings), (
                "; input not received and tried again: " + "; ".join(untaken)) if untaken else ""))


JOURNEYS = {"route_click": journey_route_click}
