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
  // As sample and landscape, opening on the whole page.
  samplePage: {
    dir: () => path.join(SRC, 'data'), sci: 'sample.SCI', bathy: 'sample.bathy', first: 1, last: 150, year: 2025,
    extra: ['--fit', 'page'],
  },
  landscapePage: {
    dir: () => path.join(SRC, 'tests/fixtures/golden/landscape'), sci: 'mission.SCI', bathy: 'mission.bathy',
    first: 1, last: 12, extra: ['--fit', 'page'],
  },
  // The sample with the pilot's targets written for it.
  targets: {
    dir: () => path.join(SRC, 'data'), sci: 'sample.SCI', bathy: 'sample.bathy', first: 1, last: 150, year: 2025,
    extra: ['--targets', path.join(SRC, 'data/sample.targets')],
  },
  // The same route, its targets named to break a page that would not
  // escape them (HOSTILE_NAMES).
  hostile: {
    dir: () => path.join(SRC, 'data'), sci: 'sample.SCI', bathy: 'sample.bathy', first: 1, last: 150, year: 2025,
    extra: ['--targets', path.join(WORK, 'hostile-targets.csv')],
  },
  // A mission drifting from 179.6 E across 180 to 179.6 W.
  fiji: {
    dir: () => SRC, sci: 'tests/fixtures/sci/fiji_v4.SCI', bathy: 'tests/fixtures/bathy/fiji.bathy', first: 1, last: 40,
    year: 2025,
  },
  // Dive 2 starts on day 1E30 of 2025, a time no date holds.
  farDay: {
    dir: () => SRC, sci: 'tests/fixtures/sci/far_day_v4.SCI', bathy: 'data/sample.bathy', first: 1, last: 3, year: 2025,
  },
};

// Names a targets file may give that would end the page's data, open a
// comment or run script of their own if the page did not escape them, in
// the order of data/sample.targets' SLOPE, CANYON and SEAMOUNT, at their
// places and radii.
const HOSTILE_NAMES = [
  '</script><script>window.injected=(window.injected||0)+1</script>',
  '<!--<script>',
  '</pre><img src=x onerror=window.injected=2>&lt;b&gt; </SCRIPT ><svg onload=window.injected=3>',
];
const SAMPLE_NAMES = ['SLOPE', 'CANYON', 'SEAMOUNT'];
fs.writeFileSync(path.join(WORK, 'hostile-targets.csv'), 'name,lat,lon,radius_m\n' +
  `${HOSTILE_NAMES[0]},${43 + 40 / 60},${10 + 54 / 60},2000\n` +
  `${HOSTILE_NAMES[1]},${43 + 18 / 60},${11 + 2 / 60},2000\n` +
  `${HOSTILE_NAMES[2]},${42 + 54 / 60},${11 + 16 / 60},3000\n`);

function makePage(name) {
  const c = CASES[name];
  const out = path.join(WORK, `${name}.html`);
  execFileSync(TRACK, ['--dives', `${c.first},${c.last}`, ...(c.year ? ['--year', String(c.year)] : []),
    ...(c.extra || []), '-o', out,
    path.join(c.dir(), c.sci), path.join(c.dir(), c.bathy)], { stdio: ['ignore', 'ignore', 'inherit'] });
  return out;
}

// The dive table of the same run, as -o x.csv writes it: its bytes.
function makeCsv(name) {
  const c = CASES[name];
  const out = path.join(WORK, `${name}.csv`);
  execFileSync(TRACK, ['--dives', `${c.first},${c.last}`, ...(c.year ? ['--year', String(c.year)] : []),
    ...(c.extra || []), '-o', out,
    path.join(c.dir(), c.sci), path.join(c.dir(), c.bathy)], { stdio: ['ignore', 'ignore', 'inherit'] });
  return fs.readFileSync(out);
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

  test('flags in the open: the box and the table say what a dive\'s current is, and such arrows are hollow', async () => {
    const csv = makeCsv('sample').toString().split('\n').map((l) => l.split(','));
    const row = (dive) => csv.find((r) => r[0] === String(dive));
    // In the table: dive 100 has a current in the file, flagged bad (9)
    // and left out of the current kinds; dive 82's current was filled.
    assert.deepEqual([row(100).at(-2), row(100).at(-1), row(82).at(-1), row(42).at(-1)], ['9', '', 'filled', 'measured']);
    const { page } = await open('sample', { width: 1280, height: 800 });
    const cases = [
      [100, 'bad (flag 9), not used', true], [82, 'filled: no value for this dive', true], [42, null, false],
    ];
    await page.click('#show-table');
    for (const [dive, note, hollow] of cases) {
      await page.mouse.move(1, 1);
      const at = await pointOn(page, dive);
      await page.mouse.move(at.x, at.y);
      const text = await boxText(page) ?? '';
      assert.match(text, new RegExp(`^Dive ${dive}\\b`));
      if (note) assert.match(text, new RegExp(`\\nNote\\s+${note.replace(/[()]/g, '\\$&')}$`), text);
      else assert.doesNotMatch(text, /Note/, text);
      assert.equal(await page.locator(`#table tbody tr[data-dive="${dive}"] td`).last().innerText(), note ?? '');
      const fill = await page.evaluate((dive) => {
        const p = document.querySelector(`#arrows path[data-dive="${dive}"]`);
        return p ? getComputedStyle(p).fill : null;
      }, dive);
      if (fill !== null) assert.equal(fill === 'rgb(255, 255, 255)', hollow, `dive ${dive}: arrow filled ${fill}`);
      else assert.ok(hollow, `dive ${dive}: no arrow`);
    }
    assert.equal(await page.locator('#table thead th').last().innerText(), 'note');
    await page.close();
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

    // Zoomed out, the whole page is as far out as it goes; the button
    // brings back the map at rest.
    await page.mouse.wheel(0, 800);
    const out = await view(page);
    await page.mouse.wheel(0, 800);
    assert.equal((await view(page)).viewBox, out.viewBox);
    assert.ok(await page.evaluate(() => {
      const r = document.getElementById('map').getBoundingClientRect();
      const s = document.querySelector('#map > svg').getScreenCTM();
      const [w, h] = [576, 720].map((v, i) => v * (i ? s.d : s.a));
      return s.e >= r.left - 0.5 && s.f >= r.top - 0.5 && s.e + w <= r.right + 0.5 && s.f + h <= r.bottom + 0.5;
    }), `zoomed out, the whole page is not in view: ${out.viewBox}`);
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

// The screens a pilot reads the page on: a laptop, a phone upright and on
// its side.
const SCREENS = [['desktop', 1280, 800], ['phone portrait', 390, 844], ['phone landscape', 844, 390]];

// The map's frame with its labels (the page's data-frame) and the map's
// area, client pixels.
const frameAndArea = (page) => page.evaluate(() => {
  const map = document.getElementById('map');
  const [x, y, w, h] = map.dataset.frame.split(' ').map(Number);
  const m = map.querySelector('svg').getScreenCTM();
  const r = map.getBoundingClientRect();
  return {
    frame: { left: m.a * x + m.e, top: m.d * y + m.f, right: m.a * (x + w) + m.e, bottom: m.d * (y + h) + m.f },
    area: { left: r.left, top: r.top, right: r.right, bottom: r.bottom },
  };
});

describe('the page fits its screen', () => {
  for (const [screen, width, height] of SCREENS) {
    test(`${screen}: the map's frame with its labels fills the map's area, on load and on resize`, async () => {
      for (const name of ['sample', 'landscape']) {
        const { page, errors } = await open(name, { width: height, height: width });
        await page.setViewportSize({ width, height });  // turned: the page fits again
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        const { frame, area } = await frameAndArea(page);
        const across = (frame.right - frame.left) / (area.right - area.left);
        const up = (frame.bottom - frame.top) / (area.bottom - area.top);
        assert.ok(Math.max(across, up) >= 0.99, `${name}: the frame covers ${across} across, ${up} up`);
        for (const side of ['left', 'top']) assert.ok(frame[side] >= area[side] - 0.5, `${name}: cut at the ${side}`);
        for (const side of ['right', 'bottom']) assert.ok(frame[side] <= area[side] + 0.5, `${name}: cut at the ${side}`);
        assert.deepEqual(errors, []);
        await page.close();
      }
    });

    test(`${screen}: a tapped dive near each edge of the window has its box wholly inside it`, async () => {
      const { page } = await open('sample', { width, height });
      const cdp = await page.context().newCDPSession(page);
      // The dives whose segments' middles lie farthest left, right, up and
      // down on the screen.
      const edges = await page.evaluate(() => {
        const m = document.querySelector('#map > svg').getScreenCTM();
        const mids = Array.from(document.querySelectorAll('#dives > g'), (g) => {
          const [x1, y1, x2, y2] = g.querySelector('path').getAttribute('d').match(/-?[\d.]+/g).map(Number);
          return { dive: Number(g.dataset.dive), x: m.a * (x1 + x2) / 2 + m.e, y: m.d * (y1 + y2) / 2 + m.f };
        });
        const most = (f) => mids.reduce((a, b) => (f(b) > f(a) ? b : a));
        return [most((p) => -p.x), most((p) => p.x), most((p) => -p.y), most((p) => p.y)];
      });
      for (const at of edges) {
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: at.x, y: at.y }] });
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        const b = await page.evaluate(() => {
          const box = document.getElementById('box');
          return box.hidden ? null : box.getBoundingClientRect().toJSON();
        });
        assert.ok(b, `dive ${at.dive}: no box`);
        assert.ok(b.left >= 0 && b.top >= 0 && b.right <= width && b.bottom <= height,
          `dive ${at.dive} at ${at.x}, ${at.y}: box ${JSON.stringify(b)} outside ${width}x${height}`);
      }
      await page.close();
    });
  }

  test('--fit page opens on the whole page, wholly in view and filling the map\'s area one way', async () => {
    const { page } = await open('samplePage', { width: 1280, height: 800 });
    const fit = await page.evaluate(() => {
      const r = document.getElementById('map').getBoundingClientRect();
      const s = document.querySelector('#map > svg').getScreenCTM();
      return { left: s.e - r.left, top: s.f - r.top, right: r.right - (s.e + 576 * s.a), bottom: r.bottom - (s.f + 720 * s.d) };
    });
    assert.ok(Object.values(fit).every((gap) => gap > -0.5), JSON.stringify(fit));
    assert.ok(Math.min(fit.top, fit.bottom) < 0.5, `the page does not fill the height: ${JSON.stringify(fit)}`);
    await page.close();
  });
});

