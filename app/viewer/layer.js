// The map drawn once into an offscreen canvas a margin larger than the screen, and shown
// shifted while the view pans and stretched while it zooms, until it has to be drawn anew.
// Labels and highlights are drawn over it in every frame.

import { Camera } from './camera.js';
import { drawMap } from './draw.js';
import { visibleRegions } from './regions.js';

//! The margin around the screen, as a share of the screen's longer side.
const MARGIN = 0.3;

export class MapLayer {
  constructor(model, palette) {
    this.model = model;
    this.palette = palette;
    this.canvas = document.createElement('canvas');
    this.ctx = this.canvas.getContext('2d', { alpha: false });
    this.camera = new Camera(model);
    this.visible = { filled: [], open: [], leaves: 0 };
    this.valid = false;
  }

  invalidate() {
    this.valid = false;
  }

  //! Whether the layer shows the view of camera as it would draw it now.
  fresh(camera) {
    if (!this.valid || this.camera.scale !== camera.scale) return false;
    const c = this.camera;
    return (
      camera.toMapX(0) >= c.toMapX(0) && camera.toMapY(0) >= c.toMapY(0) &&
      camera.toMapX(camera.screenWidth) <= c.toMapX(c.screenWidth) &&
      camera.toMapY(camera.screenHeight) <= c.toMapY(c.screenHeight)
    );
  }

  //! Whether the layer has anything to show for camera, perhaps stretched.
  usable(camera) {
    return this.valid && camera.screenWidth <= this.camera.screenWidth;
  }

  render(camera, ratio) {
    const margin = MARGIN * Math.max(camera.screenWidth, camera.screenHeight);
    const c = this.camera;
    c.screenWidth = camera.screenWidth + 2 * margin;
    c.screenHeight = camera.screenHeight + 2 * margin;
    c.scale = camera.scale;
    c.cx = camera.cx;
    c.cy = camera.cy;
    const width = Math.round(c.screenWidth * ratio);
    const height = Math.round(c.screenHeight * ratio);
    if (this.canvas.width !== width || this.canvas.height !== height) {
      this.canvas.width = width;
      this.canvas.height = height;
    }
    this.ratio = ratio;
    this.ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    this.visible = visibleRegions(this.model, c);
    drawMap(this.ctx, this.model, c, this.palette, this.visible);
    this.valid = true;
  }

  //! Copies the layer onto ctx where camera sees it.
  show(ctx, camera) {
    const c = this.camera;
    const x0 = camera.toScreenX(c.toMapX(0));
    const y0 = camera.toScreenY(c.toMapY(0));
    const x1 = camera.toScreenX(c.toMapX(c.screenWidth));
    const y1 = camera.toScreenY(c.toMapY(c.screenHeight));
    ctx.imageSmoothingEnabled = c.scale !== camera.scale;
    ctx.drawImage(this.canvas, x0, y0, x1 - x0, y1 - y0);
  }
}
