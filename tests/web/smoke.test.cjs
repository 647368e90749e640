// The browser test tools themselves: the browser (Q9_BROWSER, see
// browser.cjs) driven by puppeteer-core runs a WebGL frame loop, plays audio
// and serves only the site's folder. Run: node --test tests/web/
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { serveFolder, fileFor } = require('./static_server.cjs');
const { launch, openTab, browserName } = require('./browser.cjs');
const { watchScripts, watchPage } = require('./watch.cjs');

const folder = path.join(__dirname, 'smoke');
// The CPU WebGL each draws with: Chromium's own, or Mesa's under Xvfb
// (WebKit hides it behind the name of Apple's).
const renderer = { chromium: /SwiftShader/i, firefox: /llvmpipe/i, webkit: /Apple GPU/ }[browserName()];

test('the server maps addresses into its folder and nothing outside it', () => {
  const root = '/srv/site';
  const cases = [
    ['/', '/srv/site/index.html'],
    ['/index.js?x=1', '/srv/site/index.js'],
    ['/a/b.wasm', '/srv/site/a/b.wasm'],
    ['/../etc/passwd', '/srv/site/etc/passwd'], // URL parsing drops the climb
    ['/%2e%2e/etc/passwd', '/srv/site/etc/passwd'],
    ['/%2e%2e%2fetc/passwd', null], // an encoded slash survives URL parsing
    ['/..%2f..%2fetc/passwd', null],
    ['/..%2fsite2/x', null], // a sibling folder whose name starts the same
  ];
  for (const [url, want] of cases)
    assert.strictEqual(fileFor(root, url), want, url);
});

async function withPage(options, body) {
  const server = await serveFolder(folder, 0, { scripts: watchScripts() });
  const browser = await launch(options).catch(async (error) => {
    await server.close();
    throw error;
  });
  try {
    const page = await openTab(browser);
    const watch = watchPage(page, server);
    await page.goto(server.url, { waitUntil: 'load' });
    await body(page);
    assert.deepStrictEqual(await watch.problems(), []);
  } finally {
    await browser.close();
    await server.close();
  }
}

test(`a WebGL page gets animation frames and draws on ${renderer.source}`, { timeout: 120000 }, async () => {
  await withPage({}, async (page) => {
    assert.strictEqual(await page.evaluate(() => window.webgl), true);
    assert.match(await page.evaluate(() => window.renderer), renderer);
    // A page whose frame loop never advances stays at one or two ticks.
    await page.waitForFunction(() => window.ticks >= 30, { timeout: 60000 });
    // A frame read back while SwiftShader is starved can come back empty;
    // a page that never draws the colour stays empty for good.
    const drawn = await page.waitForFunction(() => {
      const p = window.centrePixel || [0, 0, 0, 0];
      return p.every((v, i) => Math.abs(v - [51, 102, 204, 255][i]) <= 3) && p;
    }, { timeout: 30000 }).then((handle) => handle.jsonValue()).catch(() => null);
    const seen = await page.evaluate(() => JSON.stringify([window.centrePixel, window.contextLosses]));
    assert.ok(drawn, `centre pixel and contexts lost ${seen}: not the clear colour`);
  });
});

test('an audio context runs without a click and its clock advances', { timeout: 120000 }, async () => {
  await withPage({}, async (page) => {
    const state = await page.evaluate(async () => {
      const context = new AudioContext();
      const oscillator = context.createOscillator();
      oscillator.connect(context.destination);
      oscillator.start();
      // Firefox's first context can take a moment to reach its sound server;
      // WebKit's clock stands still for a few tenths of a second while its
      // output starts.
      for (let waited = 0; context.state !== 'running' && waited < 10000; waited += 50)
        await new Promise((done) => setTimeout(done, 50));
      await new Promise((done) => setTimeout(done, 1000));
      const before = context.currentTime;
      await new Promise((done) => setTimeout(done, 500));
      return { state: context.state, advanced: context.currentTime - before };
    });
    assert.strictEqual(state.state, 'running');
    assert.ok(state.advanced > 0.1, `audio clock advanced ${state.advanced} s in 0.5 s`);
  });
});

// What the tests' server and its script see, alike in every engine: a test
// that finds no problem on a page must be one that would have seen them.
test('errors, rejections, console errors and failed requests on a page are all seen', { timeout: 120000 }, async () => {
  const server = await serveFolder(folder, 0, { scripts: watchScripts() });
  const browser = await launch({}).catch(async (error) => {
    await server.close();
    throw error;
  });
  try {
    const page = await openTab(browser);
    const watch = watchPage(page, server);
    await page.goto(server.url + 'faulty.html', { waitUntil: 'load' });
    await page.waitForFunction(() => window.settled, { timeout: 30000 });
    assert.strictEqual(await page.evaluate(() => window.recorderFirst), true, 'the recorder ran after the page');
    const problems = await watch.problems();
    for (const expected of [/^console error: logged by the page$/, /^page error: .*thrown by the page/,
      /^unhandled rejection: .*rejected by the page/, /^failed to load .*\/missing\.png$/, /^HTTP 404: \/missing\.png$/])
      assert.ok(problems.some((p) => expected.test(p)), `${expected} not in ${JSON.stringify(problems)}`);
  } finally {
    await browser.close();
    await server.close();
  }
});

test('with WebGL turned off the page gets no context', { timeout: 120000 }, async () => {
  await withPage({ webgl: false }, async (page) => {
    assert.strictEqual(await page.evaluate(() => window.webgl), false);
  });
});
