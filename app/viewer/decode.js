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
    const value = decoder.decode(this.bytes.subarray(this.at, this.at + length));
    this.at += length;
    return value;
  }

  stream() {
    const length = this.unsigned();
    const stream = new Reader(this.bytes, this.at, this.at + length);
    this.at += length;
    return stream;
  }
}

export function base64Bytes(text) {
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

//! The vertex numbering of streams 4 and 5: every code gives back a vertex's position.
class VertexReader {
  constructor(codes, positions) {
    this.codes = codes;
    this.positions = positions;
    this.xs = [];
    this.ys = [];
    this.recent = new Int32Array(RECENT);
    this.used = 0;
    this.lastX = 0;
    this.lastY = 0;
  }

  //! Writes the next vertex's x and y into out at index k.
  next(out, k) {
    const code = this.codes.unsigned();
    let vertex;
    if (code === 0) {
      this.lastX += this.positions.signed();
      this.lastY += this.positions.signed();
      vertex = this.xs.length;
      this.xs.push(this.lastX);
      this.ys.push(this.lastY);
    } else if (code <= RECENT) {
      vertex = this.recent[code - 1];
    } else {
      vertex = this.xs.length - 1 - (code - RECENT - 1);
    }
    this.touch(vertex);
    out[k] = this.xs[vertex];
    out[k + 1] = this.ys[vertex];
  }

  touch(vertex) {
    const recent = this.recent;
    let place = 0;
    while (place < this.used && recent[place] !== vertex) ++place;
    if (place === this.used) {
      if (this.used < RECENT) ++this.used;
      place = this.used - 1;
    }
    for (let k = place; k > 0; --k) recent[k] = recent[k - 1];
    recent[0] = vertex;
  }
}

//! The decoded map. Per region r: parent[r] (-1 for the root), leaf[r], depth[r], weight[r],
//! names[r]; its polygon is points polygonStart[r] .. polygonStart[r + 1] of polygonXY (x, y
//! pairs); its band triangles are bandStart[r] .. bandStart[r + 1], three corners each in
//! bandXY, with bandInner[t] set when the second corner lies on the inner edge; its label
//! path is points labelStart[r] .. labelStart[r + 1] of labelXY, of half-height labelSize[r].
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
  const flags = head.stream();
  const labels = head.stream();

  const parent = new Int32Array(count);
  const leaf = new Uint8Array(count);
  const depth = new Uint16Array(count);
  const polygonStart = new Uint32Array(count + 1);
  const bandStart = new Uint32Array(count + 1);
  const labelStart = new Uint32Array(count + 1);
  for (let r = 0; r < count; ++r) {
    const distance = structure.unsigned();
    parent[r] = distance === 0 ? -1 : r - distance;
    depth[r] = distance === 0 ? 0 : depth[parent[r]] + 1;
    leaf[r] = structure.unsigned() & 1;
    polygonStart[r + 1] = polygonStart[r] + structure.unsigned();
    bandStart[r + 1] = bandStart[r] + structure.unsigned();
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
  const bandXY = new Float32Array(6 * bandStart[count]);
  const vertices = new VertexReader(codes, positions);
  for (let r = 0; r < count; ++r) {
    for (let p = polygonStart[r]; p < polygonStart[r + 1]; ++p) vertices.next(polygonXY, 2 * p);
    for (let c = 3 * bandStart[r]; c < 3 * bandStart[r + 1]; ++c) vertices.next(bandXY, 2 * c);
  }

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
    polygonStart, polygonXY, bandStart, bandXY, bandInner, labelStart, labelXY, labelSize,
  };
}
