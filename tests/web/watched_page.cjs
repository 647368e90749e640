// What the phone, sound and start-up tests share: the site's page opened in
// a browser through puppeteer with what went wrong on it collected, scripts
// run before the page's own, and the page's sound and wake locks watched
// from inside it (the browser's own objects, recorded, never stood in for).
'use strict';
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { serveFolder } = require('./static_server.cjs');
const { launch, openTab, browserName } = require('./browser.cjs');

const site = path.resolve(process.env.Q9_SITE || path.join(__dirname, '../../build-web/site'));

// Each script a test runs before the page's own goes through puppeteer's
// evaluateOnNewDocument, which only the puppeteer-driven engines have.
const puppeteerEngines = ['chromium', 'firefox'];
const engine = browserName();
const withoutPreScripts = puppeteerEngines.includes(engine) ? false
  : `${engine} is driven through WebDriver here, which cannot run a script before the page's own`;

// A browser and the site's server, for one or more pages; close() ends both.
async function openBrowser(options = {}) {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `no site in ${site} (./bootstrap.sh web build)`);
  const server = await serveFolder(site);
  const browser = await launch({ autoplay: false, ...options }).catch(async (error) => {
    await server.close();
    throw error;
  });
  return {
    browser,
    url: server.url,
    close: async () => {
      await browser.close();
      await server.close();
    },
  };
}

// A page at `query`, the functions in `before` (each self-contained, with
// its argument) run before its scripts, after `emulate` (puppeteer's
// page.emulate) where given.
async function openWatched(run, query, { before = [], emulate } = {}) {
  const page = await openTab(run.browser);
  const problems = [];
  const requested = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e}`));
  page.on('console', (m) => m.type() === 'error' && problems.push(`console error: ${m.text()}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}`));
  page.on('request', (r) => requested.push(new URL(r.url()).pathname));
  if (emulate) await page.emulate(emulate);
  for (const [script, arg] of before) await page.evaluateOnNewDocument(script, arg);
  await page.goto(run.url + query, { waitUntil: 'load' });
  return { page, problems, requested };
}

function waitForState(page, states, timeout) {
  return page.waitForFunction((wanted) => window.q9 && wanted.includes(window.q9.state), { timeout }, states);
}

const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// Runs in the page before its scripts: records each audio context made,
// each resume() and each buffer source started (with an analyser tapping
// it), the screen wake locks the browser grants or refuses, and the
// fragment shaders' sources as compiled. `during` is the event being
// dispatched at the call (the gesture it ran inside of), or null.
function watchSound() {
  const watch = (window.q9Watch = {
    contexts: [], resumes: [], starts: [], sessionTypes: [], locks: [], refusals: [], fragmentShaders: [],
  });
  const during = () => (window.event ? window.event.type : null);
  const Native = window.AudioContext;
  window.AudioContext = class AudioContext extends Native {
    constructor(...args) {
      super(...args);
      watch.contexts.push({ context: this, during: during() });
    }
  };
  const resume = Native.prototype.resume;
  Native.prototype.resume = function () {
    watch.resumes.push({ context: this, during: during() });
    return resume.call(this);
  };
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (when, offset, ...rest) {
    const tap = this.context.createAnalyser();
    tap.fftSize = 4096;
    this.connect(tap);
    watch.starts.push({ node: this, when, offset, tap, during: during() });
    return start.call(this, when, offset, ...rest);
  };
  if (window.WakeLock) {
    const request = WakeLock.prototype.request;
    WakeLock.prototype.request = function (...args) {
      const asked = request.apply(this, args);
      asked.then((lock) => watch.locks.push(lock), (error) => watch.refusals.push(String(error)));
      return asked;
    };
  }
  const shaderSource = WebGLRenderingContext.prototype.shaderSource;
  WebGLRenderingContext.prototype.shaderSource = function (shader, source) {
    if (this.getShaderParameter(shader, this.SHADER_TYPE) === this.FRAGMENT_SHADER) watch.fragmentShaders.push(source);
    return shaderSource.call(this, shader, source);
  };
}

// Runs in the page before its scripts: the browser offers no full-screen
// API, as on iPhones.
function withoutAnyFullscreen() {
  for (const name of ['requestFullscreen', 'webkitRequestFullscreen', 'webkitRequestFullScreen'])
    delete Element.prototype[name];
  for (const name of ['fullscreenEnabled', 'fullscreenElement', 'exitFullscreen', 'webkitFullscreenEnabled',
    'webkitFullscreenElement', 'webkitExitFullscreen', 'webkitCancelFullScreen', 'webkitIsFullScreen',
    'webkitCurrentFullScreenElement'])
    delete Document.prototype[name];
}

// Where the music of the latest source is, at one moment: `now` on
// performance.now()'s clock, the music rendered then (ms of the stream),
// the latency the context reports (its output timestamp's, or its base and
// output latencies), whether it runs, and the loudest recent sample.
function musicNow(page) {
  return page.evaluate(() => {
    const latest = window.q9Watch.starts[window.q9Watch.starts.length - 1];
    const context = latest.node.context;
    const stamp = context.getOutputTimestamp();
    const now = performance.now();
    const samples = new Float32Array(latest.tap.fftSize);
    latest.tap.getFloatTimeDomainData(samples);
    const stampMs = stamp.contextTime > 0
      ? (context.currentTime - stamp.contextTime) * 1000 - (now - stamp.performanceTime) : 0;
    return {
      now,
      state: context.state,
      renderedMs: (latest.offset + context.currentTime - latest.when) * 1000,
      latencyMs: Math.max(stampMs, ((context.baseLatency || 0) + (context.outputLatency || 0)) * 1000),
      peak: samples.reduce((peak, v) => Math.max(peak, Math.abs(v)), 0),
    };
  });
}

// How far a logged frame ([seen, show time]) shows behind the music
// rendered when it is seen; within the reported latency (and a frame or two)
// it shows the music heard.
function behindMusic(entry, music) {
  return music.renderedMs - (music.now - entry[0]) - entry[1];
}
function assertOnTheMusic(entry, music, what) {
  const behind = behindMusic(entry, music);
  assert.ok(behind > -40 && behind < music.latencyMs + 60,
    `${what}: show time ${behind.toFixed(1)} ms behind the music rendered, latency ${music.latencyMs.toFixed(1)} ms`);
  return behind;
}

module.exports = {
  engine, withoutPreScripts, openBrowser, openWatched, waitForState, pause, watchSound, withoutAnyFullscreen,
  musicNow, assertOnTheMusic,
};
