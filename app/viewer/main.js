// The viewer: decodes the embedded map, draws it on demand and answers the page's controls.

import { decodeMap, unpackPayload } from './decode.js';
import { buildModel, hasPolygon, insidePolygon, interiorPoint, pathTo } from './model.js';
import { buildPalette, labelColour } from './colours.js';
import { Camera, interpolateView, parseViewFragment, viewFragment } from './camera.js';
import { regionAt, visibleRegions } from './regions.js';
import { BACKGROUND, drawMarks } from './draw.js';
import { TileCache } from './tiles.js';
import { TextMeasure, drawLabels, placeLabels } from './labels.js';
import { searchNames } from './search.js';
import { showBreadcrumbs, showLegend, showSearchResults, showTooltip, regionName } from './ui.js';
import { attachInput } from './input.js';

const FLIGHT_MS = 650;
const FRAGMENT_DELAY_MS = 150;
const SEARCH_LIMIT = 30;
//! While zooming, the map drawn before is stretched; it is drawn anew this long after the last
//! step.
const SETTLE_MS = 120;

class Viewer {
  constructor(model) {
    this.model = model;
    this.palette = buildPalette(model);
    this.canvas = document.getElementById('map');
    this.ctx = this.canvas.getContext('2d', { alpha: false });
    this.measure = new TextMeasure(this.ctx, model.count);
    this.tiles = new TileCache(model, this.palette);
    this.view = { key: '', visible: null, labels: [] };
    this.lastZoom = -Infinity;
    this.settleTimer = 0;
    this.camera = new Camera(model);
    this.tooltip = document.getElementById('tooltip');
    this.breadcrumbs = document.getElementById('breadcrumbs');
    this.searchBox = document.getElementById('search-box');
    this.searchList = document.getElementById('search-results');
    this.lowerNames = model.names.map((n) => n.toLowerCase());
    this.hovered = -1;
    this.selected = -1;
    this.focus = 0;
    this.pointer = null;
    this.flight = null;
    this.pending = false;
    this.frame = { leaves: 0, filled: 0, open: 0, labels: [], milliseconds: 0 };
    this.frames = 0;
    this.idleWaiters = [];
    this.fragmentTimer = 0;
    this.results = [];
    this.active = -1;

    const { x, y } = this.camera.view();
    this.home = { x, y, zoom: 1 };
    this.resize();
    this.camera.setView(parseViewFragment(location.hash) ?? this.home);
    window.addEventListener('resize', () => this.resize());
    window.addEventListener('hashchange', () => {
      const view = parseViewFragment(location.hash);
      if (view) this.flyTo(view);
    });
    attachInput(this.canvas, this);
    document.getElementById('reset').addEventListener('click', () => this.reset());
    this.attachSearch();
    showLegend(document.getElementById('legend-list'), model, this.palette, (r) => this.zoomTo(r));
    const title = model.count > 0 ? model.names[0] : '';
    document.title = title ? `${title} – Landweave map` : 'Landweave map';
    this.updateBreadcrumbs();
    this.requestDraw();
  }

  resize() {
    const ratio = window.devicePixelRatio || 1;
    const w = this.canvas.clientWidth;
    const h = this.canvas.clientHeight;
    this.canvas.width = Math.max(1, Math.round(w * ratio));
    this.canvas.height = Math.max(1, Math.round(h * ratio));
    this.ratio = ratio;
    this.camera.resize(w, h);
    this.tiles.invalidate(ratio);
    this.requestDraw();
  }

  requestDraw() {
    if (this.pending) return;
    this.pending = true;
    requestAnimationFrame((time) => this.draw(time));
  }

