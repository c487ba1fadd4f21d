// The map page's behaviour: which dive is under the pointer (or tapped, or
// stepped to with the arrow keys) with its numbers in a box beside it and
// its segment and arrow highlighted; zoom (wheel, pinch, + and -: about the
// dive shown, if any), pan by dragging, and the whole map again on a
// double-click, the button or 0.
// The page opens on the map's frame fitted to the window (or on the whole
// page, as the page asks) and fits it again when the window changes size.
// The drawing's lines, its lettering and the current arrows keep their
// size on the screen at any zoom: the arrows are redrawn by the page from
// each dive's arrow, the lettering scaled with what it labels.
// On a phone (a narrow window) the header folds all but the title and the
// newest dive behind its "More" button, and a dive's numbers open as a
// sheet along the map's bottom edge; on a phone on its side (a low
// window) the header stands at the left and the sheet along the right.
// A page made to reload itself (data-refresh on the body) keeps its view
// across the reload.
(function () {
  'use strict';
  const body = document.body;
  const header = document.querySelector('header');
  const panel = document.getElementById('panel');
  const more = document.getElementById('more');
  const map = document.getElementById('map');
  const svg = map.querySelector('svg');
  const box = document.getElementById('box');
  const key = document.getElementById('key');
  const halo = document.getElementById('halo');
  const haloLines = [halo.querySelector('path:not(.a)'), halo.querySelector('path.a')];
  const newest = document.getElementById('newest');
  const newestDive = newest ? newest.dataset.dive : null;
  const dives = Array.from(document.querySelectorAll('#dives > g'));
  dives.sort((a, b) => Number(a.dataset.dive) - Number(b.dataset.dive));

  // The state of what is shown.
  let current = null;   // the dive group shown, or null
  let anchor = null;    // the point of it the box stands beside (SVG units), or null for its middle
  let keyed = false;    // shown by the keyboard, a tap or the table: the pointer leaving does not hide it
  let atRest = true;    // the view is the one the page opens on
  let lastZoom = 1;     // the zoom of the view last shown

  const vb = svg.viewBox.baseVal;
  // The whole page, and the box the page opens on: the map's frame with
  // its labels, or the whole page.
  const whole = { x: vb.x, y: vb.y, w: vb.width, h: vb.height };
  const framed = (map.dataset.frame || '').split(' ').map(Number);
  const frameBox = framed.length === 4 && framed.every(Number.isFinite)
    ? { x: framed[0], y: framed[1], w: framed[2], h: framed[3] } : null;
  let start = map.dataset.start !== 'page' && frameBox ? frameBox : whole;
  let view = { x: whole.x, y: whole.y, w: whole.w, h: whole.h };
  const MAX_ZOOM = 64;  // times closer than at rest

  // ---- Where the page's parts go: a phone upright (a narrow window), a
  // phone on its side (a low one), or anything larger.
  const narrow = matchMedia('(max-width: 600px)');
  const low = matchMedia('(max-height: 500px)');
  const compact = () => narrow.matches || low.matches;
  // The edge a dive's sheet opens along ('bottom' or 'right'), or null
  // where its box stands beside the dive.
  const sheetEdge = () => (narrow.matches ? 'bottom' : low.matches ? 'right' : null);

  // Every stroked element of the drawing with its width at rest: zoomed in,
  // the width is divided by the zoom, so lines stay as thin as drawn. The
  // track's lines (in the colours of the dives' segments) are marked: the
  // page draws them fainter when it shows the recent dives stronger.
  const trackColours = new Set();
  for (const g of dives) {
    const s = g.querySelector('path:not(.a)');
    const c = s && s.getAttribute('stroke');
    if (c && /^#[0-9a-f]{6}$/i.test(c))
      trackColours.add(`rgb(${[1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16)).join(', ')})`);
  }
  const strokes = [];
  for (const el of svg.querySelectorAll('path, line, polyline, polygon, rect, circle, ellipse')) {
    if (el.closest('#dives, #halo, #newest, #arrows, #labels')) continue;
    const cs = getComputedStyle(el);
    if (cs.stroke === 'none') continue;
    strokes.push([el, parseFloat(cs.strokeWidth)]);
    if (trackColours.has(cs.stroke)) el.classList.add('track');
  }
  // The drawing's lettering (frame labels, dive numbers, the caption), a
  // path per text: scaled by 1 / zoom about its anchor (beside the frame,
  // or the base of the arrow a dive number labels, which is scaled about
  // it too), so it keeps its size on the screen and its place; a text the
  // map's edge would cut is moved inside it.
  const labelGroup = document.getElementById('labels');
  const labels = Array.from(svg.querySelectorAll('#labels > path'), (p) => [p, Number(p.dataset.ax), Number(p.dataset.ay)]);
  const ring = newest ? newest.querySelector('circle') : null;
  const ringR = ring ? ring.r.baseVal.value : 0;

  // The box the page opens on holds, besides the frame, the texts inside
  // it whole (a target's name near the frame's edge runs past it).
  if (start === frameBox) {
    let x0 = start.x, y0 = start.y, x1 = start.x + start.w, y1 = start.y + start.h;
    for (const [p] of labels) {
      if (!p.classList.contains('in')) continue;
      const b = p.getBBox();
      x0 = Math.min(x0, b.x); y0 = Math.min(y0, b.y);
      x1 = Math.max(x1, b.x + b.width); y1 = Math.max(y1, b.y + b.height);
    }
    start = { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
  }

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
  // The outline of an arrow from (0, 0) to (dx, dy), its shaft `half`
  // wide on each side.
  function arrowShape(dx, dy, half) {
    const len = Math.hypot(dx, dy);
    if (!(len > 0)) return '';
    const theta = Math.atan2(dy, dx), phi = Math.atan(HEAD_WIDTH / HEAD), h = Math.min(HEAD, len);
    const r = [dx - h * Math.cos(theta + phi), dy - h * Math.sin(theta + phi)];
    const l = [dx - h * Math.cos(theta - phi), dy - h * Math.sin(theta - phi)];
    let pts = [r, [dx, dy], l];
    if (len > HEAD) {
      const hb = [(r[0] + l[0]) / 2, (r[1] + l[1]) / 2];
      const sx = half * dy / len, sy = -half * dx / len;
      pts = [[sx, sy], [hb[0] + sx, hb[1] + sy], r, [dx, dy], l, [hb[0] - sx, hb[1] - sy], [-sx, -sy]];
    }
    return `M${pts.map((p) => `${p[0].toFixed(3)} ${p[1].toFixed(3)}`).join('L')}Z`;
  }
  // Every arrow, on the map and in the key, is drawn by one rule at the
  // size it has on the screen (px: screen pixels per SVG unit at rest): a
  // shaft at least a pixel wide, so that a filled arrow reads as solid, and
  // a hollow one's outline no wider than the shaft, so that it reads as
  // hollow, as on a large screen.
  const shaftHalf = (px) => Math.max(SHAFT_HALF, 0.5 / px);
  const outlineWidth = (px) => Math.min(0.9, shaftHalf(px) * px);
  function ends(p) { return p.getAttribute('d').match(/-?[\d.]+/g).map(Number); }
  const arrowLayer = document.createElementNS(SVGNS, 'g');
  arrowLayer.id = 'arrows';
  const arrows = [];  // [the page's arrow, its base, its length across and down] per dive with an arrow
  for (const g of dives) {
    const a = g.querySelector('path.a');
    if (!a) continue;
    const [x1, y1, x2, y2] = ends(a);
    const p = document.createElementNS(SVGNS, 'path');
    p.dataset.dive = g.dataset.dive;
    p.classList.add('arrow');
    if (g.dataset.current && g.dataset.current !== 'measured') p.classList.add(g.dataset.current, 'hollow');
    if (g.dataset.flags) p.classList.add('flagged', 'hollow');
    arrowLayer.append(p);
    arrows.push([p, x1, y1, x2 - x1, y2 - y1]);
  }
  let arrowPx = NaN;  // the px the arrows were last shaped for
  function shapeArrows(px) {
    if (Math.abs(px / arrowPx - 1) < 0.005) return;
    arrowPx = px;
    for (const [p, , , dx, dy] of arrows) p.setAttribute('d', arrowShape(dx, dy, shaftHalf(px)));
    document.documentElement.style.setProperty('--outline', `${outlineWidth(px).toFixed(2)}px`);
  }
  // Where the drawing's arrows were, when that place is in the page's
  // units (no transform on the way); else over the drawing.
  let place0 = firstArrow;
  for (let e = firstArrow; e && e !== svg; e = e.parentNode) if (e !== firstArrow && e.hasAttribute('transform')) place0 = null;
  if (place0) place0.parentNode.insertBefore(arrowLayer, place0);
  else svg.insertBefore(arrowLayer, document.getElementById('dives'));

  // The recent dives drawn stronger, over the drawing and under its
  // lettering (filled when asked).
  const recentLayer = document.createElementNS(SVGNS, 'g');
  recentLayer.id = 'recent-track';
  svg.insertBefore(recentLayer, labelGroup || document.getElementById('dives'));

  // ---- The view.

  // The map's area, client pixels; a nominal one while it has no size.
  function area() {
    const r = map.getBoundingClientRect();
    return r.width > 0 && r.height > 0 ? r : { left: r.left, top: r.top, width: whole.w, height: whole.h, right: r.left + whole.w, bottom: r.top + whole.h };
  }
  // The window's shape: the view always has it, so that the page's scale
  // on the screen goes as 1 / view width.
  function aspect() {
    const r = area();
    return r.width / r.height;
  }
  // The key's corner of the map's area (client pixels from the area's top
  // left: its width and height with a margin), where the key lies over the
  // map; null where it does not.
  const KEY_MARGIN = 6;
  function keyCorner() {
    if (!key || key.parentNode !== map || key.offsetParent === null) return null;
    return { w: key.offsetWidth + 2 * KEY_MARGIN, h: key.offsetHeight + 2 * KEY_MARGIN };
  }
  // The view that shows box b whole, as large as region R of the map's
  // area allows (client pixels from its top left), centred in it; with its
  // scale, pixels per SVG unit.
  function fitIn(b, R, W) {
    const s = Math.min(R.w / b.w, R.h / b.h);
    return { s, x: b.x + b.w / 2 - (R.x + R.w / 2) / s, y: b.y + b.h / 2 - (R.y + R.h / 2) / s, w: W / s };
  }
  // The view that shows box b whole, centred, clear of the key's corner:
  // where the key would lie over b, b goes beside the key or below it,
  // whichever leaves it larger.
  function fitted(b) {
    const r = area(), W = r.width, H = r.height;
    const all = fitIn(b, { x: 0, y: 0, w: W, h: H }, W);
    const k = keyCorner();
    if (!k) return all;
    const right = (b.x + b.w - all.x) * all.s, top = (b.y - all.y) * all.s;
    if (right <= W - k.w || top >= k.h) return all;
    const ways = [];
    if (W > k.w) ways.push(fitIn(b, { x: 0, y: 0, w: W - k.w, h: H }, W));
    if (H > k.h) ways.push(fitIn(b, { x: 0, y: k.h, w: W, h: H - k.h }, W));
    return ways.reduce((a, c) => (c.s > a.s ? c : a), ways[0] || all);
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
    placeLabels(z);
    if (current) { highlight(current); place(current); }
    scaleBar();
  }

  // Each text scaled about its anchor; one the map's edge would cut, moved
  // inside the map's area by as much as it would be cut.
  function placeLabels(z) {
    const scaled = (x, y) => `translate(${x} ${y}) scale(${1 / z}) translate(${-x} ${-y})`;
    for (const [p, x, y] of labels) p.setAttribute('transform', scaled(x, y));
    const r = map.getBoundingClientRect(), m = svg.getScreenCTM();
    if (!m || !(r.width > 0)) return;
    const INSIDE = 2;  // pixels
    const into = (lo, hi, min, max) => {
      if (hi <= min || lo >= max) return 0;  // wholly outside: not shown, not cut
      if (lo < min + INSIDE) return min + INSIDE - lo;
      if (hi > max - INSIDE) return Math.max(max - INSIDE - hi, min + INSIDE - lo);
      return 0;
    };
    const moves = labels.map(([p]) => {
      const b = p.getBoundingClientRect();
      return [into(b.left, b.right, r.left, r.right), into(b.top, b.bottom, r.top, r.bottom)];
    });
    labels.forEach(([p, x, y], i) => {
      const [dx, dy] = moves[i];
      if (dx || dy) p.setAttribute('transform', `translate(${dx / m.a} ${dy / m.d}) ${scaled(x, y)}`);
    });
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

  // Zooms by factor about the dive shown, where it is in view, else about
  // client point c (the map's middle where none is given).
  function zoomAbout(factor, c) {
    const r = map.getBoundingClientRect();
    const p = current ? shownPoint() : null;
    if (p && p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom) c = p;
    zoomAt(c || { x: r.left + r.width / 2, y: r.top + r.height / 2 }, factor);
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
    // A sheet's own way to close (its cross drawn by the style sheet).
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'close';
    close.setAttribute('aria-label', 'Close');
    close.addEventListener('click', hide);
    box.append(table, close);
  }

  // ---- The dive shown: its box and its highlight.

  // The middle of a dive's segment (or arrow), SVG units: each is a path
  // "M x y L x y".
  function middle(g) {
    const [x1, y1, x2, y2] = ends(g.querySelector('path'));
    return { x: (x1 + x2) / 2, y: (y1 + y2) / 2 };
  }

  // The point of the dive shown that its box stands beside, client pixels:
  // where it was pointed at, else its middle.
  function shownPoint() {
    const u = anchor || middle(current);
    return toClient(u.x, u.y);
  }

  // The dive's lines as drawn now, client pixels: its segment, and its
  // arrow at 1 / zoom of its length.
  function drawnLines(g) {
    return Array.from(g.querySelectorAll('path'), (p) => {
      const c = p.classList.contains('a') ? arrowNow(ends(p)) : ends(p);
      const a = toClient(c[0], c[1]), b = toClient(c[2], c[3]);
      return [a.x, a.y, b.x, b.y];
    });
  }

  const GAP = 14;   // pixels between the dive's point and its box
  const EDGE = 4;   // pixels between the box and the map's edge

  // Puts the dive's numbers where they hide as little of it as can be: on
  // a phone, a sheet along the bottom edge (the right on a phone on its
  // side), or along the top (the left) where the bottom one would lie over
  // the dive's point, or over its segment's end and the top one would not;
  // elsewhere a box beside the point (or in a corner of the map) that
  // covers least of the dive's lines, its end above all, inside the map.
  // The point is never under it.
  function place(g) {
    const r = map.getBoundingClientRect();
    const c = shownPoint();
    const px = c.x - r.left, py = c.y - r.top;
    const edge = sheetEdge();
    box.classList.toggle('sheet', edge !== null);
    if (edge) {
      box.style.left = box.style.top = box.style.maxWidth = '';
      box.dataset.edge = edge;
      // Whether the sheet along edge e would lie over map point (x, y).
      const bh = box.offsetHeight, bw = box.offsetWidth;
      const over = (e, x, y) => x >= 0 && x <= r.width && y >= 0 && y <= r.height &&
        (e === 'bottom' ? y > r.height - bh - GAP : e === 'top' ? y < bh + GAP : e === 'right' ? x > r.width - bw - GAP : x < bw + GAP);
      const [, , ex, ey] = drawnLines(g)[0];
      const ways = edge === 'bottom' ? ['bottom', 'top'] : ['right', 'left'];
      const clear = ways.filter((e) => !over(e, px, py));
      box.dataset.edge = clear.find((e) => !over(e, ex - r.left, ey - r.top)) || clear[0] || edge;
      return;
    }
    delete box.dataset.edge;
    // The point held inside the map: a point beyond its edge is off the
    // screen, and the box stays beside the edge nearest it.
    const x = within(px, 0, r.width), y = within(py, 0, r.height);
    const lines = drawnLines(g).map(([x1, y1, x2, y2]) => [x1 - r.left, y1 - r.top, x2 - r.left, y2 - r.top]);
    // How much of the dive a box at (bx, by) would cover: points along
    // its lines inside it, its segment's end (where the glider surfaced)
    // as much as all the rest.
    const inBox = (bx, by, bw, bh, lx, ly) => lx > bx - 2 && lx < bx + bw + 2 && ly > by - 2 && ly < by + bh + 2;
    const covers = (bx, by, bw, bh) => {
      let n = 0;
      for (const [x1, y1, x2, y2] of lines)
        for (let t = 0; t <= 1; t += 0.05) if (inBox(bx, by, bw, bh, x1 + (x2 - x1) * t, y1 + (y2 - y1) * t)) n += 1;
      if (lines.length && inBox(bx, by, bw, bh, lines[0][2], lines[0][3])) n += 21 * lines.length;
      return n;
    };
    // The places beside the point, right, left, below and above (each
    // below, above or across it, left, right or across it), that lie
    // wholly inside the map; then the map's corners, for a dive that runs
    // beside the point whichever way. The first of those that covers least
    // of the dive, and never its point.
    const best = () => {
      const bw = box.offsetWidth, bh = box.offsetHeight;
      if (bh > r.height - 2 * EDGE || bw > r.width - 2 * EDGE) return null;
      const right = r.width - bw - EDGE, bottom = r.height - bh - EDGE;
      const ys = [y + GAP, y - GAP - bh, y - bh / 2].map((v) => within(v, EDGE, bottom));
      const xs = [x + GAP, x - GAP - bw, x - bw / 2].map((v) => within(v, EDGE, right));
      const ways = [];
      if (x + GAP + bw <= r.width - EDGE) for (const by of ys) ways.push([x + GAP, by]);
      if (x - GAP - bw >= EDGE) for (const by of ys) ways.push([x - GAP - bw, by]);
      if (y + GAP + bh <= r.height - EDGE) for (const bx of xs) ways.push([bx, y + GAP]);
      if (y - GAP - bh >= EDGE) for (const bx of xs) ways.push([bx, y - GAP - bh]);
      const beside = ways.length;
      ways.push([right, bottom], [EDGE, bottom], [right, EDGE], [EDGE, EDGE]);
      let found = null, least = Infinity;
      ways.forEach(([bx, by], i) => {
        if (i >= beside && inBox(bx - GAP, by - GAP, bw + 2 * GAP, bh + 2 * GAP, x, y)) return;
        const n = covers(bx, by, bw, bh);
        if (n < least) { least = n; found = [bx, by]; }
      });
      return found;
    };
    box.style.maxWidth = '';
    box.classList.remove('narrowed');
    let at = best();
    if (!at) {
      // No side has room for the box as it is: narrowed to the wider side
      // beside the point, its lines wrapped.
      box.style.maxWidth = `${Math.max(x, r.width - x) - GAP - EDGE}px`;
      box.classList.add('narrowed');
      at = best() || [x < r.width / 2 ? x + GAP : x - GAP - box.offsetWidth, EDGE];
    }
    box.style.left = `${at[0]}px`;
    box.style.top = `${at[1]}px`;
  }

  // The part of the map's area a dive's sheet leaves free, client pixels:
  // its middle.
  function freeMiddle() {
    const r = map.getBoundingClientRect();
    const c = { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    const edge = sheetEdge();
    if (edge === 'bottom' && !box.hidden) c.y = r.top + (r.height - box.offsetHeight) / 2;
    if (edge === 'right' && !box.hidden) c.x = r.left + (r.width - box.offsetWidth) / 2;
    return c;
  }

  // A dive's arrow as the page draws it now: from its base, 1 / zoom of
  // its length at rest.
  function arrowNow(c, k = 1 / zoom()) {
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

  // Shows dive g's box and highlight, the box beside client point `at`
  // (where the dive was pointed at) or beside its middle, and marks its
  // row in the table (and scrolls the table to it, unless the row is where
  // the pointer is).
  function show(g, at, fromTable) {
    anchor = at ? toUser(at.x, at.y) : null;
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

  // Steps to a dive: the view follows when the dive lies outside it, or
  // under its sheet.
  function step(g) {
    keyed = true;
    show(g, null);
    const m = toClient(middle(g).x, middle(g).y), r = map.getBoundingClientRect(), b = box.getBoundingClientRect();
    const out = m.x < r.left || m.x > r.right || m.y < r.top || m.y > r.bottom;
    const under = box.classList.contains('sheet') && m.x >= b.left && m.x <= b.right && m.y >= b.top && m.y <= b.bottom;
    if (out || under) placeAt(middle(g), freeMiddle(), view.w);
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
    c: ends(p),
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
    const s = svg.getScreenCTM().a, k = 1 / zoom();
    let best = null, bestD = REACH[kind] || REACH.mouse;
    dives.forEach((g, i) => {
      for (const l of lines[i]) {
        const d = l.arrow ? distance(u, arrowNow(l.c, k)) * s + ARROW_HANDICAP : distance(u, l.c) * s;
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

  // The key and a dive's sheet take their own pointer: not the map's.
  const ownPointer = (e) => (key && key.contains(e.target)) || (box.classList.contains('sheet') && box.contains(e.target));

  map.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    if (ownPointer(e)) return;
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
    if (e.pointerType !== 'mouse' || ownPointer(e)) return;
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
        keyed = e.pointerType !== 'mouse';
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
    if (ownPointer(e)) return;  // the key or the sheet scrolls
    e.preventDefault();
    const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? map.clientHeight : 1;
    zoomAbout(Math.exp(-e.deltaY * unit * 0.002), { x: e.clientX, y: e.clientY });
  }, { passive: false });

  // The whole map again: the box of a dive goes with the view it stood in.
  function wholeMap() {
    hide();
    reset();
  }
  map.addEventListener('dblclick', (e) => {
    if (ownPointer(e)) return;
    e.preventDefault();
    wholeMap();
  });
  document.getElementById('reset').addEventListener('click', wholeMap);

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
      case '+': case '=': e.preventDefault(); zoomAbout(1.5); return;
      case '-': case '_': e.preventDefault(); zoomAbout(1 / 1.5); return;
      case '0': e.preventDefault(); wholeMap(); return;
      default: return;
    }
    e.preventDefault();
    if (dives[i]) step(dives[i]);
  });

  // ---- The header's fold on a phone, and where the key goes: over the
  // map's corner, or in the fold.

  function setFold(open) {
    header.classList.toggle('open', open);
    if (more) more.setAttribute('aria-expanded', String(open));
  }
  if (more) more.addEventListener('click', () => setFold(!header.classList.contains('open')));
  // A button of the fold does its work on the map: the fold closes.
  if (panel) panel.addEventListener('click', (e) => { if (compact() && e.target.closest('button')) setFold(false); });

  const keyDetails = key ? key.querySelector('details') : null;
  let keyPlaced = null;  // where the key went last: 'map' or 'fold'
  function placeKey() {
    if (!key) return;
    const where = compact() && panel ? 'fold' : 'map';
    if (where === keyPlaced) return;
    if (where === 'fold') {
      panel.append(key);
      keyDetails.open = true;
    } else {
      map.insertBefore(key, box);
      // Open where it costs the map at rest little of its size.
      keyDetails.open = false;
      const folded = restWidth();
      keyDetails.open = true;
      if (restWidth() > folded * 1.12) keyDetails.open = false;
    }
    keyPlaced = where;
  }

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
  const KEY_ARROW = 60;  // the key's arrow at most, pixels; its picture a little wider
  // A key's row: a small picture of an arrow `len` pixels long (px pixels
  // per SVG unit of its shape), filled or hollow as the map draws one, and
  // its words (texts, and a number in a place of its own width, so that
  // the key keeps its size whatever the number).
  function arrowRow(li, len, px, hollow, words) {
    const pic = document.createElementNS(SVGNS, 'svg');
    pic.setAttribute('width', String(KEY_ARROW + 4));
    pic.setAttribute('height', '14');
    pic.setAttribute('aria-hidden', 'true');
    const p = document.createElementNS(SVGNS, 'path');
    // The shaft along the middle of a row of pixels.
    p.setAttribute('transform', `translate(1.5 7.5) scale(${px})`);
    p.setAttribute('d', arrowShape(len / px, 0, shaftHalf(px)));
    p.setAttribute('class', hollow ? 'arrow hollow' : 'arrow');
    pic.append(p);
    const span = document.createElement('span');
    span.append(...words.map((w) => {
      if (typeof w === 'string') return w;
      const n = document.createElement('span');
      n.className = 'n';
      n.textContent = String(w);
      return n;
    }));
    li.replaceChildren(pic, span);
  }
  let keyArrowText = '', keyScaleText = '';
  function scaleBar() {
    const m = svg.getScreenCTM();
    if (!m) return;
    const px = m.a / zoom();  // screen pixels per SVG unit of an arrow, at any zoom
    if (px > 0) shapeArrows(px);
    if (keyArrow && Number.isFinite(unitsPerCms) && unitsPerCms > 0 && px > 0) {
      const cms = round125(KEY_ARROW / (unitsPerCms * px));
      const len = cms * unitsPerCms * px;
      const shape = `${cms} ${px.toFixed(3)}`;
      if (shape !== keyArrowText) {
        arrowRow(keyArrow, len, px, false, ['current, ', cms, ' cm/s (the same length at any zoom)']);
        arrowRow(keyHollow, len, px, true, ['current filled, smoothed or flagged bad']);
        keyArrowText = shape;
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

  // The mission's usual time from one dive's end to the next's: the
  // median over its last dives (NaN where the table has no times).
  const CYCLE_DIVES = 10;
  const cycle = (() => {
    const t = records.map((r) => utc(r, 'end_time')).filter(Number.isFinite).slice(-(CYCLE_DIVES + 1));
    const steps = t.slice(1).map((v, i) => v - t[i]).filter((s) => s > 0).sort((a, b) => a - b);
    if (!steps.length) return NaN;
    const h = steps.length >> 1;
    return steps.length % 2 ? steps[h] : (steps[h - 1] + steps[h]) / 2;
  })();
  // A span of time in words: minutes, hours and minutes, or days.
  function span(s) {
    if (s < 3600) return `${Math.floor(s / 60)} min`;
    if (s < 48 * 3600) return `${Math.floor(s / 3600)} h ${Math.floor((s % 3600) / 60)} min`;
    return `${Math.floor(s / 86400)} days`;
  }

  // How long ago the newest dive ended, as the page is viewed: minutes,
  // hours, then days. Nothing where only the day of the year is known.
  // "late" when that is more than twice the mission's usual time from one
  // dive's end to the next's: the glider should have surfaced by now.
  const age = document.getElementById('age');
  const late = document.getElementById('late');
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
    if (late) {
      late.hidden = !(s > 2 * cycle);
      late.title = late.hidden ? '' : `No dive has ended for ${span(s)}; the last dives ended every ${span(cycle)}`;
    }
  }
  ago();
  setInterval(ago, 60000);

  // ---- The recent dives stronger, the earlier track fainter, as the
  // header's control asks: the last day's dives or the last N.
  const recentControl = document.getElementById('recent');
  function endOf(g) {
    return g.dataset.t1 !== undefined ? Number(g.dataset.t1) : Number(g.dataset.day1) * 86400;
  }
  function recentDives(choice) {
    if (!choice || !dives.length) return [];
    if (choice === 'day') {
      const last = endOf(dives[dives.length - 1]);
      return Number.isFinite(last) ? dives.filter((g) => endOf(g) >= last - 86400) : dives.slice(-1);
    }
    const n = Number(choice);
    return n > 0 ? dives.slice(-n) : [];
  }
  function showRecent(choice) {
    const chosen = recentDives(choice);
    const set = new Set(chosen.map((g) => g.dataset.dive));
    recentLayer.replaceChildren();
    svg.classList.toggle('faded', set.size > 0);
    for (const [p] of arrows) p.classList.toggle('recent', set.has(p.dataset.dive));
    // White casings first, then the dives' lines in their day's colours.
    for (const cls of ['case', '']) {
      for (const g of chosen) {
        const s = g.querySelector('path:not(.a)');
        if (!s) continue;
        const p = document.createElementNS(SVGNS, 'path');
        p.setAttribute('d', s.getAttribute('d'));
        if (cls) p.setAttribute('class', cls);
        else p.setAttribute('stroke', s.getAttribute('stroke') || '#000');
        recentLayer.append(p);
      }
    }
  }
  if (recentControl) recentControl.addEventListener('change', () => showRecent(recentControl.value));

  // ---- The table of dives: made when first shown, the pilot's columns
  // first, sorted newest first (a click on a column's name sorts by it, a
  // second click the other way); a row under the pointer shows its dive on
  // the map, a click centres the map on it; the dive shown on the map
  // marks its row.
  const tableSection = document.getElementById('table');
  const tableButton = document.getElementById('show-table');
  const rowOf = new Map();  // dive number -> its row
  const groupOf = new Map(dives.map((g) => [g.dataset.dive, g]));
  const noteOf = new Map(Array.from(document.querySelectorAll('#flags > li'), (li) => [li.dataset.dive, li.textContent]));
  // What a pilot reads in flight, in this order, where the table has it;
  // the end's day where the mission has no times.
  const PILOT = ['dive', 'end_time', 'progress', 'target', 'target_distance_km', 'made_good_cm_s', 'eta',
    'current_speed_cm_s', 'current_towards_deg', 'speed_over_ground_cm_s'];
  const timed = records.some((r) => r.o.end_time);
  const pilot = PILOT.map((c) => (c === 'end_time' && !timed ? 'end_day' : c)).filter((c) => columns.includes(c));
  const shown = [...pilot, ...columns.filter((c) => !pilot.includes(c)), 'note'];
  const cellOf = (r, c) => (c === 'note' ? noteOf.get(String(r.dive)) || '' : r.o[c]);
  // A column of numbers sorts by their values, any other by its text (a
  // time in ISO 8601 sorts as its text).
  const numeric = new Set(shown.filter((c) => c !== 'note' &&
    records.every((r) => r.o[c] === '' || Number.isFinite(Number(r.o[c])))));
  const TIMES = new Set(['dive', 'start_time', 'end_time', 'start_day', 'end_day', 'eta']);
  let sort = { column: 'dive', down: true };
  function sortWords(c, down) {
    if (c === 'eta') return down ? 'latest first' : 'soonest first';
    if (TIMES.has(c)) return down ? 'newest first' : 'oldest first';
    if (numeric.has(c)) return down ? 'highest first' : 'lowest first';
    return down ? 'Z to A' : 'A to Z';
  }
  function sortRows() {
    const c = sort.column, sign = sort.down ? -1 : 1;
    const sortKey = (r) => (numeric.has(c) ? Number(cellOf(r, c)) : cellOf(r, c));
    const order = records.slice().sort((a, b) => {
      const ea = cellOf(a, c) === '', eb = cellOf(b, c) === '';
      if (ea || eb) return ea === eb ? b.dive - a.dive : ea ? 1 : -1;  // empty cells last
      const ka = sortKey(a), kb = sortKey(b);
      if (ka !== kb) return (ka < kb ? -1 : 1) * sign;
      return b.dive - a.dive;
    });
    tableSection.querySelector('tbody').append(...order.map((r) => rowOf.get(String(r.dive))));
    for (const th of tableSection.querySelectorAll('thead th')) {
      const on = th.dataset.column === c;
      th.setAttribute('aria-sort', on ? (sort.down ? 'descending' : 'ascending') : 'none');
      th.querySelector('.order').textContent = on ? ` ${sort.down ? '\u25bc' : '\u25b2'} ${sortWords(c, sort.down)}` : '';
    }
  }
  function makeTable() {
    const table = document.createElement('table');
    const head = table.createTHead().insertRow();
    for (const c of shown) {
      const th = document.createElement('th');
      th.dataset.column = c;
      const b = document.createElement('button');
      b.type = 'button';
      // A long name may break after its underscores, on a narrow screen.
      c.split('_').forEach((part, i, all) => {
        b.append(part + (i < all.length - 1 ? '_' : ''));
        if (i < all.length - 1) b.append(document.createElement('wbr'));
      });
      const order = document.createElement('span');
      order.className = 'order';
      th.append(b, order);
      head.append(th);
    }
    head.addEventListener('click', (e) => {
      const th = e.target.closest('th');
      if (!th) return;
      const c = th.dataset.column;
      sort = c === sort.column ? { column: c, down: !sort.down } : { column: c, down: numeric.has(c) || TIMES.has(c) };
      sortRows();
    });
    const body = table.createTBody();
    for (const r of records) {
      const tr = body.insertRow();
      tr.dataset.dive = String(r.dive);
      if (!groupOf.has(tr.dataset.dive)) tr.classList.add('undrawn');
      for (const c of shown) tr.insertCell().textContent = cellOf(r, c);
      if (noteOf.get(tr.dataset.dive)) tr.classList.add('flagged');
      rowOf.set(tr.dataset.dive, tr);
    }
    body.addEventListener('pointerover', (e) => {
      if (e.pointerType !== 'mouse') return;
      const tr = e.target.closest('tr');
      const g = tr && groupOf.get(tr.dataset.dive);
      if (g) { keyed = false; show(g, null, true); }
    });
    body.addEventListener('pointerleave', () => { if (current && !keyed) hide(); });
    body.addEventListener('click', (e) => {
      const tr = e.target.closest('tr');
      const g = tr && groupOf.get(tr.dataset.dive);
      if (!g) return;
      // Centred in what the dive's box leaves free, and at least 4 times
      // closer than at rest: a view at rest shows all the map, and has
      // nowhere to move.
      keyed = true;
      show(g, null, true);
      placeAt(middle(g), freeMiddle(), Math.min(view.w, restWidth() / 4));
    });
    tableSection.append(table);
    sortRows();
  }
  function showTable(open) {
    if (!tableSection) return;
    if (open && !tableSection.firstChild) makeTable();
    tableSection.hidden = !open;
    if (tableButton) tableButton.setAttribute('aria-expanded', String(open));
  }
  if (tableButton && tableSection) {
    tableButton.addEventListener('click', () => {
      hide();
      showTable(tableSection.hidden);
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

  // ---- A page that reloads itself keeps its view: before the reload the
  // page notes what it shows (in the tab's session storage), after it shows
  // that again. A place is noted in degrees where the dives give the map's
  // degrees (a reloaded page may hold more dives, and a map of another
  // extent), else in SVG units.
  const refreshMinutes = Number(body.dataset.refresh);
  // The map's x of a longitude and y of a latitude, from the dives' ends
  // (the map is linear in both), or null where they do not give them.
  const degrees = (() => {
    const pts = [];
    for (const g of dives) {
      const s = g.querySelector('path:not(.a)');
      if (!s) continue;
      const [x1, y1, x2, y2] = ends(s);
      const d = g.dataset;
      if (d.lon0 !== undefined && d.lat0 !== undefined) pts.push([Number(d.lon0), Number(d.lat0), x1, y1]);
      if (d.lon1 !== undefined && d.lat1 !== undefined) pts.push([Number(d.lon1), Number(d.lat1), x2, y2]);
    }
    const axis = (i) => {
      const lo = pts.reduce((a, p) => (p[i] < a[i] ? p : a), pts[0]), hi = pts.reduce((a, p) => (p[i] > a[i] ? p : a), pts[0]);
      if (!lo || Math.abs(hi[i + 2] - lo[i + 2]) < 1) return null;
      const k = (hi[i + 2] - lo[i + 2]) / (hi[i] - lo[i]), c = lo[i + 2] - k * lo[i];
      // Every end on the line, within a unit: a map across the date line
      // (or any other) gives no line.
      return pts.every((p) => Math.abs(k * p[i] + c - p[i + 2]) < 1) ? { k, c } : null;
    };
    const x = pts.length > 1 ? axis(0) : null, y = pts.length > 1 ? axis(1) : null;
    return x && y ? { x, y } : null;
  })();
  const STATE = `track-page:${location.pathname}`;
  function noteState() {
    const cx = view.x + view.w / 2, cy = view.y + view.h / 2;
    const s = {
      rest: atRest,
      view: degrees
        ? { lon: (cx - degrees.x.c) / degrees.x.k, lat: (cy - degrees.y.c) / degrees.y.k, lonWidth: view.w / Math.abs(degrees.x.k) }
        : { x: cx, y: cy, w: view.w },
      dive: current ? current.dataset.dive : null,
      table: tableSection ? { open: !tableSection.hidden, column: sort.column, down: sort.down, top: tableSection.scrollTop } : null,
      recent: recentControl ? recentControl.value : '',
      key: keyDetails ? keyDetails.open : null,
      fold: header.classList.contains('open'),
    };
    try { sessionStorage.setItem(STATE, JSON.stringify(s)); } catch (e) { /* no storage: the page opens afresh */ }
  }
  function takeState() {
    let s = null;
    try { s = JSON.parse(sessionStorage.getItem(STATE) || 'null'); } catch (e) { s = null; }
    if (!s || typeof s !== 'object') return;
    setFold(s.fold === true);
    placeKey();
    if (keyDetails && typeof s.key === 'boolean' && keyPlaced === 'map') keyDetails.open = s.key;
    if (recentControl && typeof s.recent === 'string' &&
        Array.from(recentControl.options).some((o) => o.value === s.recent)) {
      recentControl.value = s.recent;
      showRecent(s.recent);
    }
    if (s.table && s.table.open) {
      if (shown.includes(s.table.column)) sort = { column: s.table.column, down: s.table.down === true };
      showTable(true);
      sortRows();
    }
    reset();
    const v = s.view || {};
    if (!s.rest) {
      if (degrees && Number.isFinite(v.lon) && Number.isFinite(v.lat) && v.lonWidth > 0) {
        const w = v.lonWidth * Math.abs(degrees.x.k);
        setView(degrees.x.k * v.lon + degrees.x.c - w / 2, degrees.y.k * v.lat + degrees.y.c - w / aspect() / 2, w);
      } else if (Number.isFinite(v.x) && Number.isFinite(v.y) && v.w > 0) {
        setView(v.x - v.w / 2, v.y - v.w / aspect() / 2, v.w);
      }
    }
    const g = s.dive !== null && groupOf.get(String(s.dive));
    if (g) {
      keyed = true;
      show(g, null, true);
    }
    if (s.table && s.table.open && Number.isFinite(s.table.top)) tableSection.scrollTop = s.table.top;
  }
  function reload() {
    // Not under a finger or a drag: a little later.
    if (pointers.size) { setTimeout(reload, 5000); return; }
    noteState();
    location.reload();
  }

  // The map's area changing size (the window, a phone turned, the table
  // opened, the key folded): at rest the map fits again; zoomed in, the
  // same middle and zoom.
  function refit() {
    placeKey();
    if (atRest) { reset(); return; }
    const z = lastZoom, cx = view.x + view.w / 2, cy = view.y + view.h / 2;
    const w = restWidth() / z;
    setView(cx - w / 2, cy - w / aspect() / 2, w);
  }
  const resized = new ResizeObserver(refit);
  resized.observe(map);
  if (key) resized.observe(key);
  for (const q of [narrow, low]) q.addEventListener('change', refit);
  // A first view fills the key's rows of the scale; the key, of its full
  // size then, goes where it belongs, and the map fits clear of it.
  reset();
  placeKey();
  reset();
  if (refreshMinutes > 0) {
    takeState();
    addEventListener('pagehide', noteState);
    setTimeout(reload, refreshMinutes * 60000);
  }
})();
