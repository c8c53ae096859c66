// What the viewer derives from the decoded map once: children, boxes, leaf-label anchors.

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

//! { first: Uint32Array(count + 1), the first run of each region; box: 4 numbers per run }.
//! An item is `corners` consecutive points of xy. The run of a closed outline also reaches
//! the first point of the next run (the first point of all for the last run), so that the
//! pieces traced from the runs join up.
function chunkBoxes(xy, start, corners, closed) {
  const count = start.length - 1;
  const first = new Uint32Array(count + 1);
  for (let r = 0; r < count; ++r) first[r + 1] = first[r] + Math.ceil((start[r + 1] - start[r]) / CHUNK);
  const box = new Float32Array(4 * first[count]);
  for (let r = 0; r < count; ++r) {
    for (let c = first[r], from = start[r]; c < first[r + 1]; ++c, from += CHUNK) {
      const to = Math.min(from + CHUNK, start[r + 1]);
      let x0 = Infinity;
      let y0 = Infinity;
      let x1 = -Infinity;
      let y1 = -Infinity;
      const cover = (p) => {
        x0 = Math.min(x0, xy[2 * p]);
        x1 = Math.max(x1, xy[2 * p]);
        y0 = Math.min(y0, xy[2 * p + 1]);
        y1 = Math.max(y1, xy[2 * p + 1]);
      };
      for (let p = corners * from; p < corners * to; ++p) cover(p);
      if (closed) cover(to === start[r + 1] ? start[r] : to);
      box.set([x0, y0, x1, y1], 4 * c);
    }
  }
  return { first, box };
}

//! Per region, the band's mean width: its area over the length of the outline.
function bandWidths(map) {
  const width = new Float32Array(map.count);
  const xy = map.bandXY;
  const ring = map.polygonXY;
  for (let r = 0; r < map.count; ++r) {
    let area = 0;
    for (let k = 6 * map.bandStart[r]; k < 6 * map.bandStart[r + 1]; k += 6) {
      area += Math.abs((xy[k + 2] - xy[k]) * (xy[k + 5] - xy[k + 1]) - (xy[k + 4] - xy[k]) * (xy[k + 3] - xy[k + 1])) / 2;
    }
    let length = 0;
    const from = map.polygonStart[r];
    const to = map.polygonStart[r + 1];
    for (let i = from, j = to - 1; i < to; j = i++) {
      length += Math.hypot(ring[2 * i] - ring[2 * j], ring[2 * i + 1] - ring[2 * j + 1]);
    }
    width[r] = length > 0 ? area / length : 0;
  }
  return width;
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
    bandWidth: bandWidths(map),
    bandChunks: chunkBoxes(map.bandXY, map.bandStart, 3, false),
    outlineChunks: chunkBoxes(map.polygonXY, map.polygonStart, 1, true),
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
