// Region colours, as on the SVG map: a hue per subtree of the root, lighter with depth.

function hslColour(hue, saturation, lightness) {
  return `hsl(${hue.toFixed(1)} ${(saturation * 100).toFixed(1)}% ${(lightness * 100).toFixed(1)}%)`;
}

function hueOf(model, r) {
  // The golden angle keeps neighbouring subtrees far apart on the colour wheel.
  return model.top[r] < 0 ? 210 : (model.top[r] * 137.508) % 360;
}

function fillColour(model, r) {
  const depth = model.depth[r];
  const lightness =
    Math.min(Math.max(0.4 + 0.08 * (depth - 1), 0.4), 0.8) + 0.035 * ((model.rank[r] % 3) - 1);
  return hslColour(hueOf(model, r), model.top[r] < 0 ? 0.25 : 0.55, lightness);
}

function bandColour(model, r) {
  return model.top[r] < 0 ? '#202020' : hslColour(hueOf(model, r), 0.45, 0.28);
}

export function labelColour(model, r) {
  return model.top[r] < 0 ? '#202020' : hslColour(hueOf(model, r), 0.5, 0.2);
}

//! Colours as small palettes, each region pointing into them, so that a frame fills all the
//! regions of one colour with one call. A colour depends on the subtree, the depth and the
//! place among siblings (modulo 3) only: each is worked out once.
export function buildPalette(model) {
  const fills = [];
  const bands = [];
  const fillIndex = new Uint16Array(model.count);
  const bandIndex = new Uint16Array(model.count);
  const fillKeys = new Map();
  const bandKeys = new Map();
  for (let r = 0; r < model.count; ++r) {
    const fillKey = `${model.top[r]} ${model.depth[r]} ${model.rank[r] % 3}`;
    let fill = fillKeys.get(fillKey);
    if (fill === undefined) {
      fill = fills.push(fillColour(model, r)) - 1;
      fillKeys.set(fillKey, fill);
    }
    fillIndex[r] = fill;
    let band = bandKeys.get(model.top[r]);
    if (band === undefined) {
      band = bands.push(bandColour(model, r)) - 1;
      bandKeys.set(model.top[r], band);
    }
    bandIndex[r] = band;
  }
  return { fills, bands, fillIndex, bandIndex };
}
