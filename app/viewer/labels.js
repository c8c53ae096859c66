// Chooses and draws the labels of a frame: inner regions' names along their label paths,
// leaves' names at their centroids, each only where it fits, and never two that overlap.
// Shallow regions come first, then larger text; a label that would touch one already placed
// is left out. Boxes are axis-aligned in screen pixels and enclose every glyph.

const FAMILY = '"DejaVu Sans", Arial, sans-serif';
const MIN_PIXELS = 9;
const MAX_REGION_PIXELS = 40;
const MAX_LEAF_PIXELS = 22;
const GAP = 2;
const CELL = 64;

export function labelFont(kind, pixels) {
  return `${kind === 'region' ? 'bold ' : ''}${pixels.toFixed(2)}px ${FAMILY}`;
}

//! Text widths at 100 px, measured once per region.
export class TextMeasure {
  constructor(ctx, count) {
    this.ctx = ctx;
    this.leafWidths = new Float32Array(count).fill(-1);
    this.advances = new Array(count);
  }

  //! The width of leaf r's name.
  leafWidth(r, text) {
    if (this.leafWidths[r] < 0) {
      this.ctx.font = labelFont('leaf', 100);
      this.leafWidths[r] = this.ctx.measureText(text).width;
    }
    return this.leafWidths[r];
  }

  //! Advance of each character of inner region r's name, in bold.
  regionAdvances(r, text) {
    let advances = this.advances[r];
    if (advances === undefined) {
      this.ctx.font = labelFont('region', 100);
      advances = [...text].map((c) => this.ctx.measureText(c).width);
      this.advances[r] = advances;
    }
    return advances;
  }
}

//! The label path in screen terms, turned to run left to right so that the text stands up.
function screenPath(model, r, camera) {
  const points = [];
  for (let p = model.labelStart[r]; p < model.labelStart[r + 1]; ++p) {
    points.push([camera.toScreenX(model.labelXY[2 * p]), camera.toScreenY(model.labelXY[2 * p + 1])]);
  }
  if (points[points.length - 1][0] < points[0][0]) points.reverse();
  return points;
}

function pathLength(points) {
  let length = 0;
  for (let i = 1; i < points.length; ++i) {
    length += Math.hypot(points[i][0] - points[i - 1][0], points[i][1] - points[i - 1][1]);
  }
  return length;
}

//! Glyph placements along the path, centred on it: [{ char, x, y, angle, width }].
function glyphsAlong(points, chars, advances, pixels) {
  const scale = pixels / 100;
  const total = advances.reduce((a, b) => a + b, 0) * scale;
  const length = pathLength(points);
  let at = (length - total) / 2;
  const glyphs = [];
  let segment = 1;
  let walked = 0;
  for (let i = 0; i < chars.length; ++i) {
    const width = advances[i] * scale;
    const middle = at + width / 2;
    while (segment < points.length - 1) {
      const [px, py] = points[segment - 1];
      const step = Math.hypot(points[segment][0] - px, points[segment][1] - py);
      if (walked + step >= middle) break;
      walked += step;
      ++segment;
    }
    const [ax, ay] = points[segment - 1];
    const [bx, by] = points[segment];
    const step = Math.hypot(bx - ax, by - ay) || 1;
    const t = (middle - walked) / step;
    const angle = Math.atan2(by - ay, bx - ax);
    glyphs.push({ char: chars[i], x: ax + (bx - ax) * t, y: ay + (by - ay) * t, angle, width });
    at += width;
  }
  return glyphs;
}

function glyphBox(glyphs, pixels) {
  const box = [Infinity, Infinity, -Infinity, -Infinity];
  const half = pixels * 0.6;
  for (const g of glyphs) {
    const cos = Math.cos(g.angle);
    const sin = Math.sin(g.angle);
    const w = g.width / 2;
    for (const [u, v] of [[-w, -half], [w, -half], [w, half], [-w, half]]) {
      const x = g.x + u * cos - v * sin;
      const y = g.y + u * sin + v * cos;
      box[0] = Math.min(box[0], x);
      box[1] = Math.min(box[1], y);
      box[2] = Math.max(box[2], x);
      box[3] = Math.max(box[3], y);
    }
  }
  return box;
}

function regionCandidate(model, r, camera, measure) {
  const name = model.names[r];
  if (!name || model.labelStart[r + 1] - model.labelStart[r] < 2) return null;
  if (!(2 * model.labelSize[r] * camera.scale >= MIN_PIXELS)) return null;
  const points = screenPath(model, r, camera);
  // A label whose path's middle lies off screen is left to the views that show it.
  const [mx, my] = points[points.length >> 1];
  if (mx < 0 || my < 0 || mx > camera.screenWidth || my > camera.screenHeight) return null;
  const chars = [...name];
  const advances = measure.regionAdvances(r, name);
  const full = advances.reduce((a, b) => a + b, 0);
  // Half-heights: the text is twice as tall. It must also fit along the path.
  let pixels = Math.min(2 * model.labelSize[r] * camera.scale, MAX_REGION_PIXELS);
  pixels = Math.min(pixels, (100 * pathLength(points)) / full);
  if (!(pixels >= MIN_PIXELS)) return null;
  const glyphs = glyphsAlong(points, chars, advances, pixels);
  return { r, kind: 'region', pixels, glyphs, box: glyphBox(glyphs, pixels) };
}

