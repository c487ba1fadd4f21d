// The map's web page in a real browser (Debian's Chromium, headless, driven
// by playwright-core): which dive is under the pointer, zoom and pan, the
// keyboard, touch, and the page at rest against the PNG of the same map.
//
// Run by tests/scripts/web_page_test.sh, which gives in the environment:
//   TRACK_BINARY      the track program: it writes the pages, and the PNGs
//                     to compare them with
//   TRACK_SOURCE_DIR  the top of the repository
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const SRC = process.env.TRACK_SOURCE_DIR;
const TRACK = process.env.TRACK_BINARY;
const CHROMIUM = process.env.TRACK_CHROMIUM || '/usr/bin/chromium';
const WORK = fs.mkdtempSync(path.join(os.tmpdir(), 'web-page-'));

// The science file read here on its own, as the file's layout says: the
// values the page must show come from the file, not from the page.
function readSci(file) {
  const lines = fs.readFileSync(file, 'latin1').split(/\r?\n/);
  const count = parseInt(lines[0].slice(4, 8), 10);
  const value = (s) => Number(s.replace(/ /g, ''));
  const dives = [];
  for (let i = 1, d = 1; d <= count && i + 1 < lines.length; d++) {
    const h = lines[i];
    dives.push({
      dive: value(h.slice(0, 3)),
      t1: value(h.slice(8, 16)), lon1: value(h.slice(16, 27)), lat1: value(h.slice(27, 37)),
      t2: value(h.slice(37, 45)), lon2: value(h.slice(45, 56)), lat2: value(h.slice(56, 66)),
      u: value(h.slice(66, 72)), v: value(h.slice(72, 78)), flag: value(h.slice(78, 80)),
    });
    const second = lines[i + 1];
    i += 2 + parseInt(second.slice(6, 10), 10) + (parseInt(second.slice(38, 48), 10) || 0);
  }
  return dives;
}

// Degrees and minutes to the hundredth, hemisphere last: how the page
// words a position.
function degMin(v, pos, neg) {
  const a = Math.abs(v);
  let d = Math.floor(a);
  let m = Math.round((a - d) * 6000) / 100;
  if (m >= 60) { d += 1; m -= 60; }
  return `${d}\u00b0${m.toFixed(2).padStart(5, '0')}\u2032${v < 0 ? neg : pos}`;
}

// The missions the pages are made of: the sample (portrait, times in UTC
// from the year given) and a small landscape one (days of the year only).
const CASES = {
  sample: {
    dir: () => path.join(SRC, 'data'), sci: 'sample.SCI', bathy: 'sample.bathy', first: 1, last: 150, year: 2025,
  },
  landscape: {
    dir: () => path.join(SRC, 'tests/fixtures/golden/landscape'), sci: 'mission.SCI', bathy: 'mission.bathy',
    first: 1, last: 12,
  },
  // Dive 130 has no end position: the range draws no segment.
  undrawn: {
    dir: () => path.join(SRC, 'data'), sci: 'sample.SCI', bathy: 'sample.bathy', first: 130, last: 130,
  },
  smoothed: {
    dir: () => path.join(SRC, 'data'), sci: 'sample.SCI', bathy: 'sample.bathy', first: 1, last: 150, year: 2025,
    extra: ['--smooth', '1'],
  },
  // Dive 2 starts on day 1E30 of 2025, a time no date holds.
  farDay: {
    dir: () => SRC, sci: 'tests/fixtures/sci/far_day_v4.SCI', bathy: 'data/sample.bathy', first: 1, last: 3, year: 2025,
  },
};

function makePage(name) {
  const c = CASES[name];
  const out = path.join(WORK, `${name}.html`);
  execFileSync(TRACK, ['--dives', `${c.first},${c.last}`, ...(c.year ? ['--year', String(c.year)] : []),
    ...(c.extra || []), '-o', out,
    path.join(c.dir(), c.sci), path.join(c.dir(), c.bathy)], { stdio: ['ignore', 'ignore', 'inherit'] });
  return out;
}

// The PNG of the same map from the program itself, width x height pixels.
function makePng(name, width, height, extra = []) {
  const c = CASES[name];
  const out = path.join(WORK, `${name}-${width}x${height}${extra.join('')}.png`);
  execFileSync(TRACK, ['--dives', `${c.first},${c.last}`, ...extra, '--fit', 'page', '--size', `${width}x${height}`, '-o', out,
    path.join(c.dir(), c.sci), path.join(c.dir(), c.bathy)], { stdio: 'ignore' });
  return out;
}

