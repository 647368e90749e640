// Measures the page for the notes; asserts nothing.
//   node tests/web/measure.cjs SITE DESKTOP_SHOW [WIDTH HEIGHT]
// Prints the site's size per file, the time from opening the page to the
// first loading screen on the screen (loopback, three loads), and the
// benchmark tables of headless Chromium and the desktop build, one after
// the other at the same size.
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { serveFolder } = require('./static_server.cjs');
const { launch, openTab } = require('./browser.cjs');
const { readPng } = require('./picture.cjs');

const [site, show, width = '640', height = '360'] = process.argv.slice(2);
const desktopShow = show && path.resolve(show);
if (!site || !desktopShow) {
  console.error('usage: node measure.cjs SITE DESKTOP_SHOW [WIDTH HEIGHT]');
  process.exit(2);
}

function siteSizes() {
  const rows = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(file);
      else rows.push([path.relative(site, file), fs.statSync(file).size]);
    }
  };
  walk(site);
  rows.sort((a, b) => b[1] - a[1]);
  const total = rows.reduce((sum, [, size]) => sum + size, 0);
  console.log(`site: ${rows.length} files, ${total} bytes (${(total / 1048576).toFixed(2)} MiB)`);
  for (const [name, size] of rows) console.log(`  ${String(size).padStart(9)}  ${name}`);
}

// The canvas counts as drawn once its middle row is no longer black.
async function firstLoadingScreen(server) {
  const browser = await launch({ viewport: { width: Number(width), height: Number(height) } });
  try {
    const page = await openTab(browser);
    const opened = Date.now();
    await page.goto(server.url, { waitUntil: 'domcontentloaded' });
    for (;;) {
      const shot = readPng(Buffer.from(await page.screenshot({ type: 'png' })));
      const row = shot.rgb.subarray(shot.width * 3 * (shot.height >> 1), shot.width * 3 * ((shot.height >> 1) + 1));
      if (row.some((v) => v > 40)) return Date.now() - opened;
      if (Date.now() - opened > 60000) throw new Error('no loading screen within a minute');
    }
  } finally {
    await browser.close();
  }
}

async function webBenchmark(server) {
  const browser = await launch({ viewport: { width: Number(width), height: Number(height) } });
  try {
    const page = await openTab(browser);
    await page.goto(`${server.url}?benchmark&width=${width}&height=${height}`, { waitUntil: 'load' });
    await page.waitForFunction(() => window.q9 && window.q9.state === 'finished', { timeout: 1800000 });
    return await page.$eval('#output', (e) => e.textContent);
  } finally {
    await browser.close();
  }
}

(async () => {
  siteSizes();
  const server = await serveFolder(site);
  try {
    const times = [];
    for (let i = 0; i < 3; ++i) times.push(await firstLoadingScreen(server));
    console.log(`first loading screen after ${times.join(', ')} ms`);
    console.log(`\nheadless Chromium (SwiftShader), ${width} x ${height}:\n${await webBenchmark(server)}`);
  } finally {
    await server.close();
  }
  const desktop = execFileSync(desktopShow, ['--benchmark', `--width=${width}`, `--height=${height}`], {
    cwd: path.dirname(desktopShow),
    env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' },
    encoding: 'utf8',
  });
  console.log(`desktop (llvmpipe), ${width} x ${height}:\n${desktop}`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
