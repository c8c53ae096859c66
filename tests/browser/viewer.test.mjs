// Browser checks of the HTML viewer: the page the program writes is opened from disk in
// headless Chromium and driven like a user would, with mouse, wheel, keyboard and search box.
//
//   node viewer.test.mjs --page MAP.html --tree TREE.csv --artifacts DIR
//
// The tree file is read here on its own to know how many leaves the page must draw and which
// names it must find. Screenshots go to DIR.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { parseArgs } from 'node:util';
import { launchBrowser } from './launch.mjs';
import { readCsvTree } from './treeFile.mjs';

const { values: args } = parseArgs({
  options: { page: { type: 'string' }, tree: { type: 'string' }, artifacts: { type: 'string' } },
});
for (const key of ['page', 'tree', 'artifacts']) assert.ok(args[key], `--${key} is required`);
const pageFile = path.resolve(args.page);
const tree = readCsvTree(args.tree);
const label = path.basename(pageFile, '.html');
fs.mkdirSync(args.artifacts, { recursive: true });

const VIEWPORT = { width: 1400, height: 900 };

function overlaps(a, b) {
  return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

//! Every pair of labels the page reports as drawn, checked for overlap.
function assertNoOverlap(labels) {
  for (let i = 0; i < labels.length; ++i) {
    const a = labels[i].box;
    assert.ok(a[2] > a[0] && a[3] > a[1], `label ${labels[i].name} has an empty box`);
    for (let j = i + 1; j < labels.length; ++j) {
      const b = labels[j].box;
      assert.ok(!overlaps(a, b), `labels "${labels[i].name}" and "${labels[j].name}" overlap: ${a} / ${b}`);
    }
  }
}

//! Two letters that some names start with (fewer than fill the result list) and others contain
//! further in, null when the names have none.
function mixedQuery(names) {
  const lower = names.map((n) => n.toLowerCase());
  for (const name of lower) {
    for (let i = 0; i + 2 <= name.length; ++i) {
      const query = name.slice(i, i + 2);
      if (query.trim().length < 2) continue;
      const prefix = lower.filter((n) => n.startsWith(query)).length;
      const within = lower.filter((n) => n.indexOf(query) > 0).length;
      if (prefix >= 1 && prefix < 20 && within >= 1) return { query, prefix };
    }
  }
  return null;
}

async function openPage(browser, hash = '') {
  const page = await browser.newPage();
  await page.setViewport(VIEWPORT);
  const problems = [];
  const requests = [];
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console error: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('request', (r) => requests.push(r.url()));
  await page.goto(`file://${pageFile}${hash}`, { waitUntil: 'load' });
  await page.waitForFunction(() => document.body.dataset.ready, { timeout: 120000 });
  return { page, problems, requests };
}

const viewer = (page, call, ...rest) => page.evaluate((c, r) => window.landweaveViewer[c](...r), call, rest);

describe(`viewer on ${label}`, () => {
  let browser;
  let page;
  let opened;
  const leafNames = new Set(tree.leaves.map((n) => n.name));
  // The heaviest leaf is large on the map: hovered at the whole map's view.
  const heaviest = tree.leaves.reduce((a, b) => (b.weight > a.weight ? b : a));
  // The lightest deep leaf has its label hidden at the whole map's view: searched for.
  const deepest = Math.max(...tree.leaves.map((n) => n.depth));
  const sought = tree.leaves
    .filter((n) => n.depth === deepest && n.name.length >= 2)
    .reduce((a, b) => (b.weight < a.weight ? b : a));

  before(async () => {
    browser = await launchBrowser();
    opened = await openPage(browser);
    page = opened.page;
  });

  after(async () => {
    await browser?.close();
  });

  test('loads from disk with no console error and no request', async () => {
    assert.equal(await page.evaluate(() => document.body.dataset.ready), 'true');
    assert.deepEqual(opened.problems, []);
    assert.deepEqual(opened.requests, [`file://${pageFile}`]);
    await page.screenshot({ path: path.join(args.artifacts, `${label}-whole.png`) });
  });

  test('draws one region per leaf of the tree', async () => {
    const counts = await viewer(page, 'counts');
    const frame = await viewer(page, 'frame');
    assert.equal(counts.leaves, tree.leaves.length);
    assert.equal(counts.regions, tree.nodes.length);
    assert.equal(frame.leaves, tree.leaves.length);
  });

  test('hovering a region shows its name, path, weight and shares', async () => {
    const r = await viewer(page, 'find', heaviest.name);
    assert.ok(r >= 0, `${heaviest.name} is not in the page`);
    const { point } = await viewer(page, 'locate', r);
    await page.mouse.move(point[0], point[1]);
    await viewer(page, 'idle');
    assert.equal(await viewer(page, 'hovered'), r);
    const tooltip = await page.$eval('#tooltip', (t) => ({
      hidden: t.hidden, name: t.querySelector('.name')?.textContent, text: t.textContent,
    }));
    assert.equal(tooltip.hidden, false);
    assert.equal(tooltip.name, heaviest.name);
    const pathNames = await viewer(page, 'path', r);
    assert.ok(tooltip.text.includes(pathNames.join(' › ')), `no path in "${tooltip.text}"`);
    assert.match(tooltip.text, /of parent[\d.]+ %/);
    assert.match(tooltip.text, /of the whole[\d.]+ %/);
    await page.mouse.move(1, VIEWPORT.height - 1);
  });

  test('no two labels overlap at the whole map', async () => {
    const frame = await viewer(page, 'frame');
    assert.ok(frame.labels.length > 0, 'no label at all');
    assertNoOverlap(frame.labels);
  });

  test('searching a name lists prefix matches first, flies to the match and highlights it', async () => {
    const r = await viewer(page, 'find', sought.name);
    const before = await viewer(page, 'frame');
    assert.ok(!before.labels.some((l) => l.region === r), `${sought.name} is labelled already`);

    const listedFor = async (query) => {
      await page.click('#search-box', { clickCount: 3 });
      await page.keyboard.type(query);
      return page.$$eval('#search-results li', (items) => items.map((i) => i.firstChild.textContent));
    };
    // A part from inside the name finds it too.
    const inner = sought.name.slice(1);
    const listed = await listedFor(inner);
    assert.ok(listed.includes(sought.name), `"${inner}" does not list ${sought.name}: ${listed}`);

    // Names that start with the text come before names that contain it further in.
    const mixed = mixedQuery(tree.nodes.map((n) => n.name));
    if (mixed) {
      const shown = await listedFor(mixed.query);
      const starts = shown.map((n) => n.toLowerCase().startsWith(mixed.query));
      assert.equal(starts.filter(Boolean).length, Math.min(mixed.prefix, shown.length), `${shown}`);
      assert.ok(starts.every((s, i) => s || !starts.slice(i).includes(true)), `prefix matches come after others: ${shown}`);
      assert.ok(starts.includes(false), `"${mixed.query}" shows no inner match: ${shown}`);
    }

    await page.click('#search-box', { clickCount: 3 });
    await page.keyboard.type(sought.name);
    const first = await page.$eval('#search-results li', (i) => i.firstChild.textContent);
    assert.equal(first, sought.name);
    const pixelBefore = await viewer(page, 'locate', r);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.landweaveViewer.selected() >= 0);
    await viewer(page, 'idle');
    assert.equal(await viewer(page, 'selected'), r);
    const after = await viewer(page, 'locate', r);
    const [x0, y0, x1, y1] = after.box;
    const inView = x0 >= 0 && y0 >= 0 && x1 <= VIEWPORT.width && y1 <= VIEWPORT.height;
    assert.ok(inView, `${sought.name} is not in view: ${after.box}`);
    const large = Math.max(x1 - x0, y1 - y0) > 0.5 * Math.min(VIEWPORT.width, VIEWPORT.height);
    assert.ok(large, `${sought.name} is small: ${after.box}`);
    assert.ok(x1 - x0 > 4 * (pixelBefore.box[2] - pixelBefore.box[0]), 'the view did not zoom in');
    assert.ok((await viewer(page, 'frame')).labels.some((l) => l.region === r), `${sought.name} is not labelled once found`);
    const crumbs = await page.$$eval('#breadcrumbs a', (links) => links.map((a) => a.textContent));
    assert.deepEqual(crumbs, await viewer(page, 'path', r));

    // The highlight is drawn: the region's pixels change when it is let go.
    const colourAt = ([x, y]) => page.evaluate((x, y) => {
      const canvas = document.getElementById('map');
      const ratio = canvas.width / canvas.clientWidth;
      return [...canvas.getContext('2d').getImageData(Math.round(x * ratio), Math.round(y * ratio), 1, 1).data];
    }, x, y);
    const lit = await colourAt(after.point);
    await page.screenshot({ path: path.join(args.artifacts, `${label}-found.png`) });
    await page.keyboard.press('Escape');
    await page.focus('#map');
    await page.keyboard.press('Escape');
    await viewer(page, 'idle');
    assert.equal(await viewer(page, 'selected'), -1);
    assert.notDeepEqual(await colourAt(after.point), lit, 'the highlight does not show');
    assertNoOverlap((await viewer(page, 'frame')).labels);
  });

  test('zooming in with the wheel reveals leaf labels hidden at the whole map', async () => {
    await page.keyboard.press('0');
    await page.waitForFunction(() => Math.abs(window.landweaveViewer.view().zoom - 1) < 1e-6);
    await viewer(page, 'idle');
    const whole = await viewer(page, 'frame');
    const shownAtWhole = new Set(whole.labels.filter((l) => l.kind === 'leaf').map((l) => l.region));
    const r = await viewer(page, 'find', sought.name);
    assert.ok(!shownAtWhole.has(r));
    let revealed = false;
    for (let step = 0; step < 40 && !revealed; ++step) {
      const { point } = await viewer(page, 'locate', r);
      await page.mouse.move(point[0], point[1]);
      await page.mouse.wheel({ deltaY: -240 });
      await viewer(page, 'idle');
      const frame = await viewer(page, 'frame');
      assertNoOverlap(frame.labels);
      revealed = frame.labels.some((l) => l.region === r && l.kind === 'leaf');
    }
    assert.ok(revealed, `${sought.name}'s label never appeared`);
    const leaves = (await viewer(page, 'frame')).labels.filter((l) => l.kind === 'leaf');
    assert.ok(leaves.every((l) => leafNames.has(l.name)));
    assert.ok(leaves.some((l) => !shownAtWhole.has(l.region)));
    await page.screenshot({ path: path.join(args.artifacts, `${label}-zoomed.png`) });
  });

  test('keyboard and drag move the view, and the fragment reopens it', async () => {
    const start = await viewer(page, 'view');
    await page.focus('#map');
    await page.keyboard.press('-');
    await viewer(page, 'idle');
    const out = await viewer(page, 'view');
    assert.ok(out.zoom < start.zoom / 1.2, `"-" did not zoom out: ${start.zoom} -> ${out.zoom}`);
    await page.keyboard.press('ArrowLeft');
    await viewer(page, 'idle');
    assert.ok((await viewer(page, 'view')).x < out.x, 'the left arrow did not move the view left');

    await page.mouse.move(700, 450);
    await page.mouse.down();
    await page.mouse.move(600, 400, { steps: 5 });
    await page.mouse.up();
    await viewer(page, 'idle');
    const view = await viewer(page, 'view');
    await page.waitForFunction(() => location.hash.startsWith('#view='));
    await page.waitForFunction((v) => {
      const [x, y, zoom] = location.hash.slice(6).split(',').map(Number);
      return Math.abs(x - v.x) < 1e-5 && Math.abs(y - v.y) < 1e-5 && Math.abs(zoom / v.zoom - 1) < 1e-4;
    }, {}, view);
    const hash = await page.evaluate(() => location.hash);
    const frame = await viewer(page, 'frame');

    const again = await openPage(browser, hash);
    try {
      const reopened = await viewer(again.page, 'view');
      const same = Math.abs(reopened.x - view.x) < 1e-5 && Math.abs(reopened.y - view.y) < 1e-5;
      assert.ok(same, `centre ${JSON.stringify(reopened)} vs ${JSON.stringify(view)}`);
      assert.ok(Math.abs(reopened.zoom / view.zoom - 1) < 1e-4, `zoom ${reopened.zoom} vs ${view.zoom}`);
      // The same labels in the same places, within what the fragment's digits keep: the same view.
      const labels = (await viewer(again.page, 'frame')).labels;
      assert.ok(frame.labels.length > 0);
      assert.deepEqual(labels.map((l) => l.name), frame.labels.map((l) => l.name));
      labels.forEach((l, i) => l.box.forEach((v, k) => {
        assert.ok(Math.abs(v - frame.labels[i].box[k]) < 0.5, `${l.name} moved`);
      }));
      assert.deepEqual(again.problems, []);
    } finally {
      await again.page.close();
    }
  });

  test('a click zooms to the region, a breadcrumb back up, the legend to a top region', async () => {
    await page.keyboard.press('0');
    await page.waitForFunction(() => Math.abs(window.landweaveViewer.view().zoom - 1) < 1e-6);
    const r = await viewer(page, 'find', heaviest.name);
    const { point } = await viewer(page, 'locate', r);
    await page.mouse.click(point[0], point[1]);
    await viewer(page, 'idle');
    assert.equal(await viewer(page, 'selected'), r);
    assert.ok((await viewer(page, 'view')).zoom > 1.5);

    const crumbs = await page.$$('#breadcrumbs a');
    assert.ok(crumbs.length >= 2);
    await crumbs[0].click();
    await viewer(page, 'idle');
    assert.ok(Math.abs((await viewer(page, 'view')).zoom - 1) < 0.25, 'the root crumb did not show the whole map');

    const legend = await page.$$eval('#legend-list li', (items) => items.map((i) => i.textContent));
    const tops = tree.nodes.filter((n) => n.depth === 1).map((n) => n.name);
    assert.deepEqual(legend, tops);
    await page.click('#legend-list li:last-child');
    await viewer(page, 'idle');
    const top = await viewer(page, 'find', tops[tops.length - 1]);
    const { box } = await viewer(page, 'locate', top);
    assert.ok(box[0] >= -1 && box[2] <= VIEWPORT.width + 1 && box[1] >= -1 && box[3] <= VIEWPORT.height + 1);
    assert.ok(Math.max(box[2] - box[0], (box[3] - box[1]) * VIEWPORT.width / VIEWPORT.height) > 0.5 * VIEWPORT.width);
  });

  test('two fingers pinch to zoom', async () => {
    await page.keyboard.press('0');
    await page.waitForFunction(() => Math.abs(window.landweaveViewer.view().zoom - 1) < 1e-6);
    const session = await page.createCDPSession();
    const touch = (type, spread) => session.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: type === 'touchEnd' ? [] : [{ x: 700 - spread, y: 450, id: 1 }, { x: 700 + spread, y: 450, id: 2 }],
    });
    await touch('touchStart', 50);
    for (const spread of [80, 120, 160, 200]) await touch('touchMove', spread);
    await touch('touchEnd', 0);
    await viewer(page, 'idle');
    const zoom = (await viewer(page, 'view')).zoom;
    assert.ok(zoom > 2.5 && zoom < 6, `pinching 4x gave zoom ${zoom}`);
    assert.deepEqual(opened.problems, []);
  });
});
