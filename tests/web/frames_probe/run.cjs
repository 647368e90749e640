// Test-only: serves the built frames probe, runs it in headless Chromium
// (SwiftShader) and writes every frame it hands over as raw RGBA (bottom
// row first) into OUT_DIR, with console.log of the page in OUT_DIR/console.txt.
//   node tests/web/frames_probe/run.cjs PROBE_DIR OUT_DIR WIDTH HEIGHT FPS [LAST_FRAME]
'use strict';
const fs = require('fs');
const path = require('path');
const { serveFolder } = require('../static_server.cjs');
const { launch } = require('../browser.cjs');

async function main() {
  const [probeDir, outDir, width, height, fps, last] = process.argv.slice(2);
  fs.mkdirSync(outDir, { recursive: true });
  const server = await serveFolder(probeDir);
  const browser = await launch({ viewport: { width: Number(width), height: Number(height) } });
  const log = [];
  try {
    const page = await browser.newPage();
    page.on('console', (m) => log.push(`${m.type()}: ${m.text()}`));
    page.on('pageerror', (e) => log.push(`pageerror: ${e}`));
    page.on('requestfailed', (r) => log.push(`requestfailed: ${r.url()}`));
    page.on('response', (r) => r.status() >= 400 && log.push(`status ${r.status()}: ${r.url()}`));
    const args = [width, height, fps].concat(last ? [last] : []).join(',');
    const started = Date.now();
    await page.goto(`${server.url}?args=${args}`, { waitUntil: 'load' });
    let written = 0;
    for (;;) {
      const names = await page.evaluate(() => Object.keys(Module.q9frames || {}));
      for (const name of names) {
        const data = await page.evaluate((n) => Module.q9take(n), name);
        fs.writeFileSync(path.join(outDir, `${name}.rgba`), Buffer.from(data, 'base64'));
        ++written;
      }
      if (names.length === 0 && await page.evaluate(() => Module.q9done === true))
        break;
      if (Date.now() - started > 30 * 60 * 1000)
        throw new Error('probe did not finish in 30 minutes');
      await new Promise((r) => setTimeout(r, 200));
    }
    log.push(`frames written: ${written} in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  } finally {
    fs.writeFileSync(path.join(outDir, 'console.txt'), log.join('\n') + '\n');
    await browser.close();
    await server.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
