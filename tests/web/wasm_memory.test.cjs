// Reading a wasm module's memory limits, on modules made here byte by byte
// (checked by Node's own WebAssembly) with what may come before the memory.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { memoryLimits } = require('./wasm_memory.cjs');

const header = [0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00];
const section = (id, body) => [id, body.length, ...body];
const name = (text) => [text.length, ...Buffer.from(text)];
const types = section(1, [1, 0x60, 0, 0]); // one type: () -> ()
// A function, a table (funcref, 1 to 2) and a global (i32, constant) imported before it.
const imports = (memory) => section(2, [4,
  ...name('env'), ...name('f'), 0, 0,
  ...name('env'), ...name('t'), 1, 0x70, 1, 1, 2,
  ...name('env'), ...name('g'), 3, 0x7f, 0,
  ...name('env'), ...name('memory'), 2, ...memory]);

test('the memory limits are read where the module defines or imports its memory', () => {
  const cases = [
    // 16 pages up to 512 (LEB128: 0x80 0x04): 1 MB to 32 MB.
    ['defined, with a maximum', [...types, ...section(5, [1, 1, 16, 0x80, 0x04])], [16, 512]],
    ['defined, without one', [...types, ...section(5, [1, 0, 16])], [16, null]],
    ['imported after other imports', [...types, ...imports([1, 2, 0x80, 0x01])], [2, 128]],
  ];
  for (const [what, sections, [initial, maximum]] of cases) {
    const bytes = Buffer.from([...header, ...sections]);
    assert.ok(WebAssembly.validate(bytes), `${what}: not a valid module`);
    assert.deepStrictEqual(memoryLimits(bytes), { initial: initial * 65536, maximum: maximum && maximum * 65536 },
      what);
  }
});
