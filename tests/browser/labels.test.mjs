// The map's labels as a browser draws them: no two text boxes of an SVG picture overlap, in
// the browser's own text layout, and the picture shows as many labels as the program reports.
//
// Usage: node labels.test.mjs LANDWEAVE OUTPUT_FOLDER

import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { withBrowser } from './launch.mjs';

const [program, output] = process.argv.slice(2);
if (!program || !output) {
  console.error('usage: node labels.test.mjs LANDWEAVE OUTPUT_FOLDER');
  process.exit(2);
}
const source = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
mkdirSync(output, { recursive: true });

// Boxes may share an edge; a hundredth of a pixel of overlap is rounding, not a collision.
const tolerance = 0.01;

//! A random tree of about `leaves` leaves as CSV, the same for the same seed.
function randomTreeCsv(leaves, seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
  const rows = ['id,parent,name,size'];
  const open = [{ id: '0', depth: 0 }];
  const records = [{ id: '0', parent: '', name: 'Random forest' }];
  let leafCount = 1;
  for (let cursor = 0; leafCount < leaves && cursor < open.length; ++cursor) {
    const parent = open[cursor];
    if (parent.depth >= 8) continue;
    const children = 2 + Math.floor(next() * 9);
    leafCount += children - 1;
    parent.inner = true;
    for (let c = 0; c < children; ++c) {
      const id = String(records.length);
      const syllables = 1 + Math.floor(next() * 4);
      let name = '';
      for (let s = 0; s < syllables; ++s) name += ['ka', 'lo', 'mir', 'sen', 'ta', 'vu', 'dor'][Math.floor(next() * 7)];
      records.push({ id, parent: parent.id, name: name[0].toUpperCase() + name.slice(1) });
      open.push({ id, depth: parent.depth + 1, record: records.length - 1 });
    }
  }
  const inner = new Set(open.filter((o) => o.inner).map((o) => o.id));
  for (const r of records) {
    const size = inner.has(r.id) ? '' : (0.1 + next() * 10).toFixed(3);
    rows.push(`${r.id},${r.parent},${r.name},${size}`);
  }
  return rows.join('\n') + '\n';
}

//! Runs the program on `input`, writing `svg`; returns how many labels it reports drawn.
function reportedDrawn(input, svg, extra = []) {
  const run = spawnSync(program, [input, '--verbose', '-o', svg, ...extra], {
    encoding: 'utf8',
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  if (run.status !== 0) throw new Error(`${program} failed on ${input}: ${run.stderr}`);
  const match = /labels in .*: (\d+) drawn, (\d+) dropped/.exec(run.stderr);
  if (!match) throw new Error(`no label count from ${input}: ${run.stderr}`);
  return Number(match[1]);
}

//! Every text element's box in page pixels: its four corners and the group it belongs to.
async function textBoxes(browser, svg) {
  const page = await browser.newPage();
  try {
    await page.goto(pathToFileURL(svg).href, { waitUntil: 'load' });
    await page.evaluate(() => document.fonts.ready);
    return await page.evaluate(() =>
      [...document.querySelectorAll('text')].map((text) => {
        const box = text.getBBox();
        const matrix = text.getScreenCTM();
        const corner = (x, y) => {
          const p = new DOMPoint(x, y).matrixTransform(matrix);
          return [p.x, p.y];
        };
        return {
          text: text.textContent,
          group: text.closest('g')?.id ?? '',
          corners: [
            corner(box.x, box.y),
            corner(box.x + box.width, box.y),
            corner(box.x + box.width, box.y + box.height),
            corner(box.x, box.y + box.height),
          ],
        };
      }),
    );
  } finally {
    await page.close();
  }
}

//! How far two convex quadrilaterals overlap: the least overlap of their projections on the
//! normals of their sides (0 or less when a side separates them).
function overlapDepth(a, b) {
  let least = Infinity;
  for (const quad of [a, b]) {
    for (let k = 0; k < 4; ++k) {
      const [x0, y0] = quad[k];
      const [x1, y1] = quad[(k + 1) % 4];
      const length = Math.hypot(x1 - x0, y1 - y0);
      if (length === 0) continue;
      const nx = (y0 - y1) / length, ny = (x1 - x0) / length;
      const project = (q) => q.map(([x, y]) => x * nx + y * ny);
      const pa = project(a), pb = project(b);
      const depth = Math.min(Math.max(...pa), Math.max(...pb)) - Math.max(Math.min(...pa), Math.min(...pb));
      least = Math.min(least, depth);
    }
  }
  return least;
}

//! Pairs of boxes that overlap by more than the tolerance, found through a grid of cells.
function collisions(boxes) {
  const cell = 50;
  const cells = new Map();
  const found = [];
  boxes.forEach((box, index) => {
    const xs = box.corners.map((c) => c[0]), ys = box.corners.map((c) => c[1]);
    const seen = new Set();
    for (let cx = Math.floor(Math.min(...xs) / cell); cx <= Math.floor(Math.max(...xs) / cell); ++cx) {
      for (let cy = Math.floor(Math.min(...ys) / cell); cy <= Math.floor(Math.max(...ys) / cell); ++cy) {
        const key = `${cx},${cy}`;
        const list = cells.get(key) ?? [];
        for (const other of list) {
          if (seen.has(other)) continue;
          seen.add(other);
          const depth = overlapDepth(box.corners, boxes[other].corners);
          if (depth > tolerance) found.push([boxes[other], box, depth]);
        }
        list.push(index);
        cells.set(key, list);
      }
    }
  });
  return found;
}

const maps = [
  { name: 'world-population', input: join(source, 'examples', 'world-population.csv'), extra: [] },
  { name: 'two-thousand-leaves', input: join(output, 'two-thousand-leaves.csv'), extra: ['--discretisation', '20'] },
  { name: 'world-population-by-depth', input: join(source, 'examples', 'world-population.csv'), extra: ['--color-by', 'depth', '--title', 'The world by depth'] },
];
writeFileSync(join(output, 'two-thousand-leaves.csv'), randomTreeCsv(2000, 11));

let failures = 0;
await withBrowser(async (browser) => {
  for (const map of maps) {
    const svg = join(output, `${map.name}.svg`);
    const drawn = reportedDrawn(map.input, svg, map.extra);
    const boxes = await textBoxes(browser, svg);
    const labels = boxes.filter((b) => b.group === 'leaf-labels' || b.group === 'region-labels');
    const problems = [];
    if (labels.length !== drawn) problems.push(`${labels.length} labels on the page, ${drawn} reported`);
    if (labels.length < 20) problems.push(`only ${labels.length} labels: nothing much was checked`);
    for (const [a, b, depth] of collisions(boxes)) {
      problems.push(`'${a.text}' (${a.group}) and '${b.text}' (${b.group}) overlap by ${depth.toFixed(2)} px`);
    }
    if (problems.length) {
      ++failures;
      console.error(`${map.name}: ${problems.length} problems\n  ${problems.slice(0, 20).join('\n  ')}`);
    } else {
      console.log(`${map.name}: ${labels.length} labels and ${boxes.length - labels.length} other texts, no two overlap`);
    }
  }
});
process.exit(failures ? 1 : 0);
