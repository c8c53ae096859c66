// Reads the map payload the program embeds (the layout is described in app/ViewerPayload.h)
// into flat typed arrays: coordinates in quanta, x to the right and y downwards.

const RECENT = 16;

class Reader {
  constructor(bytes, start = 0, end = bytes.length) {
    this.bytes = bytes;
    this.at = start;
    this.end = end;
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }

  unsigned() {
    let value = 0;
    let scale = 1;
    for (;;) {
      if (this.at >= this.end) throw new Error('map data: truncated');
      const b = this.bytes[this.at++];
      value += (b & 0x7f) * scale;
      if (b < 0x80) return value;
      scale *= 128;
    }
  }

  signed() {
    const z = this.unsigned();
    return z % 2 === 0 ? z / 2 : -(z + 1) / 2;
  }

  float64() {
    const value = this.view.getFloat64(this.at, true);
    this.at += 8;
    return value;
  }

  text(decoder) {
    const length = this.unsigned();
    const bytes = this.bytes.subarray(this.at, this.at + length);
    this.at += length;
    // Most names are ASCII, which needs no decoder.
    let ascii = true;
    for (let i = 0; i < length && ascii; ++i) ascii = bytes[i] < 0x80;
    return ascii && length < 4096 ? String.fromCharCode.apply(null, bytes) : decoder.decode(bytes);
  }

  stream() {
    const length = this.unsigned();
    const stream = new Reader(this.bytes, this.at, this.at + length);
    this.at += length;
    return stream;
  }
}

