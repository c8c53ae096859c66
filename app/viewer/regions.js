// Which regions a frame draws: the tree walked from the root, subtrees off screen skipped
// and those too small to show their parts drawn whole.

//! Below this many pixels across, a region is drawn as one piece, its children not.
const COLLAPSE_PIXELS = 3;

function onScreen(box, r, camera) {
  const x0 = camera.toScreenX(box[4 * r]);
  const y0 = camera.toScreenY(box[4 * r + 1]);
  const x1 = camera.toScreenX(box[4 * r + 2]);
  const y1 = camera.toScreenY(box[4 * r + 3]);
  return x1 >= 0 && y1 >= 0 && x0 <= camera.screenWidth && y0 <= camera.screenHeight;
}

export function pixelsAcross(model, r, camera) {
  const box = model.box;
  return Math.max(box[4 * r + 2] - box[4 * r], box[4 * r + 3] - box[4 * r + 1]) * camera.scale;
}

//! Whether the frame draws r's children instead of r.
export function opened(model, r, camera) {
  return !model.leaf[r] && pixelsAcross(model, r, camera) >= COLLAPSE_PIXELS;
}

//! { filled: regions drawn as a filled piece, open: inner regions drawn by their children,
//! leaves: how many of the filled ones are leaves }.
export function visibleRegions(model, camera) {
  const filled = [];
  const open = [];
  let leaves = 0;
  if (model.count === 0) return { filled, open, leaves };
  const stack = [0];
  while (stack.length > 0) {
    const r = stack.pop();
    if (!(model.box[4 * r] <= model.box[4 * r + 2]) || !onScreen(model.box, r, camera)) continue;
    if (opened(model, r, camera)) {
      open.push(r);
      for (let c = model.childStart[r + 1]; c-- > model.childStart[r]; ) stack.push(model.children[c]);
    } else if (model.polygonStart[r + 1] - model.polygonStart[r] >= 3) {
      filled.push(r);
      if (model.leaf[r]) ++leaves;
    }
  }
  return { filled, open, leaves };
}

//! The deepest region drawn at the map point (x, y), -1 when none.
export function regionAt(model, camera, x, y, inside) {
  if (model.count === 0) return -1;
  const contains = (r) => {
    const b = model.box;
    return x >= b[4 * r] && x <= b[4 * r + 2] && y >= b[4 * r + 1] && y <= b[4 * r + 3] && inside(r, x, y);
  };
  if (!contains(0)) return -1;
  let r = 0;
  for (;;) {
    if (!opened(model, r, camera)) return r;
    let next = -1;
    for (let c = model.childStart[r]; c < model.childStart[r + 1]; ++c) {
      if (contains(model.children[c])) {
        next = model.children[c];
        break;
      }
    }
    if (next < 0) return r;
    r = next;
  }
}