// As tests/scripts/formats_test.sh compares pictures: tenths of a per mille
// of the pixels whose colours differ by more than 20 per cent after a
// one-pixel blur. Its limit: 25.
const LIMIT_TENTHS = 25;
function differingTenths(a, b) {
  const ab = path.join(WORK, 'a.png'), bb = path.join(WORK, 'b.png');
  execFileSync('convert', [a, '-blur', '0x1', ab]);
  execFileSync('convert', [b, '-blur', '0x1', bb]);
  const [w, h] = execFileSync('identify', ['-format', '%w %h', ab]).toString().split(' ').map(Number);
  let n;
  try {
    n = execFileSync('compare', ['-metric', 'AE', '-fuzz', '20%', ab, bb, 'null:'], { stdio: 'pipe' }).toString();
  } catch (e) {
    n = e.stderr.toString();  // compare ends with status 1 when the pictures differ
  }
  assert.match(n.trim(), /^\d+$/, `compare: ${n}`);
  return Math.floor((Number(n) * 10000) / (w * h));
}

let browser;
const pages = {};

before(async () => {
  for (const name of Object.keys(CASES)) pages[name] = makePage(name);
  // A fresh profile, and no network traffic of the browser's own. The
  // test fails (never skips) when the browser cannot start.
  browser = await chromium.launchPersistentContext(fs.mkdtempSync(path.join(WORK, 'profile-')), {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 900, height: 1000 },
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  if (browser) await browser.close();
  fs.rmSync(WORK, { recursive: true, force: true });
});

// Opens a page; every request it makes and every script error is kept.
async function open(name, viewport = { width: 900, height: 1000 }) {
  const page = await browser.newPage();
  const requests = [], errors = [];
  page.on('request', (r) => requests.push(r.url()));
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.setViewportSize(viewport);
  await page.goto(pathToFileURL(pages[name]).href);
  return { page, requests, errors };
}

// Where a point of a dive's segment or arrow is on the screen: fraction
// along it, and off it at right angles by `side` pixels.
async function pointOn(page, dive, { arrow = false, along = 0.5, side = 0 } = {}) {
  return page.evaluate(([dive, arrow, along, side]) => {
    const g = document.querySelector(`#dives > g[data-dive="${dive}"]`);
    const p = g.querySelector(arrow ? 'path.a' : 'path:not(.a)');
    const [x1, y1, x2, y2] = p.getAttribute('d').match(/-?[\d.]+/g).map(Number);
    const m = document.querySelector('#map > svg').getScreenCTM();
    const a = { x: m.a * x1 + m.e, y: m.d * y1 + m.f }, b = { x: m.a * x2 + m.e, y: m.d * y2 + m.f };
    const len = Math.hypot(b.x - a.x, b.y - a.y);
    return {
      x: a.x + (b.x - a.x) * along - ((b.y - a.y) / len) * side,
      y: a.y + (b.y - a.y) * along + ((b.x - a.x) / len) * side,
    };
  }, [dive, arrow, along, side]);
}

const boxText = (page) => page.evaluate(() => {
  const box = document.getElementById('box');
  return box.hidden ? null : box.innerText;
});
const shownDive = (page) => page.evaluate(() => {
  const g = document.querySelector('#dives > g.on');
  const halo = document.getElementById('halo');
  if (!g) return null;
  return {
    dive: Number(g.dataset.dive),
    haloShown: halo.getAttribute('visibility') === 'visible',
    haloMatches: halo.querySelector('path').getAttribute('d') === g.querySelector('path').getAttribute('d'),
  };
});
const view = (page) => page.evaluate(() => {
  const svg = document.querySelector('#map > svg');
  const m = svg.getScreenCTM();
  return { viewBox: svg.getAttribute('viewBox'), a: m.a, e: m.e, f: m.f };
});
const toUser = (v, p) => ({ x: (p.x - v.e) / v.a, y: (p.y - v.f) / v.a });
const toClient = (v, u) => ({ x: v.a * u.x + v.e, y: v.a * u.y + v.f });

describe('which dive is this', () => {
  const sci = () => readSci(path.join(SRC, 'data/sample.SCI'));

  test('pointing at a segment shows the dive\'s numbers beside the pointer and highlights it', async () => {
    const known = sci()[41];  // dive 42: a measured current in the file
    assert.equal(known.dive, 42);
    assert.equal(known.flag, 0);
    const { page, errors } = await open('sample');
    const at = await pointOn(page, 42);
    await page.mouse.move(at.x, at.y);
    const text = await boxText(page);
    assert.ok(text, 'no box');
    assert.match(text, /^Dive 42\b/);
    const speed = Number(text.match(/Current\s+([\d.]+) cm\/s/)[1]);
    assert.equal(Math.round(speed), Math.round(Math.hypot(known.u, known.v)));
    const towards = Number(text.match(/towards (\d+)\u00b0/)[1]);
    const expected = (Math.atan2(known.u, known.v) * 180 / Math.PI + 360) % 360;
    assert.ok(Math.abs(towards - expected) <= 1, `towards ${towards}, file ${expected}`);
    assert.match(text, new RegExp(`east ${known.u.toFixed(1)} cm/s, north ${known.v.toFixed(1)} cm/s`));
    assert.match(text, /measured/);
    // Start and end: the time in UTC from the day of 2025, and the position.
    const start = new Date(Date.UTC(2025, 0, 1) + (known.t1 - 1) * 86400000);
    const shownStart = new Date(text.match(/Start\s+(\S+Z)/)[1]);
    assert.ok(Math.abs(shownStart - start) <= 2000, `start ${shownStart.toISOString()} against ${start.toISOString()}`);
    assert.ok(text.includes(`${degMin(known.lat1, 'N', 'S')} ${degMin(known.lon1, 'E', 'W')}`), text);
    assert.ok(text.includes(`${degMin(known.lat2, 'N', 'S')} ${degMin(known.lon2, 'E', 'W')}`), text);
    assert.match(text, /Over ground\s+[\d.]+ km at [\d.]+ cm\/s/);

    assert.deepEqual(await shownDive(page), { dive: 42, haloShown: true, haloMatches: true });
    const box = await page.locator('#box').boundingBox();
    const gap = Math.max(box.x - at.x, at.x - (box.x + box.width), box.y - at.y, at.y - (box.y + box.height));
    assert.ok(gap >= 0 && gap < 40, `the box is ${gap} px from the pointer`);

    // Off every dive (the frame's top left corner): the box goes.
    const frame = await page.locator('#map').boundingBox();
    await page.mouse.move(frame.x + 5, frame.y + 5);
    assert.equal(await boxText(page), null);
    assert.equal(await shownDive(page), null);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the arrow and a few pixels beside the thin segment count as the dive', async () => {
    const { page } = await open('sample');
    const cases = [
      { what: 'near the tip of the newest dive\'s arrow', dive: 150, where: { arrow: true, along: 0.85 } },
      { what: '4 px beside the newest dive\'s segment', dive: 150, where: { along: 0.5, side: 4 } },
      { what: '4 px on the other side', dive: 150, where: { along: 0.5, side: -4 } },
    ];
    for (const c of cases) {
      const at = await pointOn(page, c.dive, c.where);
      await page.mouse.move(at.x, at.y);
      const text = await boxText(page);
      assert.ok(text && text.startsWith(`Dive ${c.dive} (newest)`), `${c.what}: ${text}`);
      assert.equal((await shownDive(page)).dive, c.dive, c.what);
      await page.mouse.move(1, 1);
    }
    await page.close();
  });

  test('a segment wins over another dive\'s arrow passing about as near', async () => {
    const { page } = await open('sample');
    // A point 2 px beside a segment where another dive's arrow passes
    // nearer still, and no other segment comes within 5 px.
    const found = await page.evaluate(() => {
      const m = document.querySelector('#map > svg').getScreenCTM();
      const ends = (p) => {
        const [x1, y1, x2, y2] = p.getAttribute('d').match(/-?[\d.]+/g).map(Number);
        return [m.a * x1 + m.e, m.d * y1 + m.f, m.a * x2 + m.e, m.d * y2 + m.f];
      };
      const dist = ([x1, y1, x2, y2], x, y) => {
        const dx = x2 - x1, dy = y2 - y1, l2 = dx * dx + dy * dy;
        const t = l2 > 0 ? Math.max(0, Math.min(1, ((x - x1) * dx + (y - y1) * dy) / l2)) : 0;
        return Math.hypot(x - x1 - t * dx, y - y1 - t * dy);
      };
      const dives = Array.from(document.querySelectorAll('#dives > g'), (g) => ({
        dive: Number(g.dataset.dive),
        seg: ends(g.querySelector('path:not(.a)')),
        arw: g.querySelector('path.a') ? ends(g.querySelector('path.a')) : null,
      }));
      for (const d of dives) {
        const [x1, y1, x2, y2] = d.seg;
        const len = Math.hypot(x2 - x1, y2 - y1);
        if (len < 3) continue;
        for (const side of [2, -2]) {
          const x = (x1 + x2) / 2 - ((y2 - y1) / len) * side, y = (y1 + y2) / 2 + ((x2 - x1) / len) * side;
          const arrow = dives.find((o) => o !== d && o.arw && dist(o.arw, x, y) < 1);
          const crowded = dives.some((o) => o !== d && dist(o.seg, x, y) < 5);
          if (arrow && !crowded) return { dive: d.dive, arrow: arrow.dive, x, y };
        }
      }
      return null;
    });
    assert.ok(found, 'no segment of the sample has another dive\'s arrow beside it');
    await page.mouse.move(found.x, found.y);
    assert.match(await boxText(page) ?? '', new RegExp(`^Dive ${found.dive}\\b`), `arrow of dive ${found.arrow} nearer`);
    await page.close();
  });

  test('the overlay lies on the drawn track: under a segment\'s middle the map shows the track\'s colour', async () => {
    const { page } = await open('sample');
    for (const dive of [1, 42, 100, 150]) {
      const at = await pointOn(page, dive);
      const shot = path.join(WORK, `px-${dive}.png`);
      await page.screenshot({ path: shot, clip: { x: Math.round(at.x) - 2, y: Math.round(at.y) - 2, width: 5, height: 5 } });
      const pixels = execFileSync('convert', [shot, '-depth', '8', 'txt:-']).toString()
        .split('\n').map((l) => l.match(/\((\d+),(\d+),(\d+)/)).filter(Boolean).map((m) => m.slice(1).map(Number));
      // Within 2 pixels, the track's blue or green (the two colours of the
      // days), not the red arrows, the black labels or the grey sea.
      const track = pixels.some(([r, g, b]) => r < 80 && Math.max(g, b) > 180 && Math.min(g, b) < 80);
      assert.ok(track, `dive ${dive}: ${JSON.stringify(pixels)}`);
    }
    await page.close();
  });

  test('the box says whether the current was measured, filled or smoothed', async () => {
    const dives = readSci(path.join(SRC, 'data/sample.SCI'));
    assert.equal(dives[44].flag, 9);  // dive 45: no current in the file
    for (const [name, dive, kind] of [['sample', 42, 'measured'], ['sample', 45, 'filled'], ['smoothed', 42, 'smoothed']]) {
      const { page } = await open(name);
      const at = await pointOn(page, dive);
      await page.mouse.move(at.x, at.y);
      const text = await boxText(page);
      assert.match(text, new RegExp(`^Dive ${dive}\\b[^]*cm/s towards \\d+\u00b0, ${kind}\\n`), `${name}, dive ${dive}`);
      await page.close();
    }
  });

  test('a page that knows days only words them as days of the year', async () => {
    const known = readSci(path.join(SRC, 'tests/fixtures/golden/landscape/mission.SCI'))[4];
    const { page } = await open('landscape');
    const at = await pointOn(page, known.dive);
    await page.mouse.move(at.x, at.y);
    const text = await boxText(page);
    assert.match(text, new RegExp(`^Dive ${known.dive}\\b`));
    assert.ok(text.includes(`day ${known.t1.toFixed(3)}`), text);
    assert.ok(text.includes(`day ${known.t2.toFixed(3)}`), text);
    await page.close();
  });

  test('a dive whose start has no date shows its day, as the table does, and the page goes on', async () => {
    const { page, errors } = await open('farDay');
    const at = await pointOn(page, 2);
    await page.mouse.move(at.x, at.y);
    const text = await boxText(page) ?? '';
    assert.match(text, /^Dive 2\b/);
    assert.match(text, /Start\s+day 1e\+30 /);
    assert.match(text, /End\s+2025-07-20T09:18:43Z /);
    // A time beyond any date in the page's data (as an older page may
    // hold one) is no time to the script either: a dash, no exception.
    await page.evaluate(() => { document.querySelector('#dives > g[data-dive="3"]').dataset.t0 = '8.64e34'; });
    await page.focus('#map');
    await page.keyboard.press('ArrowRight');
    assert.match(await boxText(page) ?? '', /^Dive 3\b[^]*Start\s+\u2014 /);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a tap on a touch screen shows the dive', async () => {
    // Touch input as the screen sends it, through the DevTools protocol.
    const { page } = await open('sample');
    const cdp = await page.context().newCDPSession(page);
    const at = await pointOn(page, 42);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: at.x, y: at.y }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    assert.match(await boxText(page) ?? '', /^Dive 42\b/);
    await page.close();
  });
});

describe('zoom and pan', () => {
  test('the wheel zooms about the pointer, lines keep their width, double-click shows the whole map', async () => {
    const { page } = await open('sample');
    const whole = await view(page);
    // A point inside the map, away from its edges; whole pixels, as a
    // wheel event gives the pointer's place.
    const near = await pointOn(page, 90);
    const p = { x: Math.round(near.x), y: Math.round(near.y) };
    const u = toUser(whole, p);
    const width = () => page.evaluate(() => {
      // The screen width of the drawing's first stroked path.
      const svg = document.querySelector('#map > svg');
      for (const el of svg.querySelectorAll(':scope > g[id^="surface"] path')) {
        const cs = getComputedStyle(el);
        if (cs.stroke !== 'none') return parseFloat(cs.strokeWidth) * el.getScreenCTM().a;
      }
      return null;
    });
    const restWidth = await width();
    await page.mouse.move(p.x, p.y);
    await page.mouse.wheel(0, -400);
    await page.waitForFunction((vb) => document.querySelector('#map > svg').getAttribute('viewBox') !== vb, whole.viewBox);
    const zoomed = await view(page);
    assert.ok(zoomed.a > whole.a * 1.5, `scale ${whole.a} -> ${zoomed.a}`);
    const q = toClient(zoomed, u);
    assert.ok(Math.hypot(q.x - p.x, q.y - p.y) < 1, `the point under the pointer moved to ${q.x}, ${q.y} from ${p.x}, ${p.y}`);
    assert.ok(Math.abs((await width()) - restWidth) < 0.02 * restWidth, 'the line width changed with the zoom');

    // A drag moves the map with the pointer.
    await page.mouse.down();
    await page.mouse.move(p.x + 60, p.y + 40, { steps: 5 });
    await page.mouse.up();
    const dragged = toClient(await view(page), u);
    assert.ok(Math.hypot(dragged.x - p.x - 60, dragged.y - p.y - 40) < 1, `after the drag: ${dragged.x}, ${dragged.y}`);

    await page.mouse.dblclick(p.x, p.y);
    assert.equal((await view(page)).viewBox, whole.viewBox);
    assert.equal(await width(), restWidth);

    // And the button, after zooming out of bounds is refused: the whole
    // map is as far out as it goes.
    await page.mouse.wheel(0, 800);
    assert.equal((await view(page)).viewBox, whole.viewBox);
    await page.mouse.wheel(0, -400);
    assert.notEqual((await view(page)).viewBox, whole.viewBox);
    await page.click('#reset');
    assert.equal((await view(page)).viewBox, whole.viewBox);
    await page.close();
  });

  test('two fingers spreading zoom in about their middle', async () => {
    const { page } = await open('sample');
    const whole = await view(page);
    const mid = await pointOn(page, 90);
    const u = toUser(whole, mid);
    const cdp = await page.context().newCDPSession(page);
    const fingers = (d) => [{ x: mid.x - d, y: mid.y, id: 1 }, { x: mid.x + d, y: mid.y, id: 2 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: fingers(20) });
    for (const d of [30, 40, 50, 60]) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: fingers(d) });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    const zoomed = await view(page);
    assert.ok(Math.abs(zoomed.a / whole.a - 3) < 0.05, `scale ${zoomed.a / whole.a}, the fingers spread 3 times`);
    const q = toClient(zoomed, u);
    assert.ok(Math.hypot(q.x - mid.x, q.y - mid.y) < 1.5, `the middle moved to ${q.x}, ${q.y} from ${mid.x}, ${mid.y}`);
    await page.close();
  });
});