function base64Bytes(text) {
  const binary = atob(text.trim());
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

//! The payload as the page carries it: zlib-compressed, then base64.
export async function unpackPayload(text) {
  const stream = new Blob([base64Bytes(text)]).stream().pipeThrough(new DecompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

//! Streams 4 and 5 read into polygonXY: every code names a vertex, new (its position next in
//! stream 5), in the recent list, or further back. One loop with the varints read inline: this
//! is most of the page's start-up.
function readVertices(codes, positions, polygonXY) {
  const cb = codes.bytes;
  let ca = codes.at;
  const pb = positions.bytes;
  let pa = positions.at;
  let xs = new Int32Array(1 << 16);
  let ys = new Int32Array(1 << 16);
  let vertices = 0;
  const recent = new Int32Array(RECENT);
  let used = 0;
  let x = 0;
  let y = 0;
  const signed = () => {
    let z = 0;
    let scale = 1;
    for (;;) {
      const b = pb[pa++];
      z += (b & 0x7f) * scale;
      if (b < 0x80) break;
      scale *= 128;
    }
    return z % 2 === 0 ? z / 2 : -(z + 1) / 2;
  };
  const read = (out, k) => {
    let code = cb[ca++];
    if (code >= 0x80) {
      code &= 0x7f;
      let scale = 128;
      for (;;) {
        const b = cb[ca++];
        code += (b & 0x7f) * scale;
        if (b < 0x80) break;
        scale *= 128;
      }
    }
    let vertex;
    let place;
    if (code === 0) {
      x += signed();
      y += signed();
      if (vertices === xs.length) {
        const grownX = new Int32Array(2 * xs.length);
        const grownY = new Int32Array(2 * ys.length);
        grownX.set(xs);
        grownY.set(ys);
        xs = grownX;
        ys = grownY;
      }
      vertex = vertices++;
      xs[vertex] = x;
      ys[vertex] = y;
      place = used < RECENT ? used++ : RECENT - 1;
    } else if (code <= RECENT) {
      place = code - 1;
      vertex = recent[place];
    } else {
      // Further back than the recent list, so not in it.
      vertex = vertices - 1 - (code - RECENT - 1);
      place = used < RECENT ? used++ : RECENT - 1;
    }
    for (let i = place; i > 0; --i) recent[i] = recent[i - 1];
    recent[0] = vertex;
    out[k] = xs[vertex];
    out[k + 1] = ys[vertex];
  };
  for (let k = 0; k < polygonXY.length; k += 2) read(polygonXY, k);
  if (ca !== codes.end || pa !== positions.end) throw new Error('map data: vertex streams do not match');
}

//! The decoded map. Per region r: parent[r] (-1 for the root), leaf[r], depth[r], weight[r],
//! names[r]; its polygon is points polygonStart[r] .. polygonStart[r + 1] of polygonXY (x, y
//! pairs); its band triangles are bandStart[r] .. bandStart[r + 1], their corners given by
//! decodeBand, with bandInner[t] set when the second corner lies on the inner edge, and
//! bandWidth[r] the band's mean width; its label path is points labelStart[r] ..
//! labelStart[r + 1] of labelXY, of half-height labelSize[r].
export function decodeMap(bytes) {
  const head = new Reader(bytes);
  const magic = String.fromCharCode(...bytes.subarray(0, 4));
  if (magic !== 'LWM1') throw new Error('map data: not a Landweave map');
  head.at = 4;
  const unit = head.float64();
  const left = head.float64();
  const top = head.float64();
  const width = head.unsigned();
  const height = head.unsigned();
  const count = head.unsigned();
  const structure = head.stream();
  const names = head.stream();
  const weights = head.stream();
  const codes = head.stream();
  const positions = head.stream();
  const bandCodes = head.stream();
  const bandPoints = head.stream();
  const flags = head.stream();
  const labels = head.stream();

  const parent = new Int32Array(count);
  const leaf = new Uint8Array(count);
  const depth = new Uint16Array(count);
  const polygonStart = new Uint32Array(count + 1);
  const bandStart = new Uint32Array(count + 1);
  const bandCodeStart = new Uint32Array(count + 1);
  const bandPointStart = new Uint32Array(count + 1);
  const bandWidth = new Float32Array(count);
  const labelStart = new Uint32Array(count + 1);
  for (let r = 0; r < count; ++r) {
    const distance = structure.unsigned();
    parent[r] = distance === 0 ? -1 : r - distance;
    depth[r] = distance === 0 ? 0 : depth[parent[r]] + 1;
    leaf[r] = structure.unsigned() & 1;
    polygonStart[r + 1] = polygonStart[r] + structure.unsigned();
    bandStart[r + 1] = bandStart[r] + structure.unsigned();
    bandCodeStart[r + 1] = bandCodeStart[r] + structure.unsigned();
    bandPointStart[r + 1] = bandPointStart[r] + structure.unsigned();
    bandWidth[r] = structure.unsigned();
    labelStart[r + 1] = labelStart[r] + structure.unsigned();
  }

  const decoder = new TextDecoder();
  const regionNames = new Array(count);
  const weight = new Float64Array(count);
  for (let r = 0; r < count; ++r) {
    regionNames[r] = names.text(decoder);
    weight[r] = weights.float64();
  }

  const polygonXY = new Float32Array(2 * polygonStart[count]);
  readVertices(codes, positions, polygonXY);

  const triangles = bandStart[count];
  const bandInner = new Uint8Array(triangles);
  for (let t = 0; t < triangles; ++t) {
    bandInner[t] = (flags.bytes[flags.at + (t >> 3)] >> (t & 7)) & 1;
  }

  const labelXY = new Float32Array(2 * labelStart[count]);
  const labelSize = new Float32Array(count);
  let x = 0;
  let y = 0;
  for (let r = 0; r < count; ++r) {
    if (labelStart[r + 1] === labelStart[r]) continue;
    labelSize[r] = labels.signed();
    for (let p = labelStart[r]; p < labelStart[r + 1]; ++p) {
      x += labels.signed();
      y += labels.signed();
      labelXY[2 * p] = x;
      labelXY[2 * p + 1] = y;
    }
  }

  return {
    unit, left, top, width, height, count, parent, leaf, depth, weight, names: regionNames,
    polygonStart, polygonXY, bandStart, bandInner, bandWidth, labelStart, labelXY, labelSize,
    bandStreams: {
      codes: bandCodes, points: bandPoints, codeStart: bandCodeStart, pointStart: bandPointStart,
    },
  };
}

//! The corners of r's band triangles, x and y of three corners per triangle (streams 6 and 7).
export function decodeBand(map, r) {
  const { codes, points, codeStart, pointStart } = map.bandStreams;
  const cb = codes.bytes;
  let ca = codes.at + codeStart[r];
  const pb = points.bytes;
  let pa = points.at + pointStart[r];
  const xy = new Float32Array(6 * (map.bandStart[r + 1] - map.bandStart[r]));
  const own = map.polygonStart[r];
  const ownPoints = map.polygonStart[r + 1] - own;
  const ring = map.polygonXY;
  // Items: the region's polygon points, then its band points.
  const bandXs = [];
  const bandYs = [];
  const recent = new Int32Array(RECENT);
  let used = 0;
  let x = ring[2 * own];
  let y = ring[2 * own + 1];
  let lastOwn = 0;
  const varint = (bytes, at) => {
    let value = 0;
    let scale = 1;
    for (;;) {
      const b = bytes[at++];
      value += (b & 0x7f) * scale;
      if (b < 0x80) return [value, at];
      scale *= 128;
    }
  };
  const unzig = (z) => (z % 2 === 0 ? z / 2 : -(z + 1) / 2);
  for (let k = 0; k < xy.length; k += 2) {
    let code;
    [code, ca] = varint(cb, ca);
    let item;
    let place;
    if (code === 0) {
      let d;
      [d, pa] = varint(pb, pa);
      x += unzig(d);
      [d, pa] = varint(pb, pa);
      y += unzig(d);
      item = ownPoints + bandXs.length;
      bandXs.push(x);
      bandYs.push(y);
      place = used < RECENT ? used++ : RECENT - 1;
    } else if (code <= RECENT) {
      place = code - 1;
      item = recent[place];
    } else {
      const m = code - RECENT - 1;
      item = m % 2 === 0 ? ownPoints + bandXs.length - 1 - m / 2 : lastOwn + unzig((m - 1) / 2);
      place = used < RECENT ? used++ : RECENT - 1;
    }
    if (item < ownPoints) {
      lastOwn = item;
      x = ring[2 * (own + item)];
      y = ring[2 * (own + item) + 1];
    } else {
      x = bandXs[item - ownPoints];
      y = bandYs[item - ownPoints];
    }
    for (let i = place; i > 0; --i) recent[i] = recent[i - 1];
    recent[0] = item;
    xy[k] = x;
    xy[k + 1] = y;
  }
  if (ca !== codes.at + codeStart[r + 1] || pa !== points.at + pointStart[r + 1]) {
    throw new Error(`map data: the band of region ${r} does not match its length`);
  }
  return xy;
}
