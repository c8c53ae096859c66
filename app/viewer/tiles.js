// The map drawn in square tiles of the current scale, kept and reused while the view pans, and
// drawn a few at a time so that no frame waits for the whole screen. While the view zooms, the
// tiles of the last scale are shown stretched; once it settles, the new scale's tiles replace
// them as they are drawn. Labels and highlights are drawn over the tiles in every frame.

import { Camera } from './camera.js';
import { drawMap } from './draw.js';
import { visibleRegions } from './regions.js';

//! A tile's side in screen pixels.
const TILE = 256;
//! Tiles kept; the ones used longest ago go first.
const KEPT_TILES = 256;
//! Time a frame may spend drawing tiles, in milliseconds; at least one tile is drawn.
const FRAME_BUDGET_MS = 6;

export class TileCache {
  constructor(model, palette) {
    this.model = model;
    this.palette = palette;
    this.camera = new Camera(model);
    this.camera.screenWidth = TILE;
    this.camera.screenHeight = TILE;
    this.scale = NaN;
    this.ratio = 1;
    this.tiles = new Map();
    this.previous = null;
    this.uses = 0;
  }

  //! Drops every tile: the canvas's pixels per screen pixel are now ratio.
  invalidate(ratio) {
    this.tiles = new Map();
    this.previous = null;
    this.scale = NaN;
    this.ratio = ratio;
  }

  //! Makes scale the scale that tiles are drawn at, keeping the last scale's to stretch.
  adopt(scale) {
    if (scale === this.scale) return;
    if (this.tiles.size > 0) this.previous = { scale: this.scale, tiles: this.tiles };
    this.tiles = new Map();
    this.scale = scale;
  }

  //! Whether tiles of the scale drawn at are missing from the screen of camera.
  complete(camera) {
    if (camera.scale !== this.scale) return false;
    for (const key of this.keysOnScreen(camera, this.scale)) if (!this.tiles.has(key)) return false;
    return true;
  }

  *keysOnScreen(camera, scale) {
    const i0 = Math.floor((camera.toMapX(0) * scale) / TILE);
    const i1 = Math.floor((camera.toMapX(camera.screenWidth) * scale) / TILE);
    const j0 = Math.floor((camera.toMapY(0) * scale) / TILE);
    const j1 = Math.floor((camera.toMapY(camera.screenHeight) * scale) / TILE);
    for (let j = j0; j <= j1; ++j) for (let i = i0; i <= i1; ++i) yield `${i},${j}`;
  }

  render(i, j) {
    const c = this.camera;
    c.scale = this.scale;
    c.cx = ((i + 0.5) * TILE) / this.scale;
    c.cy = ((j + 0.5) * TILE) / this.scale;
    const canvas = document.createElement('canvas');
    canvas.width = Math.round(TILE * this.ratio);
    canvas.height = canvas.width;
    const ctx = canvas.getContext('2d', { alpha: false });
    ctx.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
    drawMap(ctx, this.model, c, this.palette, visibleRegions(this.model, c));
    // Canvas drawing is deferred until its pixels are needed; reading one makes the tile's
    // cost fall within the frame budget that is being counted.
    ctx.getImageData(0, 0, 1, 1);
    return { canvas, used: 0 };
  }

  //! Draws the tiles of one scale where camera sees them; returns whether any was missing.
  drawTiles(ctx, camera, scale, tiles, drawMissing) {
    const started = performance.now();
    const stretch = camera.scale / scale;
    // Whole pixels at the tiles' own scale keep their edges from showing.
    const ox = Math.round(camera.toScreenX(0));
    const oy = Math.round(camera.toScreenY(0));
    ctx.imageSmoothingEnabled = stretch !== 1;
    let missing = false;
    for (const key of this.keysOnScreen(camera, scale)) {
      let tile = tiles.get(key);
      const [i, j] = key.split(',').map(Number);
      if (!tile && drawMissing && (performance.now() - started < FRAME_BUDGET_MS || !this.drewOne)) {
        tile = this.render(i, j);
        tiles.set(key, tile);
        this.drewOne = true;
      }
      if (!tile) {
        missing = true;
        continue;
      }
      tile.used = ++this.uses;
      const side = TILE * stretch;
      ctx.drawImage(tile.canvas, ox + i * side, oy + j * side, side, side);
    }
    return missing;
  }

  //! Shows the map for camera: the tiles at the scale drawn at, new ones drawn within the frame's
  //! budget (none while `moving`), the last scale's beneath where tiles are missing. Returns
  //! whether every tile on screen was there.
  show(ctx, camera, moving) {
    this.drewOne = false;
    if (!moving) this.adopt(camera.scale);
    let missing = camera.scale !== this.scale;
    if (!this.complete(camera) && this.previous) {
      this.drawTiles(ctx, camera, this.previous.scale, this.previous.tiles, false);
    }
    missing = this.drawTiles(ctx, camera, this.scale, this.tiles, !moving) || missing;
    if (!missing) this.previous = null;
    this.evict();
    return !missing;
  }

  evict() {
    if (this.tiles.size <= KEPT_TILES) return;
    const byUse = [...this.tiles.entries()].sort((a, b) => a[1].used - b[1].used);
    for (const [key] of byUse.slice(0, this.tiles.size - KEPT_TILES)) this.tiles.delete(key);
  }
}
