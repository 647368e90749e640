// The show's page in a browser (Q9_BROWSER: chromium or firefox, see
// browser.cjs): loading screen, "Click to play", the show and its music,
// frames against the desktop's, and the messages for a browser without
// WebGL and a failed download.
// Run: Q9_SITE=build-web/site Q9_SHOW=build/quorblestration9 [Q9_BROWSER=firefox] node --test tests/web/
'use strict';
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { serveFolder } = require('./static_server.cjs');
const { launch } = require('./browser.cjs');
const { readPng, meanAbsoluteDifference, structuralSimilarity } = require('./picture.cjs');

const repo = path.resolve(__dirname, '../..');
const site = path.resolve(process.env.Q9_SITE || path.join(repo, 'build-web/site'));
const desktopShow = path.resolve(process.env.Q9_SHOW || path.join(repo, 'build/quorblestration9'));
const shotDir = process.env.Q9_SHOT_DIR;
const size = { width: 640, height: 360 };

function keepShot(name, bytes) {
  if (shotDir) {
    fs.mkdirSync(shotDir, { recursive: true });
    fs.writeFileSync(path.join(shotDir, name), bytes);
  }
}

// A page of the site with everything that went wrong on it collected.
async function openPage(query, { webgl = true, autoplay = false, missing = [], beforeLoad, viewport = size } = {}) {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `no site in ${site} (./bootstrap.sh web build)`);
  const server = await serveFolder(site, 0, { missing });
  const browser = await launch({ webgl, autoplay, viewport });
  const page = await browser.newPage();
  const problems = [];
  const requested = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e}`));
  page.on('console', (m) => m.type() === 'error' && problems.push(`console error: ${m.text()}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}`));
  page.on('request', (r) => requested.push(new URL(r.url()).pathname));
  page.on('response', (r) => r.status() >= 400 && problems.push(`HTTP ${r.status()}: ${r.url()}`));
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(server.url + query, { waitUntil: 'load' });
  const close = async () => {
    await browser.close();
    await server.close();
  };
  return { page, problems, requested, close };
}

function waitForState(page, states, timeout) {
  return page.waitForFunction((wanted) => window.q9 && wanted.includes(window.q9.state), { timeout }, states);
}

async function canvasShot(page) {
  const canvas = await page.$('#canvas');
  return Buffer.from(await canvas.screenshot({ type: 'png' }));
}

describe('a live page', () => {
  let live;
  const seen = {};
  before(async () => {
    live = await openPage('', { beforeLoad: countAudio });
    await waitForState(live.page, ['ready', 'finished'], 120000);
    seen.readyState = await live.page.evaluate(() => window.q9.state);
    seen.prompt = await live.page.$eval('#prompt', (e) => !e.hidden && e.textContent);
    seen.ready = await canvasShot(live.page);
    keepShot('web_ready.png', seen.ready);
    await live.page.click('#prompt');
    await waitForState(live.page, ['playing'], 20000);
    // The second segment (from 2 s) shows a full-screen picture.
    await new Promise((done) => setTimeout(done, 4000));
    seen.playing = await canvasShot(live.page);
    keepShot('web_playing.png', seen.playing);
    seen.audio = await live.page.evaluate(() => {
      const context = Module.SDL2 && Module.SDL2.audioContext;
      return { state: context && context.state, ...window.q9Audio };
    });
  }, { timeout: 200000 });
  after(async () => live && live.close());

  test('the loading screen stays up behind "Click to play"', () => {
    assert.strictEqual(seen.readyState, 'ready');
    assert.strictEqual(seen.prompt, 'Click to play');
    const ready = readPng(seen.ready);
    assert.ok(meanBrightness(ready) > 20, `loading screen mean brightness ${meanBrightness(ready)}`);
  });

  test('after the click the show draws something other than the loading screen', () => {
    const ready = readPng(seen.ready);
    const playing = readPng(seen.playing);
    assert.ok(meanBrightness(playing) > 10, `show frame mean brightness ${meanBrightness(playing)}`);
    const ssim = structuralSimilarity(ready, playing);
    assert.ok(ssim < 0.5, `the show frame looks like the loading screen (SSIM ${ssim.toFixed(3)})`);
  });

  test('the audio context runs and the music reaches it', () => {
    assert.strictEqual(seen.audio.state, 'running');
    // Four seconds of music at 44.1 or 48 kHz, not silence.
    assert.ok(seen.audio.frames > 44100, `${seen.audio.frames} sample frames played`);
    assert.ok(seen.audio.peak > 0.05, `loudest sample ${seen.audio.peak}`);
  });

  test('no console errors and no failed requests', () => {
    assert.deepStrictEqual(live.problems, []);
  });
});

// Runs in the page before its scripts: counts the sample frames each
// script processor (SDL's audio output) produces, and the loudest sample.
function countAudio() {
  window.q9Audio = { frames: 0, peak: 0 };
  const native = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  const create = BaseAudioContext.prototype.createScriptProcessor;
  BaseAudioContext.prototype.createScriptProcessor = function (...args) {
    const node = create.apply(this, args);
    Object.defineProperty(node, 'onaudioprocess', {
      get: () => native.get.call(node),
      set: (handler) => native.set.call(node, (event) => {
        handler(event);
        const out = event.outputBuffer;
        window.q9Audio.frames += out.length;
        for (let c = 0; c < out.numberOfChannels; ++c)
          for (const v of out.getChannelData(c)) window.q9Audio.peak = Math.max(window.q9Audio.peak, Math.abs(v));
      }),
    });
    return node;
  };
}

function meanBrightness(picture) {
  let sum = 0;
  for (const v of picture.rgb) sum += v;
  return sum / picture.rgb.length;
}

test('the canvas keeps 16:9 inside a wider window and draws at the pixel ratio; F toggles full screen', { timeout: 180000 }, async () => {
  const run = await openPage('', { viewport: { width: 800, height: 300, deviceScaleFactor: 2 } });
  try {
    await waitForState(run.page, ['ready'], 120000);
    const canvas = await run.page.$eval('#canvas', (c) => {
      const box = c.getBoundingClientRect();
      return { left: box.left, width: box.width, height: box.height, pixels: [c.width, c.height] };
    });
    assert.ok(Math.abs(canvas.width - (300 * 16) / 9) < 1 && canvas.height === 300, JSON.stringify(canvas));
    assert.ok(Math.abs(canvas.left - (800 - canvas.width) / 2) < 1, `not centred: ${JSON.stringify(canvas)}`);
    assert.deepStrictEqual(canvas.pixels, [Math.round(canvas.width * 2), 600]);
    const fullscreen = () => run.page.evaluate(() => (document.fullscreenElement || {}).id || null);
    await run.page.keyboard.press('f');
    await run.page.waitForFunction(() => document.fullscreenElement, { timeout: 10000 });
    assert.strictEqual(await fullscreen(), 'stage');
    assert.strictEqual(await run.page.evaluate(() => window.q9.state), 'ready', 'F must not start the show');
    await run.page.keyboard.press('f');
    await run.page.waitForFunction(() => !document.fullscreenElement, { timeout: 10000 });
    assert.deepStrictEqual(run.problems, []);
  } finally {
    await run.close();
  }
});

test('a key starts the show, and at its end "Play again" plays it once more', { timeout: 180000 }, async () => {
  const run = await openPage('?start=84500');
  try {
    await waitForState(run.page, ['ready'], 120000);
    await run.page.keyboard.press(' ');
    await waitForState(run.page, ['playing'], 20000);
    await waitForState(run.page, ['finished'], 30000);
    await run.page.waitForSelector('#again:not([hidden])', { timeout: 5000 });
    await run.page.click('#again');
    await waitForState(run.page, ['ready'], 10000);
    await run.page.click('#prompt');
    await waitForState(run.page, ['playing'], 20000);
    await waitForState(run.page, ['finished'], 30000);
    assert.strictEqual(await run.page.evaluate(() => window.q9.status), 0);
    assert.deepStrictEqual(run.problems, []);
  } finally {
    await run.close();
  }
});

// Show times across the segments, on the 2 frames a second of both runs:
// each names the frame file and what it shows.
const fps = 2;
const comparedTimes = [
  [1000, 'opening fade'],
  [13500, 'ring tunnel'],
  [19000, 'twisting mesh, tint'],
  [29000, 'twisting mesh'],
  [42000, 'star field'],
  [51000, 'shape morph 2'],
  [62000, 'bump-mapped mesh'],
  [71000, 'ansi roll-up'],
  [76000, 'wobbling sphere'],
  [83000, 'glowing model'],
];
const frameFile = (ms) => `frame_${String(Math.round((ms * fps) / 1000)).padStart(6, '0')}.png`;
// Both builds at 640 x 360 differed by at most 1.13 per channel (mean
// absolute, 0-255) with SSIM 0.982 or more. With the sphere map's
// coordinates left out the mirrored meshes reached 3.6 and 0.90 at best;
// with the camera left where it was, SSIM fell to 0.82 or less.
const limits = { meanDifference: 2.5, similarity: 0.95 };

function desktopFrames() {
  assert.ok(fs.existsSync(desktopShow), `no desktop build at ${desktopShow}`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'q9-desktop-frames-'));
  execFileSync(desktopShow, [`--frames=${dir}`, `--fps=${fps}`, `--width=${size.width}`, `--height=${size.height}`], {
    cwd: path.dirname(desktopShow),
    env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' },
    stdio: ['ignore', 'ignore', 'pipe'],
    timeout: 600000,
  });
  return dir;
}

// The page's offline frames, read from its file system as PNG bytes.
async function webFrames(names) {
  const run = await openPage(`?frames&fps=${fps}&width=${size.width}&height=${size.height}`);
  try {
    await waitForState(run.page, ['finished'], 900000);
    const status = await run.page.evaluate(() => window.q9.status);
    assert.strictEqual(status, 0, 'the offline run failed');
    const files = {};
    for (const name of names) {
      const base64 = await run.page.evaluate((file) => {
        const bytes = Module.FS.readFile(file);
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        return btoa(text);
      }, `/frames/${name}`);
      files[name] = Buffer.from(base64, 'base64');
    }
    assert.deepStrictEqual(run.problems, []);
    return files;
  } finally {
    await run.close();
  }
}

test('browser frames match the desktop frames at the same show times and size', { timeout: 1500000 }, async () => {
  const loading = ['loading_01.png', 'loading_10.png', 'loading_30.png'];
  const names = [...loading, ...comparedTimes.map(([ms]) => frameFile(ms))];
  const dir = desktopFrames();
  try {
    const web = await webFrames(names);
    const rows = [];
    for (const name of names) {
      keepShot(`web_${name}`, web[name]);
      const desktop = readPng(fs.readFileSync(path.join(dir, name)));
      const browser = readPng(web[name]);
      const mad = meanAbsoluteDifference(desktop, browser);
      const ssim = structuralSimilarity(desktop, browser);
      rows.push(`${name}: MAD ${mad.map((v) => v.toFixed(2)).join('/')} SSIM ${ssim.toFixed(3)}`);
    }
    console.log(rows.join('\n'));
    for (const [i, name] of names.entries()) {
      const desktop = readPng(fs.readFileSync(path.join(dir, name)));
      const browser = readPng(web[name]);
      const what = i < loading.length ? 'loading screen' : comparedTimes[i - loading.length][1];
      const mad = meanAbsoluteDifference(desktop, browser);
      const ssim = structuralSimilarity(desktop, browser);
      assert.ok(Math.max(...mad) <= limits.meanDifference, `${name} (${what}): mean difference ${mad} per channel`);
      assert.ok(ssim >= limits.similarity, `${name} (${what}): SSIM ${ssim}`);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('without WebGL the page says so and loads no program', { timeout: 120000 }, async () => {
  const run = await openPage('', { webgl: false });
  try {
    await waitForState(run.page, ['no-webgl'], 30000);
    const message = await run.page.$eval('#message', (e) => ({ shown: e.offsetHeight > 0, text: e.textContent }));
    assert.ok(message.shown, 'the message is not visible');
    assert.match(message.text, /WebGL/);
    assert.ok(!run.requested.some((p) => p.endsWith('.wasm')), `requested: ${run.requested}`);
  } finally {
    await run.close();
  }
});

test('a file that fails to download is named on the page and the show does not start', { timeout: 120000 }, async () => {
  const run = await openPage('', { missing: ['data/doom.jpg'] });
  try {
    await run.page.waitForFunction(() => window.q9.failed.length > 0, { timeout: 60000 });
    const message = await run.page.$eval('#message', (e) => ({ shown: e.offsetHeight > 0, text: e.textContent }));
    assert.ok(message.shown, 'the message is not visible');
    assert.match(message.text, /data\/doom\.jpg/);
    assert.match(message.text, /404/);
    // Everything else arrives, and loading waits for the missing file for good.
    await new Promise((done) => setTimeout(done, 3000));
    const state = await run.page.evaluate(() => window.q9.state);
    assert.ok(['starting', 'loading'].includes(state), `state ${state}`);
    assert.strictEqual(await run.page.$eval('#prompt', (e) => e.hidden), true);
  } finally {
    await run.close();
  }
});
