// The map page's behaviour: which dive is under the pointer (or stepped to
// with the arrow keys) with its numbers in a box and its segment and arrow
// highlighted; zoom about the pointer (wheel, pinch, + and -), pan by
// dragging, and the whole map again on a double-click, the button or 0.
// The drawing's lines keep their width on the screen at any zoom.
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
  const whole = { x: vb.x, y: vb.y, w: vb.width, h: vb.height };
  let view = { x: whole.x, y: whole.y, w: whole.w, h: whole.h };
  const MAX_ZOOM = 64;

  // Every stroked element of the drawing with its width at rest: zoomed in,
  // the width is divided by the zoom, so lines stay as thin as drawn and
  // the stroke-font lettering stays legible.
  const strokes = [];
  for (const el of svg.querySelectorAll('path, line, polyline, polygon, rect, circle, ellipse')) {
    if (el.closest('#dives, #halo, #newest')) continue;
    const cs = getComputedStyle(el);
    if (cs.stroke === 'none') continue;
    strokes.push([el, parseFloat(cs.strokeWidth)]);
  }
  const ring = newest ? newest.querySelector('circle') : null;
  const ringR = ring ? ring.r.baseVal.value : 0;

  const zoom = () => whole.w / view.w;

  function apply() {
    svg.setAttribute('viewBox', `${view.x} ${view.y} ${view.w} ${view.h}`);
    const z = zoom();
    for (const [el, w] of strokes) el.style.strokeWidth = String(w / z);
    if (ring) ring.setAttribute('r', String(ringR / z));
    if (current) place(current);
  }

  // The view of width w (SVG units) whose top left is (x, y), kept on the
  // page and between the whole page and MAX_ZOOM times closer.
  function setView(x, y, w) {
    w = Math.min(whole.w, Math.max(whole.w / MAX_ZOOM, w));
    const h = w * whole.h / whole.w;
    x = Math.min(whole.x + whole.w - w, Math.max(whole.x, x));
    y = Math.min(whole.y + whole.h - h, Math.max(whole.y, y));
    view = { x, y, w, h };
    apply();
  }

  function reset() { setView(whole.x, whole.y, whole.w); }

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
    w = Math.min(whole.w, Math.max(whole.w / MAX_ZOOM, w));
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
    box.style.left = `${Math.max(4, x)}px`;
    box.style.top = `${Math.max(4, y)}px`;
  }

  function highlight(g) {
    const own = [g.querySelector('path:not(.a)'), g.querySelector('path.a')];
    own.forEach((src, i) => {
      if (src) haloLines[i].setAttribute('d', src.getAttribute('d'));
      haloLines[i].style.display = src ? '' : 'none';
    });
    halo.setAttribute('visibility', 'visible');
  }

  function show(g, at) {
    anchor = at;
    if (g !== current) {
      if (current) current.classList.remove('on');
      current = g;
      g.classList.add('on');
      fill(g);
      highlight(g);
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
        const d = distance(u, l.c) * s + (l.arrow ? ARROW_HANDICAP : 0);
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

  map.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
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
})();
