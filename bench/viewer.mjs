#!/usr/bin/env node
// Benchmarks the HTML viewer in the system's Chromium (headless, software rendering) on a
// random tree (bench/random-tree.py, fixed seed): the page's size, the time from navigation
// to the first frame on screen, and frame times while panning, at the whole map and zoomed in.
//
//   node bench/viewer.mjs [LEAVES | PAGE.html]   (default 100000 leaves; needs `make` and
//                                                `npm ci` in tests/browser)
// The layout of 100k leaves takes several GB; it runs under /tmp/landweave-big.lock.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from '../tests/browser/launch.mjs';

const root = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const given = process.argv[2]?.endsWith('.html') ? path.resolve(process.argv[2]) : null;
const leaves = given ? null : Number(process.argv[2] ?? 100000);
const program = path.join(root, 'build', 'landweave');
if (!given && !fs.existsSync(program)) throw new Error(`${program} is missing; run make first`);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'landweave-viewer-bench-'));
const RUNS = 3;
const PAN_FRAMES = 120;
const VIEWPORT = { width: 1400, height: 900 };

function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

//! Frame intervals while the view moves by a few pixels every frame, as a drag does, from the
//! map's middle towards its right.
async function panFrames(page, zoom) {
  return page.evaluate(async (zoom, frames) => {
    const h = window.landweaveViewer;
    await h.setView({ x: 0.5, y: 0.5, zoom });
    const times = [];
    const scripts = [];
    let last = null;
    await new Promise((resolve) => {
      const step = (now) => {
        if (last !== null) {
          times.push(now - last);
          scripts.push(h.frame().milliseconds);
        }
        last = now;
        if (times.length >= frames) return resolve();
        // A steady drag: the view leaves the map drawn around it now and then.
        h.panBy(-8, 2 * Math.sin(times.length / 9));
        requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    });
    return { intervals: times, scripts, drawn: h.frame(), counts: h.counts() };
  }, zoom, PAN_FRAMES);
}

try {
  const page = given ?? path.join(work, `map-${leaves}.html`);
  if (!given) {
    const tree = path.join(work, `tree-${leaves}.csv`);
    execFileSync('python3', [path.join(root, 'bench', 'random-tree.py'), String(leaves), '--seed', '1', '--output', tree]);
    console.error(`laying out ${leaves} leaves ...`);
    execFileSync('flock', ['/tmp/landweave-big.lock', program, tree, '-q', '-o', page], { stdio: 'inherit' });
  }
  const bytes = fs.statSync(page).size;

  const browser = await launchBrowser();
  const firstPaint = [];
  const panning = {};
  try {
    for (let run = 0; run < RUNS; ++run) {
      const tab = await browser.newPage();
      await tab.setViewport(VIEWPORT);
      await tab.goto(`file://${page}`, { waitUntil: 'load', timeout: 300000 });
      await tab.waitForFunction(() => document.body.dataset.ready, { timeout: 300000 });
      firstPaint.push(await tab.evaluate(() => window.landweaveViewer.firstPaintSinceNavigation));
      if (run === RUNS - 1) {
        for (const zoom of [1, 4, 16]) panning[zoom] = await panFrames(tab, zoom);
      }
      await tab.close();
    }
  } finally {
    await browser.close();
  }

  const counts = panning[1].counts;
  console.log(`| leaves | regions | page MB | first paint ms (median of ${RUNS}) |`);
  console.log('|---:|---:|---:|---:|');
  const megabytes = (bytes / 1e6).toFixed(1);
  const paint = quantile(firstPaint, 0.5).toFixed(0);
  console.log(`| ${counts.leaves} | ${counts.regions} | ${megabytes} | ${paint} |`);
  console.log();
  console.log('Frame: the interval between frames; script: the viewer\'s own time in a frame.');
  console.log();
  console.log(`| zoom | regions on screen | labels | frame ms median | p95 | max | script ms median | max |`);
  console.log('|---:|---:|---:|---:|---:|---:|---:|---:|');
  for (const [zoom, { intervals, scripts, drawn }] of Object.entries(panning)) {
    const cells = [
      quantile(intervals, 0.5), quantile(intervals, 0.95), Math.max(...intervals),
      quantile(scripts, 0.5), Math.max(...scripts),
    ].map((v) => v.toFixed(1));
    console.log(`| ${zoom} | ${drawn.filled + drawn.open} | ${drawn.labels.length} | ${cells.join(' | ')} |`);
  }
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
