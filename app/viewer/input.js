// Pointer, wheel, touch and keyboard input on the map canvas, turned into viewer calls.

const CLICK_SLOP = 4;
const KEY_PAN = 0.15;
const KEY_ZOOM = 1.5;

export function attachInput(canvas, viewer) {
  const pointers = new Map();
  let moved = 0;
  let pinch = null;

  canvas.addEventListener('wheel', (e) => {
    e.preventDefault();
    const lines = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? 400 : 1;
    viewer.zoomAround(Math.exp(-e.deltaY * lines * 0.0015), e.offsetX, e.offsetY);
  }, { passive: false });

  canvas.addEventListener('pointerdown', (e) => {
    canvas.setPointerCapture(e.pointerId);
    pointers.set(e.pointerId, { x: e.offsetX, y: e.offsetY });
    moved = pointers.size > 1 ? CLICK_SLOP + 1 : 0;
    pinch = null;
    canvas.classList.add('dragging');
    viewer.stopFlight();
  });

  canvas.addEventListener('pointermove', (e) => {
    const last = pointers.get(e.pointerId);
    if (!last) {
      viewer.hover(e.offsetX, e.offsetY);
      return;
    }
    const now = { x: e.offsetX, y: e.offsetY };
    if (pointers.size === 1) {
      moved += Math.abs(now.x - last.x) + Math.abs(now.y - last.y);
      viewer.panBy(now.x - last.x, now.y - last.y);
    } else if (pointers.size === 2) {
      pointers.set(e.pointerId, now);
      const [a, b] = [...pointers.values()];
      const distance = Math.hypot(a.x - b.x, a.y - b.y);
      const middle = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
      if (pinch && pinch.distance > 0) {
        viewer.panBy(middle.x - pinch.middle.x, middle.y - pinch.middle.y);
        viewer.zoomAround(distance / pinch.distance, middle.x, middle.y);
      }
      pinch = { distance, middle };
    }
    pointers.set(e.pointerId, now);
  });

  const release = (e) => {
    if (!pointers.has(e.pointerId)) return;
    pointers.delete(e.pointerId);
    pinch = null;
    if (pointers.size === 0) {
      canvas.classList.remove('dragging');
      if (e.type === 'pointerup' && moved <= CLICK_SLOP) viewer.clickAt(e.offsetX, e.offsetY);
    }
  };
  canvas.addEventListener('pointerup', release);
  canvas.addEventListener('pointercancel', release);
  canvas.addEventListener('pointerleave', () => pointers.size === 0 && viewer.hover(-1, -1));

  window.addEventListener('keydown', (e) => {
    if (e.target instanceof HTMLInputElement) return;
    const w = canvas.clientWidth;
    const h = canvas.clientHeight;
    const actions = {
      ArrowLeft: () => viewer.panBy(KEY_PAN * w, 0),
      ArrowRight: () => viewer.panBy(-KEY_PAN * w, 0),
      ArrowUp: () => viewer.panBy(0, KEY_PAN * h),
      ArrowDown: () => viewer.panBy(0, -KEY_PAN * h),
      '+': () => viewer.zoomAround(KEY_ZOOM, w / 2, h / 2),
      '=': () => viewer.zoomAround(KEY_ZOOM, w / 2, h / 2),
      '-': () => viewer.zoomAround(1 / KEY_ZOOM, w / 2, h / 2),
      '0': () => viewer.reset(),
      Home: () => viewer.reset(),
      '/': () => viewer.focusSearch(),
      Escape: () => viewer.select(-1),
    };
    const action = actions[e.key];
    if (!action || e.ctrlKey || e.metaKey || e.altKey) return;
    e.preventDefault();
    action();
  });
}
