// The web page of the map: its size against the SVG of the same map, the
// time to write it, and how soon Chromium shows it (headless, a fresh
// profile, one browser for all rounds, a new tab each round). Prints one
// table of medians.
//
// usage: node bench/web_page.mjs TRACK WORK-FOLDER [ROUNDS]
// (the inputs written into WORK-FOLDER by web_inputs; bench/web_page.sh
// runs it all)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from '../tests/web/node_modules/playwright-core/index.mjs';

const [track, work, roundsArg] = process.argv.slice(2);
const rounds = Number(roundsArg || 5);
const CASES = [
  { name: 'coast, 100 dives (541 x 325 grid)', sci: 'coast100.SCI', bathy: 'coast.bathy', last: 100 },
  { name: 'coast, 400 dives (541 x 325 grid)', sci: 'coast400.SCI', bathy: 'coast.bathy', last: 400 },
  { name: '999 dives, 3000 x 3000 grid', sci: 'big.SCI', bathy: 'big.bathy', last: 999 },
];

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const seconds = (fn) => { const t = process.hrtime.bigint(); fn(); return Number(process.hrtime.bigint() - t) / 1e9; };

const browser = await chromium.launchPersistentContext(fs.mkdtempSync(path.join(work, 'profile-')), {
  executablePath: process.env.TRACK_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  viewport: { width: 1200, height: 1000 },
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

// Milliseconds from the start of the navigation: the first paint, the
// end of the load (the page parsed and its script run), and the first
// frame drawn after it (the map on the screen).
async function open(file) {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  const t = await page.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const shown = performance.now();
      const nav = performance.getEntriesByType('navigation')[0];
      // The paint entries arrive when the frame is presented: wait for them.
      new PerformanceObserver((list, observer) => {
        const paint = list.getEntriesByName('first-contentful-paint')[0];
        if (!paint) return;
        observer.disconnect();
        resolve({ fcp: paint.startTime, load: nav.loadEventEnd, shown });
      }).observe({ type: 'paint', buffered: true });
    }));
  }));
  await page.close();
  return t;
}

const rows = [];
for (const c of CASES) {
  const sci = path.join(work, c.sci), bathy = path.join(work, c.bathy);
  const svg = path.join(work, `${c.sci}.svg`), html = path.join(work, `${c.sci}.html`);
  execFileSync(track, ['--dives', `1,${c.last}`, '-o', svg, sci, bathy], { stdio: 'ignore' });
  const write = [], fcp = [], load = [], shown = [], svgShown = [];
  for (let r = 0; r < rounds; r++) {
    write.push(seconds(() => execFileSync(track, ['--dives', `1,${c.last}`, '-o', html, sci, bathy], { stdio: 'ignore' })));
    const t = await open(html);
    fcp.push(t.fcp);
    load.push(t.load);
    shown.push(t.shown);
    svgShown.push((await open(svg)).shown);
  }
  const svgSize = fs.statSync(svg).size, htmlSize = fs.statSync(html).size;
  rows.push(`| ${c.name} | ${(svgSize / 1024).toFixed(0)} kB | ${(htmlSize / 1024).toFixed(0)} kB | ` +
    `${(htmlSize / svgSize).toFixed(2)} x | ${(median(write) * 1000).toFixed(0)} ms | ` +
    `${median(fcp).toFixed(0)} ms | ${median(load).toFixed(0)} ms | ${median(shown).toFixed(0)} ms | ` +
    `${median(svgShown).toFixed(0)} ms |`);
}
await browser.close();

console.log(`${rounds} rounds, medians; times in Chromium from the start of the navigation`);
console.log('| map | SVG file | web page | page / SVG | page written (whole run) | first paint | loaded | map shown | the SVG file alone shown |');
console.log('|---|---|---|---|---|---|---|---|---|');
for (const r of rows) console.log(r);