describe('zoom keeps things readable', () => {
  // An arrow's length on the screen: the diagonal of its box.
  const arrowLength = (page, dive) => page.evaluate((dive) => {
    const b = document.querySelector(`#arrows path[data-dive="${dive}"]`).getBoundingClientRect();
    return Math.hypot(b.width, b.height);
  }, dive);

  // The size on the screen of each text of the drawing: its box's diagonal.
  const labelSizes = (page) => page.evaluate(() => Array.from(document.querySelectorAll('#labels > path'), (p) => {
    const b = p.getBoundingClientRect();
    return Math.hypot(b.width, b.height);
  }));

  // How far on the screen each text lies from the point it keeps (its
  // data-ax, data-ay): 0 where its box holds it; a dive number lies its
  // arrow's length from the arrow's base.
  const anchorGaps = (page) => page.evaluate(() => Array.from(document.querySelectorAll('#labels > path'), (p) => {
    const b = p.getBoundingClientRect();
    const pt = p.ownerSVGElement.createSVGPoint();
    pt.x = Number(p.dataset.ax);
    pt.y = Number(p.dataset.ay);
    const s = pt.matrixTransform(p.getScreenCTM());
    return Math.hypot(Math.max(b.left - s.x, 0, s.x - b.right), Math.max(b.top - s.y, 0, s.y - b.bottom));
  }));

  for (const [screen, width, height] of SCREENS) {
    test(`${screen}: zoomed 8 times by the wheel, the current arrows and the lettering keep their size on the screen`, async () => {
      const { page } = await open('sample', { width, height });
      const rest = { 42: await arrowLength(page, 42), 90: await arrowLength(page, 90) };
      const restLabels = await labelSizes(page);
      const restGaps = await anchorGaps(page);
      const before = (await view(page)).a;
      const at = await pointOn(page, 90, { arrow: true, along: 0 });  // about the arrow's base
      await page.mouse.move(Math.round(at.x), Math.round(at.y));
      for (let i = 0; i < 40 && (await view(page)).a < 7.9 * before; i++) await page.mouse.wheel(0, -50);
      const zoomed = (await view(page)).a / before;
      assert.ok(Math.abs(zoomed - 8) < 0.8, `zoomed ${zoomed} times`);
      for (const dive of [42, 90]) {
        const now = await arrowLength(page, dive);
        assert.ok(Math.abs(now / rest[dive] - 1) <= 0.2, `dive ${dive}: ${rest[dive]} px at rest, ${now} px zoomed`);
      }
      // Every text of the drawing (frame labels, dive numbers, caption),
      // in view or not, is as large on the screen as at rest.
      const zoomedLabels = await labelSizes(page);
      assert.ok(restLabels.length > 30, `${restLabels.length} texts`);
      assert.equal(zoomedLabels.length, restLabels.length);
      restLabels.forEach((r, i) => assert.ok(r > 2 && Math.abs(zoomedLabels[i] / r - 1) <= 0.2, `text ${i}: ${r} px at rest, ${zoomedLabels[i]} px zoomed`));
      // And each stays where it was beside what it labels: a frame label
      // at the frame, a dive number at its arrow's tip.
      const zoomedGaps = await anchorGaps(page);
      restGaps.forEach((g, i) => assert.ok(Math.abs(zoomedGaps[i] - g) <= 0.2 * g + 3,
        `text ${i}: ${g} px from its point at rest, ${zoomedGaps[i]} px zoomed`));
      // The arrow still takes the pointer where it is drawn: near its tip.
      const tip = await page.evaluate(() => {
        const p = document.querySelector('#arrows path[data-dive="90"]');
        const m = p.getScreenCTM();
        const [x, y] = p.getAttribute('d').match(/-?[\d.]+/g).slice(6, 8).map(Number);  // the tip
        return { x: m.a * x + m.c * y + m.e, y: m.b * x + m.d * y + m.f };
      });
      await page.mouse.move(tip.x, tip.y);
      assert.match(await boxText(page) ?? '', /^Dive 90\b/);
      await page.close();
    });
  }

  test('the drawing\'s own arrows give way to the page\'s: one per drawn arrow, none of the drawing\'s red shown', async () => {
    const { page } = await open('sample');
    const counts = await page.evaluate(() => ({
      page: document.querySelectorAll('#arrows path').length,
      drawn: document.querySelectorAll('#dives path.a').length,
      red: Array.from(document.querySelectorAll('#map > svg path')).filter((p) => {
        const cs = getComputedStyle(p);
        return !p.closest('#arrows') && cs.display !== 'none' && cs.fill === 'rgb(255, 0, 0)';
      }).length,
    }));
    assert.ok(counts.drawn > 100);
    assert.deepEqual(counts, { page: counts.drawn, drawn: counts.drawn, red: 0 });
    await page.close();
  });
});

