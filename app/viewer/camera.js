// The view: which point of the map is at the centre of the canvas, and how many pixels a
// quantum takes. Map coordinates are quanta, x to the right and y downwards.

//! The side of the smallest leaf's box, which the deepest zoom lets fill the screen.
function smallestLeaf(model) {
  let smallest = Infinity;
  for (let r = 0; r < model.count; ++r) {
    if (!model.leaf[r]) continue;
    const b = model.box;
    const side = Math.max(b[4 * r + 2] - b[4 * r], b[4 * r + 3] - b[4 * r + 1]);
    if (side > 0 && side < smallest) smallest = side;
  }
  return Number.isFinite(smallest) ? smallest : Math.max(model.width, model.height, 1);
}

export class Camera {
  constructor(model) {
    this.width = model.width || 1;
    this.height = model.height || 1;
    this.screenWidth = 1;
    this.screenHeight = 1;
    this.cx = this.width / 2;
    this.cy = this.height / 2;
    this.scale = 1;
    this.smallestLeaf = smallestLeaf(model);
  }

  resize(screenWidth, screenHeight) {
    const zoom = this.zoom();
    this.screenWidth = Math.max(screenWidth, 1);
    this.screenHeight = Math.max(screenHeight, 1);
    this.scale = zoom * this.fitScale();
  }

  fitScale() {
    return 0.95 * Math.min(this.screenWidth / this.width, this.screenHeight / this.height);
  }

  zoomLimit() {
    const side = Math.min(this.screenWidth, this.screenHeight);
    return Math.max(8, side / (this.smallestLeaf * this.fitScale()));
  }

  zoom() {
    return this.scale / this.fitScale();
  }

  toScreenX(x) {
    return (x - this.cx) * this.scale + this.screenWidth / 2;
  }

  toScreenY(y) {
    return (y - this.cy) * this.scale + this.screenHeight / 2;
  }

  toMapX(sx) {
    return (sx - this.screenWidth / 2) / this.scale + this.cx;
  }

  toMapY(sy) {
    return (sy - this.screenHeight / 2) / this.scale + this.cy;
  }

  //! The view as a plain value: centre as a share of the map's extent and zoom over the fit.
  view() {
    return { x: this.cx / this.width, y: this.cy / this.height, zoom: this.zoom() };
  }

  setView({ x, y, zoom }) {
    const limit = this.zoomLimit();
    const z = Math.min(Math.max(zoom, 0.5), limit);
    this.scale = z * this.fitScale();
    this.cx = Math.min(Math.max(x, 0), 1) * this.width;
    this.cy = Math.min(Math.max(y, 0), 1) * this.height;
  }

  //! The view that shows the box [x0, y0, x1, y1] with a margin around it.
  viewOfBox(x0, y0, x1, y1) {
    const w = Math.max(x1 - x0, 1e-9);
    const h = Math.max(y1 - y0, 1e-9);
    const scale = 0.8 * Math.min(this.screenWidth / w, this.screenHeight / h);
    return { x: (x0 + x1) / 2 / this.width, y: (y0 + y1) / 2 / this.height, zoom: scale / this.fitScale() };
  }

  //! Zooms by factor keeping the map point under the screen point (sx, sy) in place.
  zoomAround(factor, sx, sy) {
    const mx = this.toMapX(sx);
    const my = this.toMapY(sy);
    const view = this.view();
    this.setView({ ...view, zoom: view.zoom * factor });
    this.cx = mx - (sx - this.screenWidth / 2) / this.scale;
    this.cy = my - (sy - this.screenHeight / 2) / this.scale;
    this.clampCentre();
  }

  panBy(dx, dy) {
    this.cx -= dx / this.scale;
    this.cy -= dy / this.scale;
    this.clampCentre();
  }

  clampCentre() {
    this.cx = Math.min(Math.max(this.cx, 0), this.width);
    this.cy = Math.min(Math.max(this.cy, 0), this.height);
  }
}

//! "#view=x,y,zoom" for a view, and back; null when the fragment holds no view.
export function viewFragment(view) {
  return `#view=${view.x.toFixed(6)},${view.y.toFixed(6)},${view.zoom.toPrecision(6)}`;
}

export function parseViewFragment(hash) {
  const match = /^#view=(-?[\d.]+),(-?[\d.]+),([\d.e+-]+)$/.exec(hash);
  if (!match) return null;
  const [x, y, zoom] = match.slice(1).map(Number);
  if (![x, y, zoom].every(Number.isFinite) || zoom <= 0) return null;
  return { x, y, zoom };
}

//! The view on the way from a to b at t in [0, 1]: zoom on a log scale, centre in screen terms
//! so that the motion looks even at every zoom.
export function interpolateView(a, b, t) {
  const s = t * t * (3 - 2 * t);
  const za = Math.log(a.zoom);
  const zb = Math.log(b.zoom);
  const zoom = Math.exp(za + (zb - za) * s);
  // Weight the centre by the inverse zoom so that it moves at the pace of the zoom.
  const wa = 1 / a.zoom;
  const wb = 1 / b.zoom;
  const w = Math.abs(wb - wa) > 1e-12 ? (1 / zoom - wa) / (wb - wa) : s;
  const u = Math.min(Math.max(w, 0), 1);
  return { x: a.x + (b.x - a.x) * u, y: a.y + (b.y - a.y) * u, zoom };
}
