// What the viewer derives from the decoded map once: children, boxes, leaf-label anchors.

import { decodeBand } from './decode.js';

//! The area centroid of a polygon (its vertex mean when degenerate) and its box.
export function polygonCentroid(xy, from, to) {
  let twice = 0;
  let cx = 0;
  let cy = 0;
  let mx = 0;
  let my = 0;
  const n = to - from;
  for (let i = from, j = to - 1; i < to; j = i++) {
    const ax = xy[2 * j];
    const ay = xy[2 * j + 1];
    const bx = xy[2 * i];
    const by = xy[2 * i + 1];
    const cross = ax * by - bx * ay;
    twice += cross;
    cx += (ax + bx) * cross;
    cy += (ay + by) * cross;
    mx += bx;
    my += by;
  }
  if (Math.abs(twice) > 1e-9) return [cx / (3 * twice), cy / (3 * twice)];
  return [mx / n, my / n];
}

//! Even-odd point-in-polygon test over points from .. to of xy.
export function insidePolygon(xy, from, to, x, y) {
  let inside = false;
  for (let i = from, j = to - 1; i < to; j = i++) {
    const xi = xy[2 * i];
    const yi = xy[2 * i + 1];
    const xj = xy[2 * j];
    const yj = xy[2 * j + 1];
    if ((yi > y) !== (yj > y) && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

//! Runs of CHUNK consecutive items (band triangles or outline points) of each region with
//! their boxes, so that a frame skips the runs off screen of a long outline or band.
export const CHUNK = 48;

//! Runs of CHUNK consecutive outline points of each region with their boxes, worked out for a
//! region when first asked for, so that a frame skips the runs of a long outline that lie off
//! screen. A run also reaches the first point of the next run (the first point of all for the
//! last run), so that the pieces traced from the runs join up.
export class OutlineChunks {
  constructor(xy, start) {
    const count = start.length - 1;
    this.xy = xy;
    this.start = start;
    this.first = new Uint32Array(count + 1);
    for (let r = 0; r < count; ++r) {
      this.first[r + 1] = this.first[r] + Math.ceil((start[r + 1] - start[r]) / CHUNK);
    }
    this.box = new Float32Array(4 * this.first[count]);
    this.ready = new Uint8Array(count);
  }

  //! The boxes of r's runs, 4 numbers each from 4 * first[r].
  boxesOf(r) {
    if (!this.ready[r]) this.measure(r);
    return this.box;
  }

  measure(r) {
    const { xy, start, first, box } = this;
    for (let c = first[r], from = start[r]; c < first[r + 1]; ++c, from += CHUNK) {
      const to = Math.min(from + CHUNK, start[r + 1]);
      let x0 = Infinity;
      let y0 = Infinity;
      let x1 = -Infinity;
      let y1 = -Infinity;
      for (let p = from; p <= to; ++p) {
        const q = p === start[r + 1] ? start[r] : p;
        x0 = Math.min(x0, xy[2 * q]);
        x1 = Math.max(x1, xy[2 * q]);
        y0 = Math.min(y0, xy[2 * q + 1]);
        y1 = Math.max(y1, xy[2 * q + 1]);
      }
      box.set([x0, y0, x1, y1], 4 * c);
    }
    this.ready[r] = 1;
  }
}

//! Region r's band, read from the payload when first drawn: { xy, the corners, three per
//! triangle; boxes, 4 numbers per run of CHUNK triangles }.
export function bandOf(model, r) {
  let band = model.bands.get(r);
  if (band === undefined) {
    const xy = decodeBand(model, r);
    const triangles = xy.length / 6;
    const boxes = new Float32Array(4 * Math.ceil(triangles / CHUNK));
    for (let c = 0; c < boxes.length / 4; ++c) {
      let x0 = Infinity;
      let y0 = Infinity;
      let x1 = -Infinity;
      let y1 = -Infinity;
      for (let k = 6 * c * CHUNK; k < Math.min(6 * (c + 1) * CHUNK, xy.length); k += 2) {
        x0 = Math.min(x0, xy[k]);
        x1 = Math.max(x1, xy[k]);
        y0 = Math.min(y0, xy[k + 1]);
        y1 = Math.max(y1, xy[k + 1]);
      }
      boxes.set([x0, y0, x1, y1], 4 * c);
    }
    band = { xy, boxes };
    model.bands.set(r, band);
  }
  return band;
}

export function buildModel(map) {
  const n = map.count;
  const childCount = new Uint32Array(n + 1);
  for (let r = 0; r < n; ++r) if (map.parent[r] >= 0) ++childCount[map.parent[r] + 1];
  const childStart = new Uint32Array(n + 1);
  for (let r = 0; r < n; ++r) childStart[r + 1] = childStart[r] + childCount[r + 1];
  const children = new Uint32Array(Math.max(childStart[n], 1));
  const fill = childStart.slice(0, n);
  for (let r = 0; r < n; ++r) if (map.parent[r] >= 0) children[fill[map.parent[r]]++] = r;

  // Boxes, bottom-up so that an inner region's box also covers its children.
  const box = new Float32Array(4 * n);
  for (let r = 0; r < n; ++r) {
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    for (let p = map.polygonStart[r]; p < map.polygonStart[r + 1]; ++p) {
      const x = map.polygonXY[2 * p];
      const y = map.polygonXY[2 * p + 1];
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
    }
    box.set([x0, y0, x1, y1], 4 * r);
  }
  for (let r = n - 1; r > 0; --r) {
    const p = map.parent[r];
    if (p < 0 || !(box[4 * r] <= box[4 * r + 2])) continue;
    box[4 * p] = Math.min(box[4 * p], box[4 * r]);
    box[4 * p + 1] = Math.min(box[4 * p + 1], box[4 * r + 1]);
    box[4 * p + 2] = Math.max(box[4 * p + 2], box[4 * r + 2]);
    box[4 * p + 3] = Math.max(box[4 * p + 3], box[4 * r + 3]);
  }

  const anchor = new Float32Array(2 * n);
  const leafCount = new Uint32Array(n);
  let leaves = 0;
  for (let r = n - 1; r >= 0; --r) {
    const from = map.polygonStart[r];
    const to = map.polygonStart[r + 1];
    if (to - from >= 3) anchor.set(polygonCentroid(map.polygonXY, from, to), 2 * r);
    if (map.leaf[r]) {
      leafCount[r] += 1;
      ++leaves;
    }
    if (map.parent[r] >= 0) leafCount[map.parent[r]] += leafCount[r];
  }

  // Ordinal of the root's child above each region (-1 for the root) and rank among siblings.
  const top = new Int32Array(n).fill(-1);
  const rank = new Uint32Array(n);
  const seen = new Uint32Array(n);
  let nextTop = 0;
  for (let r = 0; r < n; ++r) {
    const p = map.parent[r];
    if (p < 0) continue;
    rank[r] = seen[p]++;
    top[r] = map.parent[p] < 0 ? nextTop++ : top[p];
  }

  return {
    ...map, childStart, children, box, anchor, leafCount, leaves, top, rank, tops: nextTop,
    bands: new Map(),
    outlineChunks: new OutlineChunks(map.polygonXY, map.polygonStart),
  };
}

//! The region's ancestors from the root down to the region itself.
export function pathTo(model, r) {
  const path = [];
  for (let at = r; at >= 0; at = model.parent[at]) path.push(at);
  return path.reverse();
}

export function hasPolygon(model, r) {
  return model.polygonStart[r + 1] - model.polygonStart[r] >= 3;
}

//! A point inside the region: its centroid when inside, else the inside sample of a grid over
//! its box that lies farthest from the box's edge.
export function interiorPoint(model, r) {
  const from = model.polygonStart[r];
  const to = model.polygonStart[r + 1];
  const cx = model.anchor[2 * r];
  const cy = model.anchor[2 * r + 1];
  if (insidePolygon(model.polygonXY, from, to, cx, cy)) return [cx, cy];
  const [x0, y0, x1, y1] = model.box.subarray(4 * r, 4 * r + 4);
  let best = null;
  let bestScore = -1;
  const steps = 24;
  for (let i = 1; i < steps; ++i) {
    for (let j = 1; j < steps; ++j) {
      const x = x0 + ((x1 - x0) * i) / steps;
      const y = y0 + ((y1 - y0) * j) / steps;
      if (!insidePolygon(model.polygonXY, from, to, x, y)) continue;
      const score = Math.min(i, steps - i) * Math.min(j, steps - j);
      if (score > bestScore) {
        bestScore = score;
        best = [x, y];
      }
    }
  }
  return best ?? [cx, cy];
}