describe('what is newest and the mission\'s figures', () => {
  // A page whose clock reads `now` (ms since 1970).
  async function openAt(name, now) {
    const page = await browser.newPage();
    await page.addInitScript((now) => { Date.now = () => now; }, now);
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(pathToFileURL(pages[name]).href);
    return page;
  }

  test('the header says when the newest dive ended, in UTC, and how long ago when the page is viewed', async () => {
    const newest = readSci(path.join(SRC, 'data/sample.SCI')).at(-1);
    assert.equal(newest.dive, 150);
    // Its end: a day of 2025 in the file; to the minute, as the header words it.
    const end = Date.UTC(2025, 0, 1) + (newest.t2 - 1) * 86400e3;
    const minute = new Date(Math.floor(Math.round(end / 1000) / 60) * 60e3).toISOString();
    const ended = `Newest: dive 150, ended ${minute.slice(0, 10)} ${minute.slice(11, 16)} UTC`;
    // Past twice the time between the last dives' ends, the word "late".
    for (const [later, age] of [[20.5 * 60e3, '20 min ago'], [3.4 * 3600e3, '3 h ago'], [50 * 3600e3, '2 days ago late']]) {
      const page = await openAt('sample', end + later);
      assert.equal(await page.locator('#latest').innerText(), `${ended}, ${age}`);
      await page.close();
    }
    // Days of the year only: the day, and no age.
    const last = readSci(path.join(SRC, 'tests/fixtures/golden/landscape/mission.SCI')).at(-1);
    const page = await openAt('landscape', Date.now());
    assert.equal(await page.locator('#latest').innerText(), `Newest: dive ${last.dive}, ended day ${last.t2.toFixed(3)}`);
    await page.close();
  });

  test('the mission\'s figures are those of the table\'s rows', async () => {
    const [head, ...rows] = makeCsv('sample').toString().trim().split('\n').map((l) => l.split(','));
    const col = (name) => head.indexOf(name);
    const num = (r, name) => (r[col(name)] === '' ? NaN : Number(r[col(name)]));
    const t = (r, name) => Date.parse(r[col(name)]) / 1000;
    const km = rows.reduce((s, r) => s + (Number.isFinite(num(r, 'distance_km')) ? num(r, 'distance_km') : 0), 0);
    let timedKm = 0, seconds = 0;
    for (const r of rows) {
      const s = t(r, 'end_time') - t(r, 'start_time');
      if (Number.isFinite(num(r, 'distance_km')) && s > 0) { timedKm += num(r, 'distance_km'); seconds += s; }
    }
    const measured = rows.filter((r) => r[col('current')] === 'measured');
    const east = measured.reduce((s, r) => s + num(r, 'current_east_cm_s'), 0) / measured.length;
    const north = measured.reduce((s, r) => s + num(r, 'current_north_cm_s'), 0) / measured.length;
    const days = (Math.max(...rows.map((r) => t(r, 'end_time')).filter(Number.isFinite)) -
      Math.min(...rows.map((r) => t(r, 'start_time')).filter(Number.isFinite))) / 86400;
    const towards = Math.round((Math.atan2(east, north) * 180 / Math.PI + 360) % 360) % 360;
    const expected = [`150 dives`, `${days.toFixed(1)} days`, `${km.toFixed(1)} km over ground`,
      `mean ${(timedKm * 1e5 / seconds).toFixed(1)} cm/s over ground`,
      `mean current ${Math.hypot(east, north).toFixed(1)} cm/s towards ${towards}\u00b0`].join(' \u00b7 ');
    const { page } = await open('sample');
    assert.equal(await page.locator('#figures').innerText(), expected);
    assert.ok(km > 100 && days > 10, expected);  // a real mission's figures, not zeros
    await page.close();
  });
});

