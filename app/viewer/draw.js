// Draws the map on a 2D canvas: filled regions batched by colour, leaf edges, border bands
// with their gradient from inner edge to outline, inner outlines thinner with depth; and over
// it the hover and search highlights. Outlines are simplified to the pixel grid as they are
// traced.

import { CHUNK, bandOf } from './model.js';
import { pixelsAcross } from './regions.js';

export const BACKGROUND = '#e6edf2';
const OUTLINE = '#2b2b2b';
//! Points closer than this many pixels to the last point kept are dropped.
const SIMPLIFY_PIXELS = 0.75;
//! Leaf edges are drawn from this many pixels across.
const LEAF_EDGE_PIXELS = 10;
//! Bands are drawn when their width takes at least this many pixels.
const BAND_PIXELS = 3;
//! Shades of the band's gradient, from inner edge (v = 0) to outline (v = 1); a band is cut
//! into strips of about BAND_STRIP_PIXELS across, each filled with the shade of its middle.
const BAND_SHADES = 8;
const BAND_STRIP_PIXELS = 3;
const BAND_OPACITY_INNER = 0.05;
const BAND_OPACITY_OUTER = 0.6;

//! Adds points from .. to of xy as a closed subpath, in screen terms, to path.
function traceRing(path, xy, from, to, camera) {
  const s = camera.scale;
  const ox = camera.screenWidth / 2 - camera.cx * s;
  const oy = camera.screenHeight / 2 - camera.cy * s;
  const fx = xy[2 * from] * s + ox;
  const fy = xy[2 * from + 1] * s + oy;
  let lx = fx;
  let ly = fy;
  path.moveTo(lx, ly);
  let kept = 1;
  for (let p = from + 1; p < to; ++p) {
    const x = xy[2 * p] * s + ox;
    const y = xy[2 * p + 1] * s + oy;
    const dx = x - lx;
    const dy = y - ly;
    if (dx * dx + dy * dy < SIMPLIFY_PIXELS * SIMPLIFY_PIXELS && to - p > 3 - kept) continue;
    path.lineTo(x, y);
    lx = x;
    ly = y;
    ++kept;
  }
  // Back to the start by hand: Path2D.closePath costs time in the number of subpaths.
  path.lineTo(fx, fy);
}

function traceRegion(path, model, r, camera) {
  traceRing(path, model.polygonXY, model.polygonStart[r], model.polygonStart[r + 1], camera);
}

function boxOnScreen(box, k, camera) {
  return camera.toScreenX(box[k + 2]) >= 0 && camera.toScreenY(box[k + 3]) >= 0 &&
    camera.toScreenX(box[k]) <= camera.screenWidth && camera.toScreenY(box[k + 1]) <= camera.screenHeight;
}

function boxWithinScreen(box, k, camera) {
  return camera.toScreenX(box[k]) >= 0 && camera.toScreenY(box[k + 1]) >= 0 &&
    camera.toScreenX(box[k + 2]) <= camera.screenWidth && camera.toScreenY(box[k + 3]) <= camera.screenHeight;
}

//! The outline of r for a stroke: whole when it lies on screen, else the pieces of it that
//! cross the screen.
function traceOutline(path, model, r, camera) {
  if (boxWithinScreen(model.box, 4 * r, camera)) {
    traceRegion(path, model, r, camera);
    return;
  }
  const { first } = model.outlineChunks;
  const box = model.outlineChunks.boxesOf(r);
  const from = model.polygonStart[r];
  const to = model.polygonStart[r + 1];
  const xy = model.polygonXY;
  for (let c = first[r]; c < first[r + 1]; ++c) {
    if (!boxOnScreen(box, 4 * c, camera)) continue;
    const start = from + (c - first[r]) * CHUNK;
    const end = Math.min(start + CHUNK, to);
    path.moveTo(camera.toScreenX(xy[2 * start]), camera.toScreenY(xy[2 * start + 1]));
    let lx = Infinity;
    let ly = Infinity;
    for (let p = start + 1; p <= end; ++p) {
      const q = p === to ? from : p;
      const x = camera.toScreenX(xy[2 * q]);
      const y = camera.toScreenY(xy[2 * q + 1]);
      if (p < end && (x - lx) * (x - lx) + (y - ly) * (y - ly) < SIMPLIFY_PIXELS * SIMPLIFY_PIXELS) continue;
      path.lineTo(x, y);
      lx = x;
      ly = y;
    }
  }
}

export function outlineWidth(depth) {
  return Math.max(0.6, 3 * Math.pow(0.7, depth));
}