  draw(time) {
    this.pending = false;
    if (this.flight) this.advanceFlight(time);
    const started = performance.now();
    const { ctx, model, camera } = this;
    const moving = this.flight !== null || started - this.lastZoom < SETTLE_MS;
    ctx.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
    ctx.fillStyle = BACKGROUND;
    ctx.fillRect(0, 0, camera.screenWidth, camera.screenHeight);
    const complete = this.tiles.show(ctx, camera, moving);
    drawMarks(ctx, model, camera, { hovered: this.hovered, selected: this.selected });
    const { visible, labels } = this.currentView();
    drawLabels(ctx, labels, (r) => labelColour(model, r), this.ratio);
    this.frame = {
      leaves: visible.leaves,
      filled: visible.filled.length,
      open: visible.open.length,
      labels,
      milliseconds: performance.now() - started,
    };
    ++this.frames;
    this.scheduleFragment();
    if (this.flight || (!complete && !moving)) {
      this.requestDraw();
    } else if (!complete) {
      this.settleLater();
    } else {
      const waiters = this.idleWaiters;
      this.idleWaiters = [];
      for (const resolve of waiters) resolve();
    }
  }

  //! The regions and labels of the current view, worked out again only when the view changed.
  currentView() {
    const c = this.camera;
    const key = `${c.cx},${c.cy},${c.scale},${c.screenWidth},${c.screenHeight}`;
    if (this.view.key !== key) {
      const visible = visibleRegions(this.model, c);
      this.view = { key, visible, labels: placeLabels(this.model, c, visible, this.measure) };
    }
    return this.view;
  }

  settleLater() {
    clearTimeout(this.settleTimer);
    this.settleTimer = setTimeout(() => this.requestDraw(), SETTLE_MS);
  }

  //! Keeps the view in the address so that a link reopens it, without filling the history.
  scheduleFragment() {
    clearTimeout(this.fragmentTimer);
    this.fragmentTimer = setTimeout(() => {
      const fragment = viewFragment(this.camera.view());
      if (location.hash !== fragment) history.replaceState(null, '', fragment);
    }, FRAGMENT_DELAY_MS);
  }

  changed() {
    this.refreshHover();
    this.requestDraw();
  }

  panBy(dx, dy) {
    this.camera.panBy(dx, dy);
    this.changed();
  }

  zoomAround(factor, sx, sy) {
    this.stopFlight();
    this.lastZoom = performance.now();
    this.camera.zoomAround(factor, sx, sy);
    this.changed();
  }

  reset() {
    this.select(-1);
    this.focus = 0;
    this.updateBreadcrumbs();
    this.flyTo(this.home);
  }

  flyTo(view) {
    this.flight = { from: this.camera.view(), to: view, start: null };
    this.requestDraw();
  }

  stopFlight() {
    this.flight = null;
  }

  advanceFlight(time) {
    const flight = this.flight;
    if (flight.start === null) flight.start = time;
    const t = Math.min((time - flight.start) / FLIGHT_MS, 1);
    this.camera.setView(interpolateView(flight.from, flight.to, t));
    if (t >= 1) this.flight = null;
    this.refreshHover();
  }

  zoomTo(r) {
    if (r < 0) return;
    const b = this.model.box;
    this.focus = r;
    this.updateBreadcrumbs();
    this.flyTo(this.camera.viewOfBox(b[4 * r], b[4 * r + 1], b[4 * r + 2], b[4 * r + 3]));
  }

  select(r) {
    this.selected = r;
    this.requestDraw();
  }

  inside(r, x, y) {
    const m = this.model;
    return hasPolygon(m, r) && insidePolygon(m.polygonXY, m.polygonStart[r], m.polygonStart[r + 1], x, y);
  }

  regionAtScreen(sx, sy) {
    if (sx < 0) return -1;
    const c = this.camera;
    return regionAt(this.model, c, c.toMapX(sx), c.toMapY(sy), (r, x, y) => this.inside(r, x, y));
  }

  hover(sx, sy) {
    this.pointer = sx < 0 ? null : { x: sx, y: sy };
    this.refreshHover();
  }

  refreshHover() {
    const r = this.pointer ? this.regionAtScreen(this.pointer.x, this.pointer.y) : -1;
    if (r !== this.hovered) {
      this.hovered = r;
      this.requestDraw();
    }
    if (this.pointer) showTooltip(this.tooltip, this.model, r, this.pointer.x, this.pointer.y);
    else this.tooltip.hidden = true;
  }

  clickAt(sx, sy) {
    const r = this.regionAtScreen(sx, sy);
    if (r < 0) return;
    this.select(r);
    this.zoomTo(r);
  }

