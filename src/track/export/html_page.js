// The map page's behaviour: which dive is under the pointer (or stepped to
// with the arrow keys) with its numbers in a box and its segment and arrow
// highlighted; zoom about the pointer (wheel, pinch, + and -), pan by
// dragging, and the whole map again on a double-click, the button or 0.
// The page opens on the map's frame fitted to the window (or on the whole
// page, as the page asks) and fits it again when the window changes size.
// The drawing's lines, its lettering and the current arrows keep their
// size on the screen at any zoom: the arrows are redrawn by the page from
// each dive's arrow, the lettering scaled with what it labels.
(function () {
  'use strict';
  const map = document.getElementById('map');
  const svg = map.querySelector('svg');
  const box = document.getElementById('box');
  const halo = document.getElementById('halo');
  const haloLines = [halo.querySelector('path:not(.a)'), halo.querySelector('path.a')];
  const newest = document.getElementById('newest');
  const newestDive = newest ? newest.dataset.dive : null;
  const dives = Array.from(document.querySelectorAll('#dives > g'));
  dives.sort((a, b) => Number(a.dataset.dive) - Number(b.dataset.dive));

  const vb = svg.viewBox.baseVal;
  // The whole page, and the box the page opens on: the map's frame with
  // its labels, or the whole page.
  const whole = { x: vb.x, y: vb.y, w: vb.width, h: vb.height };
  const framed = (map.dataset.frame || '').split(' ').map(Number);
  const start = map.dataset.start !== 'page' && framed.length === 4 && framed.every(Number.isFinite)
    ? { x: framed[0], y: framed[1], w: framed[2], h: framed[3] } : whole;
  let view = { x: whole.x, y: whole.y, w: whole.w, h: whole.h };
  const MAX_ZOOM = 64;  // times closer than at rest
  let lastZoom = 1;     // the zoom of the view last shown

  // Every stroked element of the drawing with its width at rest: zoomed in,
  // the width is divided by the zoom, so lines stay as thin as drawn.
  const strokes = [];
  for (const el of svg.querySelectorAll('path, line, polyline, polygon, rect, circle, ellipse')) {
    if (el.closest('#dives, #halo, #newest, #arrows, #labels')) continue;
    const cs = getComputedStyle(el);
    if (cs.stroke === 'none') continue;
    strokes.push([el, parseFloat(cs.strokeWidth)]);
  }
  // The drawing's lettering (frame labels, dive numbers, the caption), a
  // path per text: scaled by 1 / zoom about its anchor (beside the frame,
  // or the base of the arrow a dive number labels, which is scaled about
  // it too), so it keeps its size on the screen and its place.
  const labels = Array.from(svg.querySelectorAll('#labels > path'), (p) => [p, Number(p.dataset.ax), Number(p.dataset.ay)]);
  const ring = newest ? newest.querySelector('circle') : null;
  const ringR = ring ? ring.r.baseVal.value : 0;

  // The current arrows: the drawing's (filled in red) give way to the
  // page's own, one per dive, of the same shape (a shaft and a head, as the
  // map draws them) but scaled about their base by 1 / zoom: on the screen
  // they stay as long as at rest, and the track shows between them zoomed in.
  const SVGNS = svg.namespaceURI;
  const HEAD = 0.06 * 72, HEAD_WIDTH = 0.05 * 72, SHAFT_HALF = 0.01 * 72;  // SVG units at rest
  let firstArrow = null;  // the drawing's first: the page's go in its place, under the track
  for (const el of svg.querySelectorAll('path')) {
    if (el.closest('#dives, #halo, #newest')) continue;
    const cs = getComputedStyle(el);
    if (cs.stroke === 'none' && cs.fill === 'rgb(255, 0, 0)') {
      el.style.display = 'none';
      firstArrow = firstArrow || el;
    }
  }
  // The outline of an arrow from (0, 0) to (dx, dy).
  function arrowShape(dx, dy) {
    const len = Math.hypot(dx, dy);
    if (!(len > 0)) return '';
    const theta = Math.atan2(dy, dx), phi = Math.atan(HEAD_WIDTH / HEAD), h = Math.min(HEAD, len);
    const r = [dx - h * Math.cos(theta + phi), dy - h * Math.sin(theta + phi)];
    const l = [dx - h * Math.cos(theta - phi), dy - h * Math.sin(theta - phi)];
    let pts = [r, [dx, dy], l];
    if (len > HEAD) {
      const hb = [(r[0] + l[0]) / 2, (r[1] + l[1]) / 2];
      const sx = SHAFT_HALF * dy / len, sy = -SHAFT_HALF * dx / len;
      pts = [[sx, sy], [hb[0] + sx, hb[1] + sy], r, [dx, dy], l, [hb[0] - sx, hb[1] - sy], [-sx, -sy]];
    }
    return `M${pts.map((p) => `${p[0].toFixed(3)} ${p[1].toFixed(3)}`).join('L')}Z`;
  }
  function ends(p) { return p.getAttribute('d').match(/-?[\d.]+/g).map(Number); }
  const arrowLayer = document.createElementNS(SVGNS, 'g');
  arrowLayer.id = 'arrows';
  const arrows = [];  // [the page's arrow, its base] per dive with an arrow
  for (const g of dives) {
    const a = g.querySelector('path.a');
    if (!a) continue;
    const [x1, y1, x2, y2] = ends(a);
    const p = document.createElementNS(SVGNS, 'path');
    p.setAttribute('d', arrowShape(x2 - x1, y2 - y1));
    p.dataset.dive = g.dataset.dive;
    if (g.dataset.current && g.dataset.current !== 'measured') p.classList.add(g.dataset.current);
    if (g.dataset.flags) p.classList.add('flagged');
    arrowLayer.append(p);
    arrows.push([p, x1, y1]);
  }
  // Where the drawing's arrows were, when that place is in the page's
  // units (no transform on the way); else over the drawing.
  let place0 = firstArrow;
  for (let e = firstArrow; e && e !== svg; e = e.parentNode) if (e !== firstArrow && e.hasAttribute('transform')) place0 = null;
  if (place0) place0.parentNode.insertBefore(arrowLayer, place0);
  else svg.insertBefore(arrowLayer, document.getElementById('dives'));

  // The window's shape: the view always has it, so that the page's scale
  // on the screen goes as 1 / view width.
  function aspect() {
    const r = map.getBoundingClientRect();
    return r.width > 0 && r.height > 0 ? r.width / r.height : whole.w / whole.h;
  }
  // The view that shows box b whole, centred.
  function fitted(b) {
    const a = aspect(), w = Math.max(b.w, b.h * a);
    return { x: b.x + (b.w - w) / 2, y: b.y + (b.h - w / a) / 2, w };
  }
  // At rest the view shows the start box; zoom is how much closer it is now.
  const restWidth = () => fitted(start).w;
  const zoom = () => restWidth() / view.w;

  function apply() {
    svg.setAttribute('viewBox', `${view.x} ${view.y} ${view.w} ${view.h}`);
    const z = zoom();
    lastZoom = z;
    for (const [el, w] of strokes) el.style.strokeWidth = String(w / z);
    if (ring) ring.setAttribute('r', String(ringR / z));
    for (const [p, x, y] of arrows) p.setAttribute('transform', `translate(${x} ${y}) scale(${1 / z})`);
    for (const [p, x, y] of labels) p.setAttribute('transform', `translate(${x} ${y}) scale(${1 / z}) translate(${-x} ${-y})`);
    if (current) { highlight(current); place(current); }
    scaleBar();
  }

  // Between lo and hi, in either order.
  function within(v, lo, hi) { return Math.min(Math.max(lo, hi), Math.max(Math.min(lo, hi), v)); }

  // The view of width w (SVG units) whose top left is (x, y): between the
  // whole page and MAX_ZOOM times closer than at rest, kept on the page and
  // the view at rest (a view narrower than them stays on them; a wider one
  // keeps them whole).
  function setView(x, y, w) {
    const a = aspect(), f = fitted(start);
    w = Math.min(Math.max(whole.w, whole.h * a, f.w), Math.max(f.w / MAX_ZOOM, w));
    const h = w / a;
    const left = Math.min(whole.x, f.x), right = Math.max(whole.x + whole.w, f.x + f.w);
    const top = Math.min(whole.y, f.y), bottom = Math.max(whole.y + whole.h, f.y + f.w / a);
    x = within(x, left, right - w);
    y = within(y, top, bottom - h);
    view = { x, y, w, h };
    atRest = false;
    apply();
  }

  function reset() {
    const f = fitted(start);
    view = { x: f.x, y: f.y, w: f.w, h: f.w / aspect() };
    atRest = true;
    apply();
  }

  // Screen (client) pixels to SVG units and back, through the view.
  function toUser(cx, cy) {
    const m = svg.getScreenCTM();
    return { x: (cx - m.e) / m.a, y: (cy - m.f) / m.d };
  }
  function toClient(x, y) {
    const m = svg.getScreenCTM();
    return { x: m.a * x + m.e, y: m.d * y + m.f };
  }

  // Sets the view of width w that puts map point u (SVG units) under
  // client point c. The page keeps its aspect in every view, so its
  // scale on the screen goes as 1 / w and its centring does not move.
  function placeAt(u, c, w) {
    w = Math.min(Math.max(whole.w, whole.h * aspect(), restWidth()), Math.max(restWidth() / MAX_ZOOM, w));
    const m = svg.getScreenCTM();
    const s = m.a * view.w / w;
    const base = { x: m.e + view.x * m.a, y: m.f + view.y * m.d };
    setView(u.x - (c.x - base.x) / s, u.y - (c.y - base.y) / s, w);
  }

  // Zooms by factor about client point c: the map point under it stays.
  function zoomAt(c, factor) { placeAt(toUser(c.x, c.y), c, view.w / factor); }

  function zoomAtCentre(factor) {
    const r = map.getBoundingClientRect();
    zoomAt({ x: r.left + r.width / 2, y: r.top + r.height / 2 }, factor);
  }

  // ---- The box: what a dive's data- attributes say, in words.

  function pad2(n) { return String(n).padStart(2, '0'); }

  // A time: ISO 8601 UTC to the second where the time is known (and a
  // date can hold it), else the day of the year the table holds.
  function when(time, day) {
    const date = time === undefined ? null : new Date(Math.round(Number(time)) * 1000);
    if (date && Number.isFinite(date.getTime())) return date.toISOString().replace(/\.\d+Z$/, 'Z');
    if (day !== undefined && Number.isFinite(Number(day))) return `day ${Number(day).toFixed(3)}`;
    return '\u2014';
  }

  // Degrees and minutes with the hemisphere's letter, as the map's frame
  // labels them (43°46.52′N), the minutes to a hundredth.
  function degMin(v, pos, neg) {
    const a = Math.abs(v);
    let d = Math.floor(a);
    let m = Math.round((a - d) * 6000) / 100;
    if (m >= 60) { d += 1; m -= 60; }
    const [whole, part] = m.toFixed(2).split('.');
    return `${d}\u00b0${pad2(whole)}.${part}\u2032${v < 0 ? neg : pos}`;
  }
  function where(lat, lon) {
    if (lat === undefined || lon === undefined) return '\u2014';
    return `${degMin(Number(lat), 'N', 'S')} ${degMin(Number(lon), 'E', 'W')}`;
  }

  function fixed(v, digits) { return Number(v).toFixed(digits); }

  function describe(d) {
    const rows = [];
    rows.push(['Start', `${when(d.t0, d.day0)}  ${where(d.lat0, d.lon0)}`]);
    rows.push(['End', `${when(d.t1, d.day1)}  ${where(d.lat1, d.lon1)}`]);
    let ground = '\u2014';
    if (d.km !== undefined) {
      ground = `${fixed(d.km, 2)} km`;
      if (d.sog !== undefined) ground += ` at ${fixed(d.sog, 1)} cm/s`;
    }
    rows.push(['Over ground', ground]);
    if (d.speed !== undefined) {
      let towards = '';
      if (d.towards !== undefined) towards = ` towards ${Math.round(Number(d.towards)) % 360}\u00b0`;
      rows.push(['Current', `${fixed(d.speed, 1)} cm/s${towards}${d.current ? ', ' + d.current : ''}`]);
      if (d.east !== undefined && d.north !== undefined)
        rows.push(['', `east ${fixed(d.east, 1)} cm/s, north ${fixed(d.north, 1)} cm/s`]);
    } else {
      rows.push(['Current', 'none']);
    }
    if (d.flags) rows.push(['Note', d.flags]);
    if (d.target) {
      let to = d.target;
      if (d.targetKm !== undefined) to += `, ${fixed(d.targetKm, 1)} km`;
      if (d.targetBearing !== undefined) to += ` at ${Math.round(Number(d.targetBearing)) % 360}\u00b0`;
      rows.push(['Target', to]);
      if (d.madeGood !== undefined) rows.push(['Made good', `${fixed(d.madeGood, 1)} cm/s`]);
      if (d.progress) rows.push(['Progress', d.pace ? `${d.progress} (${d.pace})` : d.progress]);
      if (d.routeLeft !== undefined) rows.push(['Route left', `${fixed(d.routeLeft, 1)} km`]);
      if (d.eta) rows.push(['Arriving', d.eta]);
    }
    return rows;
  }

  function fill(g) {
    const d = g.dataset;
    box.textContent = '';
    const h = document.createElement('h2');
    h.textContent = `Dive ${d.dive}${d.dive === newestDive ? ' (newest)' : ''}`;
    box.append(h);
    const table = document.createElement('table');
    for (const [name, value] of describe(d)) {
      const tr = table.insertRow();
      const th = document.createElement('th');
      th.textContent = name;
      tr.append(th);
      tr.insertCell().textContent = value;
    }
    box.append(table);
  }

  // ---- The dive shown: its box and its highlight.

  let current = null;   // the dive group shown, or null
  let anchor = null;    // the client point the box is placed by, or null for the dive's middle
  let keyed = false;    // shown by the keyboard: the pointer leaving does not hide it

  // The middle of a dive's segment (or arrow), SVG units: each is a path
  // "M x y L x y".
  function middle(g) {
    const [x1, y1, x2, y2] = g.querySelector('path').getAttribute('d').match(/-?[\d.]+/g).map(Number);
    return { x: (x1 + x2) / 2, y: (y1 + y2) / 2 };
  }

  // Puts the box beside the anchor (or the dive's middle), inside the map.
  function place(g) {
    const p = anchor || (() => { const m = middle(g); return toClient(m.x, m.y); })();
    const r = map.getBoundingClientRect();
    const bw = box.offsetWidth, bh = box.offsetHeight;
    let x = p.x - r.left + 16, y = p.y - r.top + 16;
    if (x + bw > r.width - 4) x = p.x - r.left - 16 - bw;
    if (y + bh > r.height - 4) y = p.y - r.top - 16 - bh;
    // Wholly inside the map (the box is never wider than the map: its
    // style caps it), whatever the room on either side of the point.
    box.style.left = `${Math.max(4, Math.min(x, r.width - bw - 4))}px`;
    box.style.top = `${Math.max(4, Math.min(y, r.height - bh - 4))}px`;
  }

  // A dive's arrow as the page draws it now: from its base, 1 / zoom of
  // its length at rest.
  function arrowNow(c) {
    const k = 1 / zoom();
    return [c[0], c[1], c[0] + (c[2] - c[0]) * k, c[1] + (c[3] - c[1]) * k];
  }

  function highlight(g) {
    const own = [g.querySelector('path:not(.a)'), g.querySelector('path.a')];
    own.forEach((src, i) => {
      if (src) {
        const c = i === 1 ? arrowNow(ends(src)) : ends(src);
        haloLines[i].setAttribute('d', `M${c[0]} ${c[1]}L${c[2]} ${c[3]}`);
      }
      haloLines[i].style.display = src ? '' : 'none';
    });
    halo.setAttribute('visibility', 'visible');
  }

  // Shows dive g's box and highlight, and marks its row in the table (and
  // scrolls the table to it, unless the row is where the pointer is).
  function show(g, at, fromTable) {
    anchor = at;
    if (g !== current) {
      if (current) current.classList.remove('on');
      current = g;
      g.classList.add('on');
      fill(g);
      highlight(g);
      markRow(g, fromTable);
    }
    box.hidden = false;
    place(g);
  }

  function hide() {
    if (current) current.classList.remove('on');
    current = null;
    anchor = null;
    keyed = false;
    box.hidden = true;
    halo.setAttribute('visibility', 'hidden');
    markRow(null, true);
  }

  // Steps to a dive: the view follows when the dive lies outside it.
  function step(g) {
    const m = middle(g);
    if (m.x < view.x || m.x > view.x + view.w || m.y < view.y || m.y > view.y + view.h)
      setView(m.x - view.w / 2, m.y - view.h / 2, view.w);
    keyed = true;
    show(g, null);
  }

  // ---- Finding the dive at a point of the screen. Tracks are dense
  // (a dive's segment may be a few pixels long, arrows cross the segments
  // of others), so the dive is the one whose segment or arrow passes
  // nearest, within reach: a thin line takes the pointer some pixels
  // beside it. A segment wins over an arrow about as near.

  const REACH = { mouse: 8, pen: 8, touch: 16 };
  const ARROW_HANDICAP = 3;  // pixels added to an arrow's distance
  const lines = dives.map((g) => Array.from(g.querySelectorAll('path'), (p) => ({
    arrow: p.classList.contains('a'),
    c: p.getAttribute('d').match(/-?[\d.]+/g).map(Number),
  })));

  // Distance from point u to the line c = [x1, y1, x2, y2], SVG units.
  function distance(u, c) {
    const [x1, y1, x2, y2] = c;
    const dx = x2 - x1, dy = y2 - y1;
    const len2 = dx * dx + dy * dy;
    const t = len2 > 0 ? Math.max(0, Math.min(1, ((u.x - x1) * dx + (u.y - y1) * dy) / len2)) : 0;
    return Math.hypot(u.x - x1 - t * dx, u.y - y1 - t * dy);
  }

  // The dive nearest client point (cx, cy) for a pointer of type kind, or
  // null. Of two as near, the later dive (drawn above) wins.
  function diveNear(cx, cy, kind) {
    const u = toUser(cx, cy);
    const s = svg.getScreenCTM().a;
    let best = null, bestD = REACH[kind] || REACH.mouse;
    dives.forEach((g, i) => {
      for (const l of lines[i]) {
        const d = l.arrow ? distance(u, arrowNow(l.c)) * s + ARROW_HANDICAP : distance(u, l.c) * s;
        if (d <= bestD) { bestD = d; best = g; }
      }
    });
    return best;
  }

  // ---- Pointer: hover, tap, drag, pinch; wheel; keys.

  const pointers = new Map();  // pointer id -> its client point, while pressed
  let drag = null;             // the press that may become a drag
  let pinch = null;            // the two pressed pointers' spread and middle

  function spread() {
    const [a, b] = Array.from(pointers.values());
    return { d: Math.hypot(a.x - b.x, a.y - b.y), x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
  }

  const key = document.getElementById('key');
  // A small map area opens with its key folded.
  if (key && (map.clientWidth < 600 || map.clientHeight < 500)) key.querySelector('details').open = false;

  map.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    if (key && key.contains(e.target)) return;  // the key takes its own clicks
    pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
    if (pointers.size === 1) {
      drag = { x: e.clientX, y: e.clientY, at: toUser(e.clientX, e.clientY), moved: false,
        dive: diveNear(e.clientX, e.clientY, e.pointerType) };
    } else if (pointers.size === 2) {
      drag = null;
      pinch = spread();
    }
    map.setPointerCapture(e.pointerId);
  });

  map.addEventListener('pointermove', (e) => {
    if (pointers.has(e.pointerId)) {
      pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
      if (pinch && pointers.size === 2) {
        // The map point under the fingers' middle follows it, scaled
        // as the fingers spread.
        const now = spread();
        const f = pinch.d > 0 && now.d > 0 ? now.d / pinch.d : 1;
        placeAt(toUser(pinch.x, pinch.y), now, view.w / f);
        pinch = now;
        return;
      }
      if (drag) {
        // The map point pressed stays under the pointer.
        if (!drag.moved && Math.hypot(e.clientX - drag.x, e.clientY - drag.y) < 4) return;
        drag.moved = true;
        map.classList.add('dragging');
        placeAt(drag.at, { x: e.clientX, y: e.clientY }, view.w);
      }
      return;
    }
    if (e.pointerType !== 'mouse') return;
    const g = diveNear(e.clientX, e.clientY, e.pointerType);
    map.classList.toggle('at-dive', g !== null);
    if (g) {
      keyed = false;
      show(g, { x: e.clientX, y: e.clientY });
    } else if (current && !keyed) {
      hide();
    }
  });

  function release(e) {
    if (!pointers.delete(e.pointerId)) return;
    if (map.hasPointerCapture(e.pointerId)) map.releasePointerCapture(e.pointerId);
    if (pointers.size < 2) pinch = null;
    if (drag && !drag.moved && e.type === 'pointerup') {
      // A tap or click: the dive under it, or nothing.
      if (drag.dive) {
        keyed = false;
        show(drag.dive, { x: e.clientX, y: e.clientY });
      } else {
        hide();
      }
    }
    if (pointers.size === 0) {
      drag = null;
      map.classList.remove('dragging');
    }
  }
  map.addEventListener('pointerup', release);
  map.addEventListener('pointercancel', release);
  map.addEventListener('pointerleave', (e) => {
    if (e.pointerType === 'mouse' && !pointers.size && current && !keyed) hide();
  });

  map.addEventListener('wheel', (e) => {
    e.preventDefault();
    const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? map.clientHeight : 1;
    zoomAt({ x: e.clientX, y: e.clientY }, Math.exp(-e.deltaY * unit * 0.002));
  }, { passive: false });

  map.addEventListener('dblclick', (e) => {
    e.preventDefault();
    reset();
  });
  document.getElementById('reset').addEventListener('click', reset);

  map.addEventListener('keydown', (e) => {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    const last = dives.length - 1;  // -1: no dive drawn, nothing to step to
    let i = current ? dives.indexOf(current) : -1;
    switch (e.key) {
      case 'ArrowRight': case 'ArrowDown': i = i < 0 ? 0 : Math.min(last, i + 1); break;
      case 'ArrowLeft': case 'ArrowUp': i = i < 0 ? last : Math.max(0, i - 1); break;
      case 'Home': i = 0; break;
      case 'End': i = last; break;
      case 'Escape': hide(); return;
      case '+': case '=': e.preventDefault(); zoomAtCentre(1.5); return;
      case '-': case '_': e.preventDefault(); zoomAtCentre(1 / 1.5); return;
      case '0': e.preventDefault(); reset(); return;
      default: return;
    }
    e.preventDefault();
    if (dives[i]) step(dives[i]);
  });
  // ---- The key's current arrow and scale bar, at the screen's scale.

  // SVG units of arrow per cm/s at rest, from a dive's arrow and speed.
  let unitsPerCms = NaN;
  // Kilometres per SVG unit across, from two dives' starts far apart: the
  // map is linear in longitude and latitude.
  let kmPerUnit = NaN;
  {
    for (const g of dives) {
      const a = g.querySelector('path.a'), s = Number(g.dataset.speed);
      if (!a || !(s > 0)) continue;
      const [x1, y1, x2, y2] = ends(a);
      unitsPerCms = Math.hypot(x2 - x1, y2 - y1) / s;
      break;
    }
    const starts = dives.filter((g) => g.dataset.lon0 !== undefined && g.dataset.lat0 !== undefined)
      .map((g) => ({ lon: Number(g.dataset.lon0), lat: Number(g.dataset.lat0), x: ends(g.querySelector('path'))[0] }));
    if (starts.length > 1) {
      const w = starts.reduce((a, b) => (b.x < a.x ? b : a)), e = starts.reduce((a, b) => (b.x > a.x ? b : a));
      if (e.x - w.x > 1) {
        const lat = (w.lat + e.lat) / 2 * Math.PI / 180;
        let dlon = e.lon - w.lon;
        if (dlon < -180) dlon += 360;
        if (dlon > 180) dlon -= 360;
        kmPerUnit = Math.abs(dlon) * 111.32 * Math.cos(lat) / (e.x - w.x);
      }
    }
  }
  // A round number (1, 2, 2.5 or 5 times a power of ten) near v, not above.
  function round125(v) {
    const p = 10 ** Math.floor(Math.log10(v));
    return [5, 2.5, 2, 1].map((m) => m * p).find((n) => n <= v) || p;
  }
  const keyArrow = document.getElementById('key-arrow');
  const keyHollow = document.getElementById('key-hollow');
  const keyScale = document.getElementById('key-scale');
  // A key's row: a small picture of an arrow `len` pixels long (px pixels
  // per SVG unit of its shape), filled or hollow, and its words.
  function arrowRow(li, len, px, hollow, words) {
    const pic = document.createElementNS(SVGNS, 'svg');
    pic.setAttribute('width', (len + 2).toFixed(1));
    pic.setAttribute('height', '12');
    pic.setAttribute('aria-hidden', 'true');
    const p = document.createElementNS(SVGNS, 'path');
    p.setAttribute('transform', `translate(1 6) scale(${px})`);
    p.setAttribute('d', arrowShape(len / px, 0));
    p.setAttribute('class', hollow ? 'hollow' : 'full');
    pic.append(p);
    const span = document.createElement('span');
    span.textContent = words;
    li.replaceChildren(pic, span);
  }
  let keyArrowText = '', keyScaleText = '';
  function scaleBar() {
    const m = svg.getScreenCTM();
    if (!m) return;
    const px = m.a / zoom();  // screen pixels per SVG unit of an arrow, at any zoom
    if (keyArrow && Number.isFinite(unitsPerCms) && unitsPerCms > 0) {
      const cms = round125(60 / (unitsPerCms * px));
      const len = cms * unitsPerCms * px;
      const text = `current, ${cms} cm/s (the same length at any zoom)`;
      if (text !== keyArrowText) {
        arrowRow(keyArrow, len, px, false, text);
        arrowRow(keyHollow, len, px, true, 'current filled, smoothed or flagged bad');
        keyArrowText = text;
      }
    }
    if (keyScale && Number.isFinite(kmPerUnit) && kmPerUnit > 0) {
      const kmPerPx = kmPerUnit / m.a;
      const km = round125(120 * kmPerPx);
      const width = `${(km / kmPerPx).toFixed(1)}px`;
      if (width + km !== keyScaleText) {
        const bar = document.createElement('i');
        bar.className = 'bar';
        bar.style.width = width;
        const span = document.createElement('span');
        span.textContent = `${km} km`;
        keyScale.replaceChildren(bar, span);
        keyScaleText = width + km;
      }
    }
  }

  // ---- The dives as the table holds them: the CSV text in the page,
  // exactly as -o table.csv writes it (no cell is quoted).
  const csv = document.getElementById('csv');
  const csvText = csv ? csv.textContent : '';
  const csvLines = csvText.split('\n').filter((l) => l.length > 0);
  const columns = csvLines.length ? csvLines[0].split(',') : [];
  const records = csvLines.slice(1).map((l) => {
    const cells = l.split(',');
    const o = {};
    columns.forEach((c, i) => { o[c] = cells[i] === undefined ? '' : cells[i]; });
    return { cells, o, dive: Number(o.dive) };
  }).sort((a, b) => a.dive - b.dive);
  const value = (r, c) => (r.o[c] === '' || r.o[c] === undefined ? NaN : Number(r.o[c]));
  const utc = (r, c) => (r.o[c] ? Date.parse(r.o[c]) / 1000 : NaN);

  // A dive's duration in seconds: from its times, else from its days.
  function duration(r) {
    const t = utc(r, 'end_time') - utc(r, 'start_time');
    return Number.isFinite(t) ? t : (value(r, 'end_day') - value(r, 'start_day')) * 86400;
  }

  // The mission's figures from the table's rows: dives, days from the
  // first start to the last end, distance over ground, the mean speed
  // over ground (distance over the time the dives took), and the mean of
  // the measured currents (the mean of their east and north parts).
  function figures() {
    if (!records.length) return '';
    const parts = [`${records.length} dive${records.length === 1 ? '' : 's'}`];
    const starts = records.map((r) => utc(r, 'start_time')).filter(Number.isFinite);
    const endsAt = records.map((r) => utc(r, 'end_time')).filter(Number.isFinite);
    let days = NaN;
    if (starts.length && endsAt.length) days = (Math.max(...endsAt) - Math.min(...starts)) / 86400;
    else days = value(records[records.length - 1], 'end_day') - value(records[0], 'start_day');
    if (Number.isFinite(days) && days >= 0) parts.push(`${days.toFixed(1)} days`);
    let km = 0, seconds = 0, timedKm = 0, east = 0, north = 0, measured = 0;
    for (const r of records) {
      const d = value(r, 'distance_km'), s = duration(r);
      if (Number.isFinite(d)) {
        km += d;
        if (Number.isFinite(s) && s > 0) { timedKm += d; seconds += s; }
      }
      const e = value(r, 'current_east_cm_s'), n = value(r, 'current_north_cm_s');
      if (r.o.current === 'measured' && Number.isFinite(e) && Number.isFinite(n)) { east += e; north += n; measured += 1; }
    }
    parts.push(`${km.toFixed(1)} km over ground`);
    if (seconds > 0) parts.push(`mean ${(timedKm * 1e5 / seconds).toFixed(1)} cm/s over ground`);
    if (measured > 0) {
      east /= measured; north /= measured;
      const towards = Math.round((Math.atan2(east, north) * 180 / Math.PI + 360) % 360) % 360;
      parts.push(`mean current ${Math.hypot(east, north).toFixed(1)} cm/s towards ${towards}\u00b0`);
    }
    return parts.join(' \u00b7 ');
  }
  const figuresLine = document.getElementById('figures');
  if (figuresLine) figuresLine.textContent = figures();

  // How long ago the newest dive ended, as the page is viewed: minutes,
  // hours, then days. Nothing where only the day of the year is known.
  const age = document.getElementById('age');
  const newestG = dives.find((g) => g.dataset.dive === newestDive);
  function ago() {
    const t1 = newestG ? Number(newestG.dataset.t1) : NaN;
    if (!age || !Number.isFinite(t1)) return;
    const s = Date.now() / 1000 - t1;
    let text;
    if (s < 0) text = 'after this computer\'s clock';
    else if (s < 3600) text = `${Math.floor(s / 60)} min ago`;
    else if (s < 48 * 3600) text = `${Math.floor(s / 3600)} h ago`;
    else text = `${Math.floor(s / 86400)} days ago`;
    age.textContent = `, ${text}`;
  }
  ago();
  setInterval(ago, 60000);

  // ---- The table of dives: made when first shown; a row under the
  // pointer shows its dive on the map, a click centres the map on it; the
  // dive shown on the map marks its row.
  const tableSection = document.getElementById('table');
  const tableButton = document.getElementById('show-table');
  const rowOf = new Map();  // dive number -> its row
  const groupOf = new Map(dives.map((g) => [g.dataset.dive, g]));
  const noteOf = new Map(Array.from(document.querySelectorAll('#flags > li'), (li) => [li.dataset.dive, li.textContent]));
  function makeTable() {
    const table = document.createElement('table');
    const head = table.createTHead().insertRow();
    for (const c of [...columns, 'note']) {
      const th = document.createElement('th');
      th.textContent = c;
      head.append(th);
    }
    const body = table.createTBody();
    for (const r of records) {
      const tr = body.insertRow();
      tr.dataset.dive = String(r.dive);
      if (!groupOf.has(tr.dataset.dive)) tr.classList.add('undrawn');
      for (const cell of r.cells) tr.insertCell().textContent = cell;
      const note = noteOf.get(tr.dataset.dive) || '';
      tr.insertCell().textContent = note;
      if (note) tr.classList.add('flagged');
      rowOf.set(tr.dataset.dive, tr);
    }
    body.addEventListener('pointerover', (e) => {
      const tr = e.target.closest('tr');
      const g = tr && groupOf.get(tr.dataset.dive);
      if (g) { keyed = false; show(g, null, true); }
    });
    body.addEventListener('pointerleave', () => { if (current && !keyed) hide(); });
    body.addEventListener('click', (e) => {
      const tr = e.target.closest('tr');
      const g = tr && groupOf.get(tr.dataset.dive);
      if (!g) return;
      // Centred, and at least 4 times closer than at rest: a view at rest
      // shows all the map, and has nowhere to move.
      const m = middle(g), w = Math.min(view.w, restWidth() / 4);
      setView(m.x - w / 2, m.y - w / aspect() / 2, w);
      keyed = true;
      show(g, null, true);
    });
    tableSection.append(table);
  }
  if (tableButton && tableSection) {
    tableButton.addEventListener('click', () => {
      if (!tableSection.firstChild) makeTable();
      tableSection.hidden = !tableSection.hidden;
      tableButton.setAttribute('aria-expanded', String(!tableSection.hidden));
      if (current) markRow(current, true);
    });
  }
  function markRow(g, quiet) {
    for (const tr of tableSection ? tableSection.querySelectorAll('tr.on') : []) tr.classList.remove('on');
    const tr = g && rowOf.get(g.dataset.dive);
    if (!tr) return;
    tr.classList.add('on');
    if (!quiet && !tableSection.hidden) tr.scrollIntoView({ block: 'nearest' });
  }

  // The CSV saved from the page itself: its bytes as the page holds them.
  const saveButton = document.getElementById('save-csv');
  if (saveButton) {
    saveButton.addEventListener('click', () => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([csvText], { type: 'text/csv' }));
      a.download = (csv && csv.dataset.file) || 'dives.csv';
      document.body.append(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    });
  }

  // The map's area changing size (the window, a phone turned, the table
  // opened): at rest the map fits again; zoomed in, the same middle and zoom.
  let atRest = true;
  new ResizeObserver(() => {
    if (atRest) { reset(); return; }
    const z = lastZoom, cx = view.x + view.w / 2, cy = view.y + view.h / 2;
    const w = restWidth() / z;
    setView(cx - w / 2, cy - w / aspect() / 2, w);
  }).observe(map);
  reset();
})();