describe('the keyboard', () => {
  test('arrow keys step from dive to dive with the box and the highlight; the view follows', async () => {
    const { page } = await open('sample');
    await page.focus('#map');
    const steps = [
      ['ArrowRight', 1], ['ArrowRight', 2], ['ArrowDown', 3], ['ArrowLeft', 2], ['End', 150], ['ArrowUp', 149],
      ['ArrowRight', 150], ['ArrowRight', 150], ['Home', 1], ['ArrowLeft', 1],
    ];
    for (const [key, dive] of steps) {
      await page.keyboard.press(key);
      const text = await boxText(page);
      assert.ok(text && text.startsWith(`Dive ${dive}`), `${key}: ${text}`);
      assert.deepEqual(await shownDive(page), { dive, haloShown: true, haloMatches: true }, key);
    }
    // The pointer moving over nothing leaves a dive chosen by key shown.
    await page.mouse.move(3, 300);
    assert.match(await boxText(page) ?? '', /^Dive 1\b/);
    await page.keyboard.press('Escape');
    assert.equal(await boxText(page), null);

    // Zoomed in on the first dives, End brings the newest into view.
    const first = await pointOn(page, 1);
    await page.mouse.move(first.x, first.y);
    await page.mouse.wheel(0, -1200);
    await page.focus('#map');
    await page.keyboard.press('End');
    const inView = await page.evaluate(() => {
      const r = document.getElementById('map').getBoundingClientRect();
      const b = document.querySelector('#dives > g[data-dive="150"] path').getBoundingClientRect();
      const x = b.x + b.width / 2, y = b.y + b.height / 2;
      return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
    });
    assert.ok(inView, 'the newest dive stayed out of the view');
    await page.close();
  });
});