  updateBreadcrumbs() {
    showBreadcrumbs(this.breadcrumbs, this.model, this.focus, (r) => {
      this.select(r === 0 ? -1 : r);
      this.zoomTo(r);
    });
  }

  focusSearch() {
    this.searchBox.focus();
    this.searchBox.select();
  }

  attachSearch() {
    const box = this.searchBox;
    const refresh = () =>
      showSearchResults(this.searchList, this.model, this.results, this.active, (r) => this.pick(r));
    box.addEventListener('input', () => {
      this.results = searchNames(this.lowerNames, this.model.depth, box.value, SEARCH_LIMIT);
      this.active = this.results.length > 0 ? 0 : -1;
      refresh();
    });
    box.addEventListener('keydown', (e) => {
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        if (this.results.length === 0) return;
        const step = e.key === 'ArrowDown' ? 1 : -1;
        this.active = (this.active + step + this.results.length) % this.results.length;
        refresh();
      } else if (e.key === 'Enter') {
        e.preventDefault();
        if (this.active >= 0) this.pick(this.results[this.active].r);
      } else if (e.key === 'Escape') {
        this.results = [];
        refresh();
        box.blur();
        this.canvas.focus();
      }
    });
    box.addEventListener('blur', () => {
      this.searchList.hidden = true;
    });
    box.addEventListener('focus', () => refresh());
  }

  pick(r) {
    this.searchBox.value = regionName(this.model, r);
    this.searchList.hidden = true;
    this.results = [];
    this.select(r);
    this.zoomTo(r);
  }

  //! Resolves once the frame after every pending change has been drawn.
  idle() {
    return new Promise((resolve) => {
      this.idleWaiters.push(resolve);
      this.requestDraw();
    });
  }
}

//! What the browser checks and the benchmark read off the page.
function testingHandle(viewer) {
  const model = viewer.model;
  return {
    idle: () => viewer.idle(),
    view: () => viewer.camera.view(),
    setView: (view) => {
      viewer.stopFlight();
      viewer.camera.setView(view);
      viewer.changed();
      return viewer.idle();
    },
    frame: () => ({
      leaves: viewer.frame.leaves,
      filled: viewer.frame.filled,
      open: viewer.frame.open,
      milliseconds: viewer.frame.milliseconds,
      labels: viewer.frame.labels.map((l) => ({
        region: l.r, name: model.names[l.r], kind: l.kind, pixels: l.pixels, box: l.box,
      })),
    }),
    panBy: (dx, dy) => viewer.panBy(dx, dy),
    frames: () => viewer.frames,
    counts: () => ({ regions: model.count, leaves: model.leaves }),
    find: (name) => model.names.indexOf(name),
    name: (r) => model.names[r],
    path: (r) => pathTo(model, r).map((p) => model.names[p]),
    selected: () => viewer.selected,
    hovered: () => viewer.hovered,
    //! A screen point inside region r, and r's box on screen.
    locate: (r) => {
      const [x, y] = interiorPoint(model, r);
      const c = viewer.camera;
      const b = model.box;
      return {
        point: [c.toScreenX(x), c.toScreenY(y)],
        box: [
          c.toScreenX(b[4 * r]), c.toScreenY(b[4 * r + 1]),
          c.toScreenX(b[4 * r + 2]), c.toScreenY(b[4 * r + 3]),
        ],
      };
    },
  };
}

async function start() {
  const started = performance.now();
  const text = document.getElementById('landweave-data').textContent;
  const model = buildModel(decodeMap(await unpackPayload(text)));
  const viewer = new Viewer(model);
  const handle = testingHandle(viewer);
  handle.loadMilliseconds = performance.now() - started;
  window.landweaveViewer = handle;
  await viewer.idle();
  // The frame after the first one: the first is on screen by then.
  await new Promise((resolve) => requestAnimationFrame(resolve));
  handle.firstPaintMilliseconds = performance.now() - started;
  handle.firstPaintSinceNavigation = performance.now();
  document.body.dataset.ready = 'true';
}

start().catch((error) => {
  document.body.dataset.ready = 'failed';
  console.error(`landweave viewer: ${error.message}`);
});
