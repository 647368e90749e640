// PNG reading and the two measures the browser frames are judged by: mean
// absolute difference per channel and structural similarity of the luma.
'use strict';
const zlib = require('zlib');

// 8-bit RGB or RGBA, not interlaced: what the show's PNG writer makes.
// Returns { width, height, rgb } with rows top first, 3 bytes a pixel.
function readPng(bytes) {
  const signature = '89504e470d0a1a0a';
  if (bytes.subarray(0, 8).toString('hex') !== signature) throw new Error('not a PNG file');
  let offset = 8;
  let header = null;
  const idat = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR')
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9], interlace: body[12] };
    else if (type === 'IDAT') idat.push(body);
    offset += 12 + length;
  }
  if (!header || header.depth !== 8 || ![2, 6].includes(header.colour) || header.interlace !== 0)
    throw new Error(`unsupported PNG ${JSON.stringify(header)}`);
  const channels = header.colour === 6 ? 4 : 3;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const { width, height } = header;
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) unfilterRow(raw, y, stride, channels, pixels);
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) pixels.copy(rgb, i * 3, i * channels, i * channels + 3);
  return { width, height, rgb };
}

function unfilterRow(raw, y, stride, bpp, out) {
  const filter = raw[y * (stride + 1)];
  const src = y * (stride + 1) + 1;
  const row = y * stride;
  const prev = row - stride;
  for (let x = 0; x < stride; ++x) {
    const a = x >= bpp ? out[row + x - bpp] : 0;
    const b = y > 0 ? out[prev + x] : 0;
    const c = x >= bpp && y > 0 ? out[prev + x - bpp] : 0;
    let predictor = 0;
    if (filter === 1) predictor = a;
    else if (filter === 2) predictor = b;
    else if (filter === 3) predictor = (a + b) >> 1;
    else if (filter === 4) {
      const p = a + b - c;
      const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    } else if (filter !== 0) throw new Error(`PNG filter ${filter}`);
    out[row + x] = (raw[src + x] + predictor) & 255;
  }
}

// Mean absolute difference of each channel, 0 to 255.
function meanAbsoluteDifference(p, q) {
  sameSize(p, q);
  const sums = [0, 0, 0];
  for (let i = 0; i < p.rgb.length; ++i) sums[i % 3] += Math.abs(p.rgb[i] - q.rgb[i]);
  return sums.map((s) => s / (p.width * p.height));
}

// Mean SSIM of the luma over 8 x 8 windows (1 for identical pictures).
function structuralSimilarity(p, q) {
  sameSize(p, q);
  const luma = (pic, i) => 0.299 * pic.rgb[3 * i] + 0.587 * pic.rgb[3 * i + 1] + 0.114 * pic.rgb[3 * i + 2];
  const c1 = (0.01 * 255) ** 2, c2 = (0.03 * 255) ** 2;
  let total = 0, windows = 0;
  for (let wy = 0; wy + 8 <= p.height; wy += 8) {
    for (let wx = 0; wx + 8 <= p.width; wx += 8) {
      let sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
      for (let y = wy; y < wy + 8; ++y) {
        for (let x = wx; x < wx + 8; ++x) {
          const i = y * p.width + x;
          const a = luma(p, i), b = luma(q, i);
          sx += a; sy += b; sxx += a * a; syy += b * b; sxy += a * b;
        }
      }
      const n = 64;
      const mx = sx / n, my = sy / n;
      const vx = sxx / n - mx * mx, vy = syy / n - my * my, cov = sxy / n - mx * my;
      total += ((2 * mx * my + c1) * (2 * cov + c2)) / ((mx * mx + my * my + c1) * (vx + vy + c2));
      ++windows;
    }
  }
  return total / windows;
}

function sameSize(p, q) {
  if (p.width !== q.width || p.height !== q.height)
    throw new Error(`sizes differ: ${p.width} x ${p.height} and ${q.width} x ${q.height}`);
}

module.exports = { readPng, meanAbsoluteDifference, structuralSimilarity };