describe('the pilot\'s targets', () => {
  // The arrival as the header and the box word it: the table's ISO time
  // to the nearest minute.
  function toMinute(iso) {
    const t = new Date(Math.round(Date.parse(iso) / 60e3) * 60e3).toISOString();
    return `${t.slice(0, 10)} ${t.slice(11, 16)} UTC`;
  }

  test('the header names the next target, its distance and the headway; a dive\'s box its progress', async () => {
    const [head, ...rows] = makeCsv('targets').toString().trim().split('\n').map((l) => l.split(','));
    const cell = (r, name) => r[head.indexOf(name)];
    const newest = rows.at(-1);
    assert.equal(cell(newest, 'dive'), '150');
    const { page, errors } = await open('targets');
    // Dives 148 to 150 lost ground: no arrival, and the mean of their
    // speeds made good.
    assert.equal(cell(newest, 'progress'), 'losing ground');
    assert.equal(cell(newest, 'eta'), '');
    assert.equal(await page.locator('#next').innerText(),
      `next: ${cell(newest, 'target')}, ${Number(cell(newest, 'target_distance_km')).toFixed(1)} km, ` +
      'losing ground (\u22126.6 cm/s over the last 3 dives)');
    assert.ok((await page.locator('#arrival-rule').innerText()).startsWith(
      'Arrival: at the edge of the target\'s radius, at the speed made good towards it'));
    // Dive 42 steers for the second target, on its way there.
    const row = rows.find((r) => cell(r, 'dive') === '42');
    const at = await pointOn(page, 42);
    await page.mouse.move(at.x, at.y);
    const text = await boxText(page);
    assert.ok(text, 'no box');
    assert.ok(text.includes(`Target\t${cell(row, 'target')}, ${Number(cell(row, 'target_distance_km')).toFixed(1)} km`), text);
    assert.ok(text.includes(`Made good\t${Number(cell(row, 'made_good_cm_s')).toFixed(1)} cm/s`), text);
    assert.ok(text.includes(`Progress\t${cell(row, 'progress')} (`), text);
    assert.ok(text.includes(`Arriving\t${toMinute(cell(row, 'eta'))}`), text);
    // Without targets, no such line.
    const plain = await open('sample');
    assert.equal(await plain.page.locator('#next').count(), 0);
    await plain.page.close();
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('hostile target names stay text: one script runs, the page\'s own, and the figures are those of the plain names', async () => {
    const { page, errors, requests } = await open('hostile', { width: 1280, height: 800 });
    const plain = await open('targets', { width: 1280, height: 800 });
    const named = (text) => SAMPLE_NAMES.reduce((t, n, i) => t.replaceAll(n, HOSTILE_NAMES[i]), text);
    // No script but the page's: one script element, nothing it did not
    // make, no handler run; and the page's script ran (the figures).
    assert.equal(await page.evaluate(() => window.injected), undefined);
    assert.equal(await page.evaluate(() => document.scripts.length), 1);
    assert.equal(await page.locator('img, svg[onload], iframe, object, embed').count(), 0);
    assert.notEqual(await page.locator('#figures').innerText(), '');
    assert.equal(await page.locator('#figures').innerText(), await plain.page.locator('#figures').innerText());
    assert.equal(await page.locator('#next').innerText(), named(await plain.page.locator('#next').innerText()));
    // The box of dive 42 and the whole table read as with the plain names.
    for (const p of [page, plain.page]) {
      const at = await pointOn(p, 42);
      await p.mouse.move(at.x, at.y);
    }
    assert.equal(await boxText(page), named(await boxText(plain.page)));
    await page.click('#show-table');
    await plain.page.click('#show-table');
    const cells = (p) => p.locator('#table tbody td').allInnerTexts();
    assert.deepEqual(await cells(page), (await cells(plain.page)).map(named));
    // Save CSV: the bytes of -o x.csv, the names as written.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-csv')]);
    assert.ok(fs.readFileSync(await download.path()).equals(makeCsv('hostile')), 'the saved CSV differs from -o x.csv');
    assert.ok(makeCsv('hostile').toString().includes(`,${HOSTILE_NAMES[1]},`));
    assert.ok(requests.every((u) => u.startsWith('file:') || u.startsWith('blob:')), requests.join(' '));
    assert.deepEqual(errors, []);
    await page.close();
    await plain.page.close();
  });
});

describe('the table of dives', () => {
  test('opens under the map with the CSV\'s values, linked both ways with the map', async () => {
    const csv = makeCsv('sample').toString();
    const { page, errors } = await open('sample', { width: 1280, height: 800 });
    assert.equal(await page.locator('#table').isVisible(), false);
    await page.click('#show-table');
    assert.equal(await page.locator('#table').isVisible(), true);
    // The row of dive 42 reads the CSV's line, cell for cell under the
    // CSV's column names, and a note (none for dive 42).
    const line42 = csv.split('\n').find((l) => l.startsWith('42,')).split(',');
    const names = await page.locator('#table thead th').evaluateAll((ths) => ths.map((th) => th.dataset.column));
    assert.deepEqual([...names].sort(), [...csv.split('\n')[0].split(','), 'note'].sort());
    assert.deepEqual(await page.locator('#table thead th button').allInnerTexts(), names);
    const cells = await page.locator('#table tbody tr[data-dive="42"] td').allInnerTexts();
    assert.deepEqual(Object.fromEntries(names.map((n, i) => [n, cells[i]])),
      Object.fromEntries([...csv.split('\n')[0].split(',').map((n, i) => [n, line42[i]]), ['note', '']]));
    assert.equal(await page.locator('#table tbody tr').count(), csv.trim().split('\n').length - 1);
    // The map's frame still fills the smaller map area.
    const { frame, area } = await frameAndArea(page);
    assert.ok(frame.top >= area.top - 0.5 && frame.bottom <= area.bottom + 0.5, JSON.stringify({ frame, area }));

    // A row under the pointer shows its dive on the map.
    await page.hover('#table tbody tr[data-dive="42"]');
    assert.deepEqual(await shownDive(page), { dive: 42, haloShown: true, haloMatches: true });
    assert.match(await boxText(page) ?? '', /^Dive 42\b/);
    // A dive under the pointer marks its row.
    const at = await pointOn(page, 90);
    await page.mouse.move(at.x, at.y);
    assert.deepEqual(await page.locator('#table tbody tr.on').evaluateAll((rows) => rows.map((r) => r.dataset.dive)), ['90']);
    // A click on a row centres the map on its dive, zoomed in.
    await page.mouse.move(640, 1);
    await page.click('#table tbody tr[data-dive="120"]');
    const centred = await page.evaluate(() => {
      const b = document.querySelector('#dives > g[data-dive="120"] path').getBoundingClientRect();
      const r = document.getElementById('map').getBoundingClientRect();
      return Math.hypot(b.x + b.width / 2 - (r.left + r.width / 2), b.y + b.height / 2 - (r.top + r.height / 2));
    });
    assert.ok(centred < 2, `dive 120 is ${centred} px from the map's middle`);
    assert.deepEqual(await shownDive(page), { dive: 120, haloShown: true, haloMatches: true });
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the Save CSV button saves the bytes of -o x.csv of the same run, from the page itself', async () => {
    for (const name of ['sample', 'farDay']) {
      const { page, requests } = await open(name);
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-csv')]);
      const saved = fs.readFileSync(await download.path());
      assert.ok(saved.equals(makeCsv(name)), `${name}: the saved CSV differs from -o x.csv`);
      assert.equal(download.suggestedFilename(), `${CASES[name].sci.split('/').at(-1).replace(/\.[^.]*$/, '')}.csv`);
      assert.ok(requests.every((u) => u.startsWith('file:') || u.startsWith('blob:')), requests.join(' '));
      await page.close();
    }
  });
});

// Pixels per km of the key's scale bar, and of the map between the
// westmost and eastmost dive starts (the map is linear in degrees), the
// eastmost taken east of the westmost: the short way across 180.
const barAndMapScale = (page) => page.evaluate(() => {
  const bar = document.querySelector('#key .bar').getBoundingClientRect().width;
  const km = parseFloat(document.querySelector('#key-scale span').textContent);
  const m = document.querySelector('#map > svg').getScreenCTM();
  const starts = Array.from(document.querySelectorAll('#dives > g'), (g) => ({
    lon: Number(g.dataset.lon0), lat: Number(g.dataset.lat0),
    x: m.a * Number(g.querySelector('path').getAttribute('d').match(/-?[\d.]+/g)[0]) + m.e,
  }));
  const w = starts.reduce((a, b) => (b.x < a.x ? b : a)), e = starts.reduce((a, b) => (b.x > a.x ? b : a));
  const dlon = e.lon - w.lon + (e.lon < w.lon ? 360 : 0);
  return { bar: bar / km, map: (e.x - w.x) / (dlon * 111.32 * Math.cos((w.lat + e.lat) / 2 * Math.PI / 180)) };
});

describe('the key', () => {
  test('the depth classes in the drawing\'s greys, the track\'s colours, the arrow and a scale bar that follow the zoom', async () => {
    const { page, errors } = await open('sample', { width: 1280, height: 800 });
    const rows = await page.locator('#key li').allInnerTexts();
    assert.deepEqual(rows.slice(0, 4), ['land, no data', '0\u2013200 m', '200\u20131500 m', 'deeper than 1500 m']);
    // Each grey of the key is a colour of the program's own picture.
    const greys = await page.locator('#key .sw').evaluateAll((s) => s.map((e) => getComputedStyle(e).backgroundColor));
    const png = makePng('sample', 576, 720);
    const colours = execFileSync('convert', [png, '-unique-colors', '-depth', '8', 'txt:-']).toString();
    for (const g of greys) {
      const [r, gr, b] = g.match(/\d+/g).map(Number);
      assert.ok(colours.includes(`(${r},${gr},${b})`), `${g} is not a colour of the map`);
    }
    assert.equal(new Set(greys).size, 4);

    // Pixels per km of the scale bar and of the map; of the key's arrow
    // and of dive 42's.
    const measure = async () => ({ ...await barAndMapScale(page), ...await page.evaluate(() => {
      const arrow = document.querySelector('#key-arrow path').getBoundingClientRect().width;
      const cms = parseFloat(document.querySelector('#key-arrow span').textContent.match(/([\d.]+) cm\/s/)[1]);
      const a42 = document.querySelector('#arrows path[data-dive="42"]').getBoundingClientRect();
      const speed42 = Number(document.querySelector('#dives > g[data-dive="42"]').dataset.speed);
      return { arrow: arrow / cms, dive: Math.hypot(a42.width, a42.height) / speed42 };
    }) });
    const rest = await measure();
    const at = await pointOn(page, 90);
    await page.mouse.move(Math.round(at.x), Math.round(at.y));
    for (let i = 0; i < 14; i++) await page.mouse.wheel(0, -50);
    const zoomed = await measure();
    assert.ok(zoomed.map > 3 * rest.map, `zoomed ${zoomed.map / rest.map} times`);
    for (const [when, v] of [['at rest', rest], ['zoomed', zoomed]]) {
      assert.ok(Math.abs(v.bar / v.map - 1) < 0.03, `${when}: the bar ${v.bar} px/km, the map ${v.map}`);
      assert.ok(Math.abs(v.arrow / v.dive - 1) < 0.1, `${when}: the key's arrow ${v.arrow} px per cm/s, dive 42's ${v.dive}`);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('a mission across 180', () => {
  test('the box gives the file\'s positions east and west of 180; the scale bar measures the map the short way', async () => {
    const dives = readSci(path.join(SRC, 'tests/fixtures/sci/fiji_v4.SCI'));
    const { page, errors } = await open('fiji', { width: 1280, height: 800 });
    // Dive 20 crosses 180 (179.98862 E to 179.99577 W), 10 lies east of it, 30 west.
    for (const dive of [10, 20, 30]) {
      const known = dives[dive - 1];
      const at = await pointOn(page, dive);
      await page.mouse.move(at.x, at.y);
      const text = await boxText(page);
      assert.ok(text && new RegExp(`^Dive ${dive}\\b`).test(text), `dive ${dive}: ${text}`);
      for (const [lat, lon] of [[known.lat1, known.lon1], [known.lat2, known.lon2]])
        assert.ok(text.includes(`${degMin(lat, 'N', 'S')} ${degMin(lon, 'E', 'W')}`), `dive ${dive}: ${text}`);
      await page.mouse.move(1, 1);
    }
    assert.ok(dives[19].lon1 > 179 && dives[19].lon2 < -179, 'dive 20 crosses 180 in the file');
    const { bar, map } = await barAndMapScale(page);
    assert.ok(Math.abs(bar / map - 1) < 0.03, `the bar ${bar} px/km, the map ${map}`);
    assert.deepEqual(errors, []);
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
    assert.match(marks.latest, /^Newest: dive 150, ended 2025-08-01 22:58 UTC, \d+ days ago late$/);
    assert.deepEqual(marks, { newest: '150', last: '150', count: drawn, onTop: true, ringAtEnd: true, latest: marks.latest });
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
  // (Pages made with --fit page: they open on the whole page, as the PNG.)
  for (const [name, width, control] of [['samplePage', 720, ['--label-every', '0']], ['landscapePage', 900, null]]) {
    test(`at rest the ${name} map is the PNG's picture`, async (t) => {
      const { page } = await open(name, { width, height: 1000 });
      const box = await page.locator('#map').boundingBox();
      const clip = { x: Math.round(box.x), y: Math.round(box.y), width: Math.round(box.width), height: Math.round(box.height) };
      const shot = path.join(WORK, `${name}-shot.png`);
      // The drawing alone: the page's key over its corner is not of it.
      await page.evaluate(() => { document.getElementById('key').style.display = 'none'; });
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

// ---- The page in a pilot's hand: the screens of a pilot's day, from a
// phone upright or on its side to a wide, low laptop screen.
const PILOT_SCREENS = [['phone portrait', 390, 844], ['phone landscape', 844, 390], ['small laptop', 1024, 768],
  ['laptop', 1280, 800], ['wide low screen', 1366, 600]];
const isPhone = (width, height) => width <= 600 || height <= 500;

// Client rectangles, and whether a point lies inside one (a margin of
// `by` pixels counting as inside).
const rectOf = (page, selector) => page.evaluate((s) => {
  const el = document.querySelector(s);
  return el ? el.getBoundingClientRect().toJSON() : null;
}, selector);
const inside = (p, r, by = 0) => p.x >= r.left - by && p.x <= r.right + by && p.y >= r.top - by && p.y <= r.bottom + by;
const meet = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

// The map's scale now, against the one it opened with.
const scaleNow = async (page) => (await view(page)).a;

// Unfolds the bar's "More" where the screen folds it.
async function unfold(page) {
  if (await page.locator('#more').isVisible() && (await page.locator('#more').getAttribute('aria-expanded')) !== 'true')
    await page.click('#more');
}

// Opens the table of dives, from the fold on a phone.
async function openTable(page) {
  await unfold(page);
  await page.click('#show-table');
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// A page whose clock reads `now` (ms since 1970).
async function openAtClock(name, now, viewport = { width: 1280, height: 800 }) {
  const page = await browser.newPage();
  await page.addInitScript((now) => { Date.now = () => now; }, now);
  await page.setViewportSize(viewport);
  await page.goto(pathToFileURL(pages[name]).href);
  return page;
}

// The dive table as -o x.csv writes it: column names and rows of cells.
function csvTable(name) {
  const [head, ...rows] = makeCsv(name).toString().trim().split('\n').map((l) => l.split(','));
  return { head, rows, cell: (r, c) => r[head.indexOf(c)] };
}

describe('the phone shows the map', () => {
  test('upright, the drawing starts within 130 px of the top; the figures, buttons and key wait behind "More"', async () => {
    for (const name of ['sample', 'targets']) {
      const { page, errors } = await open(name, { width: 390, height: 844 });
      const area = await rectOf(page, '#map');
      assert.ok(area.top <= 130, `${name}: the map starts ${area.top} px down`);
      // The drawing itself (the frame with its labels) starts at once.
      const { frame } = await frameAndArea(page);
      assert.ok(frame.top - area.top < 60, `${name}: the frame starts ${frame.top} px down`);
      for (const s of ['h1', '#latest']) assert.ok(await page.locator(s).isVisible(), `${name}: ${s} hidden`);
      for (const s of ['#figures', '#tools', '#key']) assert.equal(await page.locator(s).isVisible(), false, `${name}: ${s} shown`);
      await page.click('#more');
      for (const s of ['#figures', '#reset', '#show-table', '#save-csv', '#recent', '#key-arrow'])
        assert.ok(await page.locator(s).isVisible(), `${name}: ${s} hidden with the fold open`);
      // The key, in the fold, lies over nothing of the map.
      assert.equal(meet(await rectOf(page, '#key'), await rectOf(page, '#map')), false, `${name}: the key over the map`);
      // A button of the fold does its work on the map, and the fold closes.
      await page.click('#reset');
      assert.equal(await page.locator('#figures').isVisible(), false);
      assert.equal(await page.locator('#more').getAttribute('aria-expanded'), 'false');
      assert.deepEqual(errors, []);
      await page.close();
    }
  });

  test('on its side, the bar stands at the left and the map takes the whole height; larger screens keep their bar', async () => {
    for (const [, width, height] of PILOT_SCREENS) {
      const { page } = await open('targets', { width, height });
      const area = await rectOf(page, '#map'), bar = await rectOf(page, 'header');
      if (width > 600 && height <= 500) {
        assert.ok(area.top <= 0.5 && area.bottom >= height - 0.5, `${width}x${height}: map ${JSON.stringify(area)}`);
        assert.ok(area.left >= bar.right - 0.5, `${width}x${height}: the map starts at ${area.left}, the bar ends at ${bar.right}`);
      } else {
        assert.ok(area.top >= bar.bottom - 0.5, `${width}x${height}: the map under the bar`);
      }
      const folded = isPhone(width, height);
      assert.equal(await page.locator('#more').isVisible(), folded, `${width}x${height}: "More"`);
      for (const s of ['#figures', '#show-table', '#key'])
        assert.equal(await page.locator(s).isVisible(), !folded, `${width}x${height}: ${s}`);
      await page.close();
    }
  });
});

describe('a box never covers its dive', () => {
  // The dives farthest west, east, north and south on the map, and the
  // newest: their segments' middles, SVG units.
  const spread = (page) => page.evaluate(() => {
    const mids = Array.from(document.querySelectorAll('#dives > g'), (g) => {
      const [x1, y1, x2, y2] = g.querySelector('path').getAttribute('d').match(/-?[\d.]+/g).map(Number);
      return { dive: Number(g.dataset.dive), x: (x1 + x2) / 2, y: (y1 + y2) / 2 };
    });
    const most = (f) => mids.reduce((a, b) => (f(b) > f(a) ? b : a));
    const chosen = [most((p) => -p.x), most((p) => p.x), most((p) => -p.y), most((p) => p.y), mids.at(-1)];
    return chosen.filter((d, i) => chosen.findIndex((e) => e.dive === d.dive) === i);
  });

  // The box (or sheet) against the dive's point (SVG units) as drawn now:
  // the point in the map, outside the box; the box in the window. The end
  // of the dive's segment (where the glider came up), where it is in the
  // map, outside the box too; on a phone, outside the sheet where the
  // sheet along the other edge would not lie over the point or the end
  // (or come within a finger's width of them).
  async function check(page, dive, u, what, width, height) {
    const { box, area, p, end, edge } = await page.evaluate(([dive, u]) => {
      const m = document.querySelector('#map > svg').getScreenCTM();
      const b = document.getElementById('box');
      const [, , x2, y2] = document.querySelector(`#dives > g[data-dive="${dive}"] path`).getAttribute('d').match(/-?[\d.]+/g).map(Number);
      return {
        box: b.hidden ? null : b.getBoundingClientRect().toJSON(),
        area: document.getElementById('map').getBoundingClientRect().toJSON(),
        p: { x: m.a * u.x + m.e, y: m.d * u.y + m.f },
        end: { x: m.a * x2 + m.e, y: m.d * y2 + m.f },
        edge: b.dataset.edge || null,
      };
    }, [dive, u]);
    assert.ok(box, `${what}: no box`);
    assert.ok(inside(p, area, 0.5), `${what}: the dive's point ${JSON.stringify(p)} is off the map ${JSON.stringify(area)}`);
    assert.equal(inside(p, box, 1), false, `${what}: the dive's point ${JSON.stringify(p)} is under its box ${JSON.stringify(box)}`);
    const other = edge === 'bottom' || edge === 'top'
      ? { ...box, top: area.top + area.bottom - box.bottom, bottom: area.top + area.bottom - box.top }
      : { ...box, left: area.left + area.right - box.right, right: area.left + area.right - box.left };
    if (inside(end, area) && (!edge || !(inside(p, other, 16) || inside(end, other, 16))))
      assert.equal(inside(end, box, 1), false, `${what}: the dive's end ${JSON.stringify(end)} is under its box ${JSON.stringify(box)}`);
    assert.ok(box.left >= -0.5 && box.top >= -0.5 && box.right <= width + 0.5 && box.bottom <= height + 0.5,
      `${what}: box ${JSON.stringify(box)} outside ${width}x${height}`);
    // On a phone, a sheet along an edge of the map: the bottom (or the
    // top), the right (or the left) on its side.
    if (width <= 600) {
      assert.ok(['bottom', 'top'].includes(edge) && Math.abs(box.width - area.width) < 1, `${what}: ${edge} ${JSON.stringify(box)}`);
      assert.ok(Math.abs(edge === 'bottom' ? box.bottom - area.bottom : box.top - area.top) < 1, `${what}: not along the ${edge}`);
    } else if (height <= 500) {
      assert.ok(['right', 'left'].includes(edge) && Math.abs(box.height - area.height) < 1, `${what}: ${edge} ${JSON.stringify(box)}`);
    }
  }

  for (const [screen, width, height] of PILOT_SCREENS) {
    test(`${screen}: at rest, zoomed 8 and 64 times about it, with and without the table`, async () => {
      const { page, errors } = await open('targets', { width, height });
      const touch = isPhone(width, height) ? await page.context().newCDPSession(page) : null;
      for (const table of [false, true]) {
        if (table) await openTable(page);
        await page.focus('#map');
        await page.keyboard.press('0');
        const rest = await scaleNow(page);  // of the map's area at rest, the table open or not
        for (const d of await spread(page)) {
          // The whole map again, no dive shown.
          await page.focus('#map');
          await page.keyboard.press('0');
          let u;
          if (table) {
            // A click on the row: the map centres the dive, zoomed in.
            await page.click(`#table tbody tr[data-dive="${d.dive}"]`);
            u = { x: d.x, y: d.y };
          } else {
            // A tap (a click on a laptop) on the dive's middle.
            const at = await page.evaluate((u) => {
              const m = document.querySelector('#map > svg').getScreenCTM();
              return { x: m.a * u.x + m.e, y: m.d * u.y + m.f };
            }, d);
            if (touch) {
              await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at] });
              await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
            } else {
              await page.mouse.click(at.x, at.y);
            }
            const v = await view(page);
            u = toUser(v, at);
          }
          assert.match(await boxText(page) ?? '', new RegExp(`^Dive ${d.dive}\\b`), `dive ${d.dive}`);
          const what = `${table ? 'with' : 'without'} the table, dive ${d.dive}`;
          await check(page, d.dive, u, `${what}, shown`, width, height);
          await page.focus('#map');
          for (const [times, presses] of [[7.5, 5], [64, 6]]) {
            const before = toClient(await view(page), u);
            for (let i = 0; i < presses; i++) await page.keyboard.press('+');
            const z = (await scaleNow(page)) / rest;
            assert.ok(z >= times - 0.01, `${what}: zoomed ${z} times`);
            await check(page, d.dive, u, `${what}, zoomed ${z.toFixed(1)} times`, width, height);
            // Zoomed about the dive: its point did not move while it was
            // free to (the view is held on the page near its edges).
            const after = toClient(await view(page), u);
            if (z < 60) assert.ok(Math.hypot(after.x - before.x, after.y - before.y) < 1.5 || times === 64,
              `${what}: the dive moved from ${JSON.stringify(before)} to ${JSON.stringify(after)}`);
          }
        }
      }
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  test('the wheel and + zoom about the dive shown; "Whole map", "Dives" and a click on empty map close its box', async () => {
    const { page } = await open('sample', { width: 1280, height: 800 });
    await page.focus('#map');
    await page.keyboard.press('End');
    const mid = await pointOn(page, 150);
    // The pointer on empty map, far from the dive: the map still zooms
    // about the dive.
    const { frame } = await frameAndArea(page);
    const empty = { x: Math.round(frame.left + 8), y: Math.round(frame.top + 8) };
    await page.mouse.move(empty.x, empty.y);
    const before = await view(page);
    await page.mouse.wheel(0, -400);
    await page.waitForFunction((vb) => document.querySelector('#map > svg').getAttribute('viewBox') !== vb, before.viewBox);
    const after = await view(page);
    assert.ok(after.a > 1.5 * before.a, `scale ${before.a} -> ${after.a}`);
    const now = await pointOn(page, 150);
    assert.ok(Math.hypot(now.x - mid.x, now.y - mid.y) < 1, `dive 150 moved from ${JSON.stringify(mid)} to ${JSON.stringify(now)}`);
    for (const key of ['+', '-']) {
      await page.keyboard.press(key);
      const p = await pointOn(page, 150);
      assert.ok(Math.hypot(p.x - mid.x, p.y - mid.y) < 1, `${key}: dive 150 moved to ${JSON.stringify(p)}`);
    }
    // Each of these closes the box.
    const closers = [
      ['"Whole map"', () => page.click('#reset')],
      ['"Dives"', () => page.click('#show-table')],
      ['a click on empty map', async () => { const f = (await frameAndArea(page)).frame; await page.mouse.click(f.left + 8, f.top + 8); }],
    ];
    for (const [what, close] of closers) {
      await page.focus('#map');
      await page.keyboard.press('End');
      assert.match(await boxText(page) ?? '', /^Dive 150\b/, what);
      await close();
      assert.equal(await boxText(page), null, `${what} left the box open`);
      assert.equal(await shownDive(page), null, what);
    }
    await page.close();
  });
});

describe('the table for flight', () => {
  const PILOT = ['dive', 'end_time', 'progress', 'target', 'target_distance_km', 'made_good_cm_s', 'eta', 'current_speed_cm_s',
    'current_towards_deg', 'speed_over_ground_cm_s'];
  const columnsOf = (page) => page.locator('#table thead th').evaluateAll((ths) => ths.map((th) => th.dataset.column));
  const column = (page, name) => page.evaluate((name) => {
    const i = Array.from(document.querySelectorAll('#table thead th')).findIndex((th) => th.dataset.column === name);
    return Array.from(document.querySelectorAll('#table tbody tr'), (tr) => tr.cells[i].textContent);
  }, name);

  test('opens at the newest dive, the pilot\'s columns first, each column sorted by a click', async () => {
    const csv = csvTable('targets');
    for (const [, width, height] of PILOT_SCREENS) {
      const { page, errors } = await open('targets', { width, height });
      await openTable(page);
      const names = await columnsOf(page);
      assert.deepEqual(names, [...PILOT, ...csv.head.filter((c) => !PILOT.includes(c)), 'note'], `${width}x${height}`);
      // The newest row first, in view at the top of the table; its header
      // says so.
      const first = await page.locator('#table tbody tr').first();
      assert.equal(await first.getAttribute('data-dive'), '150');
      const shown = await first.boundingBox(), section = await rectOf(page, '#table');
      assert.ok(shown.y >= section.top && shown.y + shown.height <= section.bottom, `${width}x${height}: the newest row out of view`);
      assert.equal(await page.locator('#table th[data-column="dive"]').innerText(), 'dive \u25bc newest first');
      assert.equal(await page.locator('#table th[data-column="dive"]').getAttribute('aria-sort'), 'descending');
      // The pilot's columns in view beside the dive on every screen.
      const target = await page.locator('#table th[data-column="target_distance_km"]').boundingBox();
      assert.ok(target.x + target.width <= width, `${width}x${height}: the target's distance off the screen`);
      assert.deepEqual(errors, []);
      await page.close();
    }

    const { page } = await open('targets', { width: 1280, height: 800 });
    await openTable(page);
    // Each row's cells are the CSV line's, under their column names.
    const names = await columnsOf(page);
    const row = csv.rows.find((r) => csv.cell(r, 'dive') === '77');
    const cells = await page.locator('#table tbody tr[data-dive="77"] td').allInnerTexts();
    names.slice(0, -1).forEach((n, i) => assert.equal(cells[i], csv.cell(row, n), n));
    // A click on a column's name sorts by it, highest first for numbers;
    // a second click the other way; names A to Z; empty cells last.
    const numbers = (v) => v.filter((x) => x !== '').map(Number);
    const cases = [
      ['target_distance_km', 'highest first', (v) => numbers(v).every((x, i, a) => i === 0 || a[i - 1] >= x)],
      ['target_distance_km', 'lowest first', (v) => numbers(v).every((x, i, a) => i === 0 || a[i - 1] <= x)],
      ['target', 'A to Z', (v) => v.every((x, i) => i === 0 || v[i - 1] <= x)],
      ['current_east_cm_s', 'highest first', (v) => numbers(v).every((x, i, a) => i === 0 || a[i - 1] >= x) &&
        v.findIndex((x) => x === '') >= v.length - v.filter((x) => x === '').length],
      ['end_time', 'newest first', (v) => v.every((x, i) => i === 0 || v[i - 1] >= x)],
    ];
    for (const [name, words, sorted] of cases) {
      await page.click(`#table th[data-column="${name}"] button`);
      assert.match(await page.locator(`#table th[data-column="${name}"]`).innerText(), new RegExp(` ${words}$`), name);
      const values = await column(page, name);
      assert.ok(sorted(values), `${name}, ${words}: ${values.slice(0, 12).join(' ')}`);
      assert.equal(values.length, csv.rows.length);
      // The other columns say no order.
      assert.equal(await page.locator('#table th .order:not(:empty)').count(), 1);
    }
    await page.close();
  });

  test('a "progress" column takes its place after the end time; a mission of days sorts by its days', async () => {
    // The table's progress column, looked up by its name in the CSV, where
    // its writer puts it after the arrival.
    const csv = csvTable('targets');
    assert.ok(csv.head.indexOf('progress') > csv.head.indexOf('eta'));
    const { page } = await open('targets', { width: 1280, height: 800 });
    await openTable(page);
    assert.deepEqual((await columnsOf(page)).slice(0, 4), ['dive', 'end_time', 'progress', 'target']);
    await page.close();

    const days = await open('landscape', { width: 1280, height: 800 });
    await openTable(days.page);
    assert.deepEqual((await columnsOf(days.page)).slice(0, 3), ['dive', 'end_day', 'current_speed_cm_s']);
    assert.equal(await days.page.locator('#table tbody tr').first().getAttribute('data-dive'), '12');
    await days.page.close();
  });
});

describe('the key tells the truth at any size', () => {
  for (const [screen, width, height] of PILOT_SCREENS) {
    test(`${screen}: its arrows are the map's, by the same rule, and it lies clear of the frame; every text inside the map`, async () => {
      const { page, errors } = await open('targets', { width, height });
      // The key's two arrows against the map's, measured (dive 42) and
      // filled (dive 82): the same fill and outline, the same scale.
      await unfold(page);
      if (!(await page.locator('#key details').getAttribute('open') !== null)) await page.click('#key summary');
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const styles = await page.evaluate(() => {
        const of = (p) => {
          const cs = getComputedStyle(p);
          return { fill: cs.fill, stroke: cs.stroke, width: cs.strokeWidth, scale: p.getScreenCTM().a, shaft: p.getBoundingClientRect().height };
        };
        const key = document.querySelectorAll('#key li svg path');
        return {
          full: of(key[0]), hollow: of(key[1]),
          map: of(document.querySelector('#arrows path[data-dive="42"]')),
          mapHollow: of(document.querySelector('#arrows path[data-dive="82"]')),
        };
      });
      for (const [k, m] of [['full', 'map'], ['hollow', 'mapHollow']]) {
        for (const p of ['fill', 'stroke', 'width']) assert.equal(styles[k][p], styles[m][p], `${k} ${p}`);
        assert.ok(Math.abs(styles[k].scale / styles[m].scale - 1) < 0.01, `${k}: scale ${styles[k].scale}, the map's ${styles[m].scale}`);
      }
      assert.notEqual(styles.full.fill, styles.hollow.fill);
      // On the screen the filled arrow's shaft is solid red, and the
      // hollow one's no redder: its outline no wider than the shaft.
      const redness = async (i) => {
        const shot = path.join(WORK, `key-${width}-${i}.png`);
        await page.locator('#key li svg').nth(i).scrollIntoViewIfNeeded();
        const b = await page.locator('#key li svg').nth(i).boundingBox();
        await page.screenshot({ path: shot, clip: { x: Math.round(b.x + 8), y: Math.round(b.y), width: 16, height: Math.round(b.height) } });
        const px = execFileSync('convert', [shot, '-depth', '8', 'txt:-']).toString().split('\n').slice(1)
          .map((l) => l.match(/\((\d+),(\d+),(\d+)/)).filter(Boolean).map((m) => m.slice(1).map(Number));
        return Math.max(...px.map(([r, g, b]) => r - (g + b) / 2));
      };
      const full = await redness(0), hollow = await redness(1);
      assert.ok(full >= 200, `${screen}: the filled arrow's reddest pixel ${full}`);
      assert.ok(hollow <= full, `${screen}: the hollow arrow ${hollow}, the filled ${full}`);

      // At rest the key lies off the map's frame with its labels: beside
      // it, or in the fold of a phone's bar.
      if (isPhone(width, height)) await page.click('#more');
      const { frame } = await frameAndArea(page);
      const key = await rectOf(page, '#key');
      if (await page.locator('#key').isVisible()) assert.equal(meet(key, frame), false, `key ${JSON.stringify(key)} over frame ${JSON.stringify(frame)}`);

      // Every text of the drawing the map shows is whole on it, at rest
      // and zoomed in and moved (near the newest dive, by the target).
      const cut = () => page.evaluate(() => {
        const r = document.getElementById('map').getBoundingClientRect();
        return Array.from(document.querySelectorAll('#labels > path'), (p) => p.getBoundingClientRect())
          .filter((b) => b.left < r.right && b.right > r.left && b.top < r.bottom && b.bottom > r.top)
          .filter((b) => b.left < r.left - 0.5 || b.right > r.right + 0.5 || b.top < r.top - 0.5 || b.bottom > r.bottom + 0.5)
          .map((b) => JSON.stringify(b.toJSON()));
      });
      assert.deepEqual(await cut(), [], 'at rest');
      await page.focus('#map');
      await page.keyboard.press('End');
      for (let i = 0; i < 3; i++) await page.keyboard.press('+');
      await page.keyboard.press('Escape');
      const area = await rectOf(page, '#map');
      for (const [dx, dy] of [[0.23, -0.17], [-0.31, 0.13], [0.07, 0.29], [-0.19, -0.37]]) {
        const from = { x: area.left + area.width * 0.5, y: area.top + area.height * 0.5 };
        await page.mouse.move(from.x, from.y);
        await page.mouse.down();
        await page.mouse.move(from.x + area.width * dx, from.y + area.height * dy, { steps: 3 });
        await page.mouse.up();
        assert.deepEqual(await cut(), [], `zoomed and moved by ${dx}, ${dy}`);
      }
      // The header's texts inside the window.
      for (const s of ['h1', '#latest', '#next']) {
        const b = await rectOf(page, s);
        assert.ok(b.left >= 0 && b.right <= width && b.top >= 0, `${s}: ${JSON.stringify(b)}`);
      }
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

describe('a page that keeps itself current', () => {
  const state = (page) => page.evaluate(() => ({
    viewBox: document.querySelector('#map > svg').getAttribute('viewBox'),
    dive: document.querySelector('#dives > g.on')?.dataset.dive ?? null,
    box: document.getElementById('box').hidden ? null : document.querySelector('#box h2').textContent,
    table: document.getElementById('table').hidden ? null : {
      first: document.querySelector('#table tbody tr').dataset.dive,
      sorted: document.querySelector('#table th[aria-sort="ascending"], #table th[aria-sort="descending"]').textContent,
      top: document.getElementById('table').scrollTop,
    },
    recent: document.getElementById('recent').value,
    marker: window.marker ?? null,
  }));

  function makeRefreshing(name, last, minutes) {
    const out = path.join(WORK, name);
    execFileSync(TRACK, ['--dives', `1,${last}`, '--year', '2025', '--refresh', String(minutes), '-o', out,
      path.join(SRC, 'data/sample.SCI'), path.join(SRC, 'data/sample.bathy')], { stdio: 'ignore' });
    return out;
  }

  test('--refresh reloads the page on its period and keeps the zoom, the centre, the dive shown and the table', async () => {
    const file = makeRefreshing('refresh.html', 150, 2);
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.clock.install();
    await page.goto(pathToFileURL(file).href);
    await page.click('#show-table');
    await page.click('#table th[data-column="speed_over_ground_cm_s"] button');
    await page.evaluate(() => { document.getElementById('table').scrollTop = 90; });
    await page.selectOption('#recent', '10');
    await page.focus('#map');
    await page.keyboard.press('End');
    await page.keyboard.press('ArrowLeft');
    for (let i = 0; i < 4; i++) await page.keyboard.press('+');
    await page.evaluate(() => { window.marker = 'before'; });
    const before = await state(page);
    assert.equal(before.dive, '149');
    // A minute on: no reload yet.
    await page.clock.runFor(60e3);
    assert.equal((await state(page)).marker, 'before');
    await Promise.all([page.waitForEvent('load'), page.clock.runFor(61e3)]);
    const after = await state(page);
    assert.equal(after.marker, null, 'the page did not reload');
    const [x0, y0, w0] = before.viewBox.split(' ').map(Number), [x1, y1, w1] = after.viewBox.split(' ').map(Number);
    assert.ok(Math.abs(x1 - x0) < 0.01 && Math.abs(y1 - y0) < 0.01 && Math.abs(w1 / w0 - 1) < 1e-6, `${before.viewBox} -> ${after.viewBox}`);
    assert.deepEqual({ ...after, viewBox: null, marker: null }, { ...before, viewBox: null, marker: null });
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a page rewritten with a newer dive keeps the place on the map shown, in degrees', async () => {
    const file = makeRefreshing('growing.html', 140, 1);
    const page = await browser.newPage();
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.clock.install();
    await page.goto(pathToFileURL(file).href);
    await page.focus('#map');
    await page.keyboard.press('End');  // dive 140
    for (let i = 0; i < 5; i++) await page.keyboard.press('+');
    const where = (p) => p.evaluate(() => {
      const g = document.querySelector('#dives > g[data-dive="120"]');
      const [x1, y1] = g.querySelector('path').getAttribute('d').match(/-?[\d.]+/g).map(Number);
      const m = document.querySelector('#map > svg').getScreenCTM();
      return { x: m.a * x1 + m.e, y: m.d * y1 + m.f, scale: m.a * 1000 / Number(g.dataset.km) };
    });
    const before = await where(page);
    // The base station writes the page anew, with ten dives more.
    fs.copyFileSync(makeRefreshing('newer.html', 150, 1), file);
    await Promise.all([page.waitForEvent('load'), page.clock.runFor(61e3)]);
    assert.equal(await page.locator('#newest').getAttribute('data-dive'), '150');
    assert.match(await boxText(page) ?? '', /^Dive 140\b/);
    const after = await where(page);
    assert.ok(Math.hypot(after.x - before.x, after.y - before.y) < 2, `dive 120 from ${JSON.stringify(before)} to ${JSON.stringify(after)}`);
    await page.close();
  });

  test('without --refresh the page never reloads and keeps nothing', async () => {
    const page = await browser.newPage();
    await page.clock.install();
    await page.goto(pathToFileURL(pages.sample).href);
    await page.evaluate(() => { window.marker = 'still'; });
    await page.clock.runFor(3 * 3600e3);
    assert.equal(await page.evaluate(() => window.marker), 'still');
    await page.reload();
    assert.equal(await page.evaluate(() => sessionStorage.length), 0);
    await page.close();
  });

  test('"late": the newest dive\'s end older than twice the last dives\' time from end to end, at view time', async () => {
    const csv = csvTable('targets');
    const ends = csv.rows.map((r) => Date.parse(csv.cell(r, 'end_time'))).filter(Number.isFinite).slice(-11);
    const steps = ends.slice(1).map((t, i) => t - ends[i]).sort((a, b) => a - b);
    const median = (steps[4] + steps[5]) / 2;
    const newestEnd = Math.round(ends.at(-1) / 1000) * 1000;
    for (const [later, late] of [[2 * median - 60e3, false], [2 * median + 60e3, true], [0, false]]) {
      const page = await openAtClock('targets', newestEnd + later, { width: 390, height: 844 });
      assert.equal(await page.locator('#late').isVisible(), late, `${later / 3600e3} h after the newest dive's end`);
      if (late) {
        assert.equal(await page.locator('#late').innerText(), 'late');
        // Dark enough to read in grey on paper, and framed: a word, not a
        // hue alone.
        const look = await page.evaluate(() => {
          const cs = getComputedStyle(document.getElementById('late'));
          const lum = (c) => {
            const v = c.match(/\d+/g).slice(0, 3).map((x) => Number(x) / 255).map((x) => (x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4));
            return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
          };
          return { contrast: (lum(getComputedStyle(document.querySelector('header')).backgroundColor) + 0.05) / (lum(cs.color) + 0.05),
            border: parseFloat(cs.borderTopWidth), same: cs.borderTopColor === cs.color };
        });
        assert.ok(look.contrast >= 7 && look.border >= 2 && look.same, JSON.stringify(look));
        // The phone's bar still leaves the map its room.
        assert.ok((await rectOf(page, '#map')).top <= 130);
      }
      await page.close();
    }
    // A mission of days only has no age, and is never late.
    const page = await openAtClock('landscape', Date.UTC(2100, 0, 1));
    assert.equal(await page.locator('#late').isVisible(), false);
    await page.close();
  });
});

describe('the recent dives stand out', () => {
  test('on request, the last day\'s dives or the last N drawn stronger, the earlier track and arrows fainter', async () => {
    const csv = csvTable('sample');
    const lastEnd = Date.parse(csv.cell(csv.rows.at(-1), 'end_time'));
    const { page, errors } = await open('sample', { width: 1280, height: 800 });
    const drawn = await page.evaluate(() => Array.from(document.querySelectorAll('#dives > g'), (g) => g.dataset.dive));
    const lastDay = csv.rows.filter((r) => Date.parse(csv.cell(r, 'end_time')) >= lastEnd - 86400e3 &&
      drawn.includes(csv.cell(r, 'dive'))).map((r) => csv.cell(r, 'dive'));
    assert.ok(lastDay.length > 3 && lastDay.length < 20, lastDay.join(' '));
    const look = () => page.evaluate(() => {
      const opacity = (el) => Number(getComputedStyle(el).opacity);
      const track = Array.from(document.querySelectorAll('#map > svg path')).filter((p) => !p.closest('#dives, #newest, #halo, #recent-track, #labels, #arrows') &&
        ['rgb(0, 0, 255)', 'rgb(0, 255, 0)'].includes(getComputedStyle(p).stroke));
      const lines = Array.from(document.querySelectorAll('#recent-track path:not(.case)'));
      return {
        track: [...new Set(track.map(opacity))],
        strong: Array.from(document.querySelectorAll('#arrows path'), (p) => [p.dataset.dive, opacity(p)]).filter(([, o]) => o === 1).map(([d]) => d),
        lines: lines.map((p) => p.getAttribute('d')),
        colours: lines.map((p) => getComputedStyle(p).stroke),
        widths: lines.map((p) => parseFloat(getComputedStyle(p).strokeWidth)),
      };
    });
    const segments = (dives) => page.evaluate((dives) => dives.map((d) => document.querySelector(`#dives > g[data-dive="${d}"] path`).getAttribute('d')), dives);
    const arrowed = await page.evaluate(() => Array.from(document.querySelectorAll('#arrows path'), (p) => p.dataset.dive));
    const none = await look();
    assert.deepEqual(none.track, [1]);
    assert.equal(none.lines.length, 0);
    for (const [choice, dives] of [['day', lastDay], ['5', drawn.slice(-5)], ['20', drawn.slice(-20)]]) {
      await page.selectOption('#recent', choice);
      const now = await look();
      assert.deepEqual(now.lines, await segments(dives), choice);
      assert.ok(now.track.length === 1 && now.track[0] < 0.5, `${choice}: the track's opacity ${now.track}`);
      assert.deepEqual(now.strong, arrowed.filter((d) => dives.includes(d)), choice);
      // The dives' own colours, wider than the track is drawn.
      assert.ok(now.colours.every((c) => ['rgb(0, 0, 255)', 'rgb(0, 255, 0)'].includes(c)) && now.widths.every((w) => w >= 3), choice);
    }
    await page.selectOption('#recent', '');
    assert.deepEqual(await look(), none);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