function leafCandidate(model, r, camera, measure) {
  const name = model.names[r];
  if (!name) return null;
  const b = model.box;
  const width = (b[4 * r + 2] - b[4 * r]) * camera.scale;
  const height = (b[4 * r + 3] - b[4 * r + 1]) * camera.scale;
  // Most leaves are far too small at most views: no text to measure for them.
  if (0.8 * height < MIN_PIXELS) return null;
  if (model.labelSize[r] > 0 && 2 * model.labelSize[r] * camera.scale < MIN_PIXELS) return null;
  const x = camera.toScreenX(model.anchor[2 * r]);
  const y = camera.toScreenY(model.anchor[2 * r + 1]);
  if (x < 0 || y < 0 || x > camera.screenWidth || y > camera.screenHeight) return null;
  const text = measure.leafWidth(r, name);
  let pixels = Math.min(MAX_LEAF_PIXELS, 0.8 * height, (0.9 * width * 100) / text);
  if (model.labelSize[r] > 0) pixels = Math.min(pixels, 2 * model.labelSize[r] * camera.scale);
  if (!(pixels >= MIN_PIXELS)) return null;
  const w = (text * pixels) / 100;
  const glyphs = [{ char: name, x, y, angle: 0, width: w }];
  return { r, kind: 'leaf', pixels, glyphs, box: glyphBox(glyphs, pixels) };
}

//! Boxes placed so far, bucketed on a grid of screen cells.
class Occupancy {
  constructor() {
    this.cells = new Map();
  }

  *cellsOf(box) {
    for (let i = Math.floor(box[0] / CELL); i <= Math.floor(box[2] / CELL); ++i) {
      for (let j = Math.floor(box[1] / CELL); j <= Math.floor(box[3] / CELL); ++j) yield `${i},${j}`;
    }
  }

  free(box) {
    for (const key of this.cellsOf(box)) {
      for (const other of this.cells.get(key) ?? []) {
        const apart = box[0] >= other[2] + GAP || other[0] >= box[2] + GAP ||
          box[1] >= other[3] + GAP || other[1] >= box[3] + GAP;
        if (!apart) return false;
      }
    }
    return true;
  }

  take(box) {
    for (const key of this.cellsOf(box)) {
      let list = this.cells.get(key);
      if (!list) this.cells.set(key, (list = []));
      list.push(box);
    }
  }
}

//! The labels of the frame, placed: [{ r, kind, pixels, glyphs, box }].
export function placeLabels(model, camera, visible, measure) {
  const candidates = [];
  const w = camera.screenWidth;
  const h = camera.screenHeight;
  for (const r of visible.open) {
    if (model.parent[r] < 0) continue;  // the whole map is the root's region
    const c = regionCandidate(model, r, camera, measure);
    if (c) candidates.push(c);
  }
  for (const r of visible.filled) {
    if (!model.leaf[r]) continue;
    const c = leafCandidate(model, r, camera, measure);
    if (c) candidates.push(c);
  }
  candidates.sort((a, b) => {
    if ((a.kind === 'leaf') !== (b.kind === 'leaf')) return a.kind === 'leaf' ? 1 : -1;
    if (model.depth[a.r] !== model.depth[b.r]) return model.depth[a.r] - model.depth[b.r];
    return b.pixels - a.pixels || a.r - b.r;
  });
  const occupancy = new Occupancy();
  const placed = [];
  for (const c of candidates) {
    const [x0, y0, x1, y1] = c.box;
    if (x1 < 0 || y1 < 0 || x0 > w || y0 > h) continue;
    if (!occupancy.free(c.box)) continue;
    occupancy.take(c.box);
    placed.push(c);
  }
  return placed;
}

//! Draws the placed labels; ratio is the canvas's pixels per screen pixel.
export function drawLabels(ctx, labels, colourOf, ratio) {
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.lineJoin = 'round';
  ctx.strokeStyle = 'rgba(255, 255, 255, 0.75)';
  // Text is set at 100 px and scaled by the transform: a font change costs more than a glyph.
  ctx.lineWidth = 20;
  let kind = null;
  for (const label of labels) {
    if (label.kind !== kind) {
      kind = label.kind;
      ctx.font = labelFont(kind, 100);
    }
    ctx.fillStyle = kind === 'region' ? colourOf(label.r) : '#1e1e1e';
    const size = (ratio * label.pixels) / 100;
    for (const g of label.glyphs) {
      const cos = size * Math.cos(g.angle);
      const sin = size * Math.sin(g.angle);
      ctx.setTransform(cos, sin, -sin, cos, ratio * g.x, ratio * g.y);
      if (kind === 'region') ctx.strokeText(g.char, 0, 0);
      ctx.fillText(g.char, 0, 0);
    }
  }
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
}
