// The page's memory: its maximum as the program's wasm file declares it,
// and the check the whole offline play makes of it (show.test.cjs).
'use strict';
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');

const page = 65536;

// { initial, maximum } in bytes of the module's memory, defined or
// imported; maximum is null where none is declared (it may then grow to
// whatever the browser allows).
function memoryLimits(bytes) {
  let at = 8; // magic and version
  const number = () => {
    let value = 0;
    for (let shift = 0; ; shift += 7) {
      const byte = bytes[at++];
      value += (byte & 0x7f) * 2 ** shift;
      if (!(byte & 0x80)) return value;
    }
  };
  const limits = () => {
    const flags = bytes[at++];
    const initial = number() * page;
    return { initial, maximum: flags & 1 ? number() * page : null };
  };
  const skipName = () => {
    const length = number();
    at += length;
  };
  while (at < bytes.length) {
    const id = bytes[at++];
    const size = number();
    const end = at + size;
    if (id === 5 && number() > 0) return limits(); // the memory section
    if (id === 2) { // imports: module, name, kind, description
      for (let n = number(); n > 0; --n) {
        skipName();
        skipName();
        const kind = bytes[at++];
        if (kind === 2) return limits();
        if (kind === 0) {
          number(); // a function's type
        } else if (kind === 1) {
          at += 1; // a table's element type, then its limits
          limits();
        } else if (kind === 3) {
          at += 2; // a global's type and mutability
        }
      }
    }
    at = end;
  }
  throw new Error('the module has no memory');
}

// iOS Safari refuses a memory whose maximum is emscripten's default 2 GB
// ("RangeError: out of memory" at start); 512 MiB it makes.
const iosCap = 512 * 2 ** 20;

// A whole offline play took 28 MiB at 640 x 360 and 297 MiB at 5456 x 3072,
// near the most pixels an address size may ask: the pictures' own buffers
// take the difference.
const largestPictures = 270 * 2 ** 20;

// After a whole offline play at 640 x 360 that took `heapBytes` (memory
// never shrinks, so that is its peak): the maximum is within iOS's cap, and
// leaves the largest pictures their room on top of what the play took.
function assertMemoryWithinCap(site, heapBytes) {
  const { maximum } = memoryLimits(fs.readFileSync(path.join(site, 'index.wasm')));
  const mib = (bytes) => (bytes / 2 ** 20).toFixed(1);
  console.log(`# page memory after the whole play ${mib(heapBytes)} MiB, its maximum ${maximum && mib(maximum)} MiB`);
  assert.ok(maximum !== null && maximum <= iosCap, `the page's memory maximum is ${maximum} bytes`);
  assert.ok(heapBytes + largestPictures <= maximum,
    `the whole play took ${mib(heapBytes)} MiB: with ${mib(largestPictures)} MiB more for the largest pictures ` +
    `it would not fit in ${mib(maximum)} MiB`);
}

module.exports = { memoryLimits, assertMemoryWithinCap };
