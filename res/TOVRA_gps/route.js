// The day's routes for the viewer: DrawDayRoute(routes, open), where routes is
// [{name: "...", points: [[lat, lng, seconds], ...]}, ...] and open is the name of the
// recording being played. Every route is drawn dimmed and the open one strong; a click on
// a route tells the viewer which recording and which second through the page title. The
// page's own map is used when it has one (window.TovraMap); otherwise an empty map is laid
// under the page's content, so the routes show without map tiles too.
(function () {
  var group = null;
  var ownMap = null;
  var clicks = 0;

  function pageMap() {
    if (window.TovraMap) return window.TovraMap;
    if (ownMap || typeof L === 'undefined') return ownMap;
    var div = document.createElement('div');
    div.style.cssText = 'position:absolute;inset:0;z-index:0;background:#161819;';
    document.body.insertBefore(div, document.body.firstChild);
    ownMap = L.map(div, { zoomControl: false, attributionControl: false }).setView([37.5665, 126.978], 13);
    // The page's own texts stay readable above the routes and let the clicks through.
    Array.prototype.forEach.call(document.body.children, function (el) {
      if (el !== div) { el.style.position = el.style.position || 'absolute'; el.style.zIndex = '1000'; el.style.pointerEvents = 'none'; }
    });
    return ownMap;
  }

  function usable(p) {
    return Array.isArray(p) && p.length >= 3 && isFinite(p[0]) && isFinite(p[1]) &&
      Math.abs(p[0]) <= 90 && Math.abs(p[1]) <= 180 && isFinite(p[2]);
  }

  window.DrawDayRoute = function (routes, open) {
    if (!Array.isArray(routes)) routes = [];
    var map = routes.length ? pageMap() : (window.TovraMap || ownMap);
    if (!map) return;
    if (group) { group.remove(); group = null; }
    document.body.setAttribute('data-day-routes', '0');
    if (!routes.length) return;
    if (!map.getPane('tovraDay')) {
      map.createPane('tovraDay');
      map.getPane('tovraDay').style.zIndex = 390; // under the live route and marker
    }
    group = L.featureGroup().addTo(map);
    var strong = null;
    routes.forEach(function (route, index) {
      var points = (route && Array.isArray(route.points) ? route.points : []).filter(usable);
      if (!points.length) return;
      var isOpen = route.name === open;
      var line = L.polyline(points.map(function (p) { return [p[0], p[1]]; }), {
        pane: 'tovraDay',
        color: isOpen ? '#ffb000' : '#9ec9f0',
        weight: isOpen ? 6 : 5,
        opacity: isOpen ? 1 : 0.45
      });
      var tip = document.createElement('span');
      tip.textContent = String(route.name); // a card's names are text, never markup
      line.bindTooltip(tip, { sticky: true });
      line.on('click', function (e) {
        var best = 0, bestDistance = Infinity;
        points.forEach(function (p, k) {
          var d = e.latlng.distanceTo(L.latLng(p[0], p[1]));
          if (d < bestDistance) { bestDistance = d; best = k; }
        });
        clicks += 1;
        document.title = 'tovra-route:' + index + ':' + points[best][2] + ':' + clicks;
        if (e.originalEvent) L.DomEvent.stopPropagation(e.originalEvent);
      });
      line.addTo(group);
      if (isOpen) strong = line;
    });
    if (strong) strong.bringToFront();
    window.TovraDayRoute = { map: map, group: group }; // for the viewer's own checks
    var count = group.getLayers().length;
    document.body.setAttribute('data-day-routes', String(count));
    if (count && (map === ownMap || !document.body.getAttribute('data-last')))
      map.fitBounds(group.getBounds(), { padding: [14, 14], maxZoom: 16 });
  };
})();