//! Adds band triangle t, cut into `strips` strips, to the paths of their shades. Two of its
//! corners share a texture v (0 on the inner edge, 1 on the outline) and the third, the apex,
//! has the other, so the strips run parallel to the side opposite the apex.
function addBandTriangle(shades, xy, t, inner, strips, camera) {
  const k = 6 * t;
  const ax = camera.toScreenX(xy[k]);
  const ay = camera.toScreenY(xy[k + 1]);
  const bx = camera.toScreenX(xy[k + 2]);
  const by = camera.toScreenY(xy[k + 3]);
  const cx = camera.toScreenX(xy[k + 4]);
  const cy = camera.toScreenY(xy[k + 5]);
  if (Math.max(ax, bx, cx) < 0 || Math.min(ax, bx, cx) > camera.screenWidth) return;
  if (Math.max(ay, by, cy) < 0 || Math.min(ay, by, cy) > camera.screenHeight) return;
  // Corners' v: 0, 0, 1 when the second lies on the inner edge (the apex is the third, on the
  // outline), else 0, 1, 1 (the apex is the first, on the inner edge).
  const [lx, ly, px, py, qx, qy] = inner ? [cx, cy, ax, ay, bx, by] : [ax, ay, bx, by, cx, cy];
  for (let strip = 0; strip < strips; ++strip) {
    // Strips count from the inner edge; u runs from the apex.
    const v0 = strip / strips;
    const v1 = (strip + 1) / strips;
    const u0 = inner ? 1 - v1 : v0;
    const u1 = inner ? 1 - v0 : v1;
    const path = shades[Math.floor(((strip + 0.5) / strips) * BAND_SHADES)];
    path.moveTo(lx + (px - lx) * u0, ly + (py - ly) * u0);
    path.lineTo(lx + (px - lx) * u1, ly + (py - ly) * u1);
    path.lineTo(lx + (qx - lx) * u1, ly + (qy - ly) * u1);
    if (u0 > 0) path.lineTo(lx + (qx - lx) * u0, ly + (qy - ly) * u0);
  }
}

//! The bands of the open regions wide enough to show: a path per band colour and shade.
function bandPaths(model, open, camera, palette) {
  const paths = new Map();
  for (const r of open) {
    if (model.bandWidth[r] * camera.scale < BAND_PIXELS) continue;
    const colour = palette.bandIndex[r];
    let shades = paths.get(colour);
    if (!shades) {
      shades = Array.from({ length: BAND_SHADES }, () => new Path2D());
      paths.set(colour, shades);
    }
    const width = model.bandWidth[r] * camera.scale;
    const strips = Math.min(BAND_SHADES, Math.max(2, Math.round(width / BAND_STRIP_PIXELS)));
    const { xy, boxes } = bandOf(model, r);
    const first = model.bandStart[r];
    const triangles = model.bandStart[r + 1] - first;
    for (let c = 0; c < boxes.length / 4; ++c) {
      if (!boxOnScreen(boxes, 4 * c, camera)) continue;
      for (let t = c * CHUNK; t < Math.min((c + 1) * CHUNK, triangles); ++t) {
        addBandTriangle(shades, xy, t, model.bandInner[first + t] === 1, strips, camera);
      }
    }
  }
  return paths;
}

export function drawMap(ctx, model, camera, palette, visible) {
  const { filled, open } = visible;
  ctx.fillStyle = BACKGROUND;
  ctx.fillRect(0, 0, camera.screenWidth, camera.screenHeight);
  ctx.lineJoin = 'bevel';

  const byColour = new Map();
  const leafEdges = new Path2D();
  let anyEdge = false;
  for (const r of filled) {
    const colour = palette.fillIndex[r];
    let path = byColour.get(colour);
    if (!path) {
      path = new Path2D();
      byColour.set(colour, path);
    }
    traceRegion(path, model, r, camera);
    if (pixelsAcross(model, r, camera) >= LEAF_EDGE_PIXELS) {
      traceRegion(leafEdges, model, r, camera);
      anyEdge = true;
    }
  }
  for (const [colour, path] of byColour) {
    ctx.fillStyle = palette.fills[colour];
    ctx.fill(path);
  }
  if (anyEdge) {
    ctx.strokeStyle = 'rgba(255, 255, 255, 0.8)';
    ctx.lineWidth = 0.75;
    ctx.stroke(leafEdges);
  }

  for (const [colour, shades] of bandPaths(model, open, camera, palette)) {
    ctx.fillStyle = palette.bands[colour];
    for (let shade = 0; shade < BAND_SHADES; ++shade) {
      const v = (shade + 0.5) / BAND_SHADES;
      ctx.globalAlpha = BAND_OPACITY_INNER + (BAND_OPACITY_OUTER - BAND_OPACITY_INNER) * v;
      ctx.fill(shades[shade]);
    }
  }
  ctx.globalAlpha = 1;

  // Outlines of the open regions, deepest first so that shallower ones lie on top.
  const byDepth = new Map();
  for (const r of open) {
    const depth = model.depth[r];
    let path = byDepth.get(depth);
    if (!path) {
      path = new Path2D();
      byDepth.set(depth, path);
    }
    traceOutline(path, model, r, camera);
  }
  ctx.strokeStyle = OUTLINE;
  for (const depth of [...byDepth.keys()].sort((a, b) => b - a)) {
    ctx.lineWidth = outlineWidth(depth);
    ctx.stroke(byDepth.get(depth));
  }
}

//! The search or click selection and the hovered region, over the map.
export function drawMarks(ctx, model, camera, { selected, hovered }) {
  drawMark(ctx, model, camera, selected, 'rgba(255, 214, 10, 0.35)', '#ff9f0a', 3);
  drawMark(ctx, model, camera, hovered, 'rgba(255, 255, 255, 0.3)', '#111111', 2);
}

function drawMark(ctx, model, camera, r, fill, stroke, width) {
  if (r < 0 || model.polygonStart[r + 1] - model.polygonStart[r] < 3) return;
  const path = new Path2D();
  traceRegion(path, model, r, camera);
  ctx.fillStyle = fill;
  ctx.fill(path);
  ctx.strokeStyle = stroke;
  ctx.lineWidth = width;
  ctx.stroke(path);
}