describe('the page', () => {
  test('stands alone, names the mission and the dives, and marks the newest dive on top', async () => {
    const { page, requests, errors } = await open('sample');
    assert.deepEqual(requests, [pathToFileURL(pages.sample).href]);
    assert.deepEqual(errors, []);
    assert.equal(await page.title(), 'sample.SCI: dives 1\u2013150');
    const marks = await page.evaluate(() => {
      const newest = document.getElementById('newest');
      const dives = document.querySelectorAll('#dives > g');
      const line = newest.querySelector('path:not(.case)');
      return {
        newest: newest.dataset.dive,
        last: dives[dives.length - 1].dataset.dive,
        count: dives.length,
        onTop: newest.nextElementSibling.id === 'halo' && newest.previousElementSibling.id === 'dives',
        ringAtEnd: line.getAttribute('d').endsWith(`L${newest.querySelector('circle').getAttribute('cx')} ${newest.querySelector('circle').getAttribute('cy')}`),
        latest: document.getElementById('latest').textContent,
      };
    });
    // Every dive with both positions is drawn (dive 130 has no end).
    const drawn = readSci(path.join(SRC, 'data/sample.SCI')).filter((d) => d.lon1 > -990 && d.lon2 > -990).length;
    assert.equal(drawn, 149);
    assert.deepEqual(marks, { newest: '150', last: '150', count: drawn, onTop: true, ringAtEnd: true, latest: 'Newest: dive 150' });
    await page.close();
  });

  test('a range with no dive drawn has nothing to point at or step to, and no newest', async () => {
    const { page, errors } = await open('undrawn');
    assert.equal(await page.title(), 'sample.SCI: dive 130');
    assert.equal(await page.evaluate(() => document.querySelectorAll('#dives > g, #newest, #latest').length), 0);
    await page.focus('#map');
    for (const key of ['ArrowRight', 'ArrowLeft', 'End']) await page.keyboard.press(key);
    const frame = await page.locator('#map').boundingBox();
    await page.mouse.move(frame.x + frame.width / 2, frame.y + frame.height / 2);
    assert.equal(await boxText(page), null);
    assert.deepEqual(errors, []);
    await page.close();
  });

  // The map area of the page at rest against the program's PNG of the
  // same size: the same picture at the formats test's limit. A map without
  // its dive labels must not pass.
  for (const [name, width, control] of [['sample', 720, ['--label-every', '0']], ['landscape', 900, null]]) {
    test(`at rest the ${name} map is the PNG's picture`, async (t) => {
      const { page } = await open(name, { width, height: 1000 });
      const box = await page.locator('#map').boundingBox();
      const clip = { x: Math.round(box.x), y: Math.round(box.y), width: Math.round(box.width), height: Math.round(box.height) };
      const shot = path.join(WORK, `${name}-shot.png`);
      await page.screenshot({ path: shot, clip });
      const d = differingTenths(makePng(name, clip.width, clip.height), shot);
      t.diagnostic(`${name}: the page differs from the PNG in ${d} tenths of a per mille of its pixels`);
      assert.ok(d <= LIMIT_TENTHS, `${name}: ${d} tenths of a per mille differ`);
      if (control) {
        const c = differingTenths(makePng(name, clip.width, clip.height, control), shot);
        t.diagnostic(`${name}: the map with ${control.join(' ')} differs in ${c}`);
        assert.ok(c > LIMIT_TENTHS, `${name}: the map with ${control.join(' ')} differs in only ${c}`);
      }
      await page.close();
    });
  }
});
