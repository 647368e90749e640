// The show's page in a browser (Q9_BROWSER: chromium, firefox or webkit, see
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
const { launch, openTab, browserName } = require('./browser.cjs');
const { watchScripts, watchPage } = require('./watch.cjs');
const { readPng, meanAbsoluteDifference, structuralSimilarity } = require('./picture.cjs');
const { assertMemoryWithinCap } = require('./wasm_memory.cjs');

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

// A page of the site with everything that went wrong on it collected;
// `beforeLoad` runs in it before its own scripts.
async function openPage(query, { webgl = true, autoplay = false, missing = [], beforeLoad, viewport = size } = {}) {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `no site in ${site} (./bootstrap.sh web build)`);
  const server = await serveFolder(site, 0, { missing, scripts: watchScripts(beforeLoad) });
  let browser = null;
  const close = async () => {
    if (browser) await browser.close();
    await server.close();
  };
  try {
    browser = await launch({ webgl, autoplay, viewport });
    const page = await openTab(browser);
    const watch = watchPage(page, server);
    await page.goto(server.url + query, { waitUntil: 'load' });
    return { page, problems: watch.problems, requested: watch.requested, close };
  } catch (error) {
    // An open server or browser would keep the test file running forever.
    await close();
    throw error;
  }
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
    live = await openPage('?framelog', { beforeLoad: watchAudio });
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
      const audio = window.q9Audio;
      const seen = {
        buffers: audio.buffers.map((b) => ({ seconds: b.buffer.duration, channels: b.buffer.numberOfChannels, made: b.made })),
        starts: audio.starts.length,
        scriptProcessors: audio.scriptProcessors,
        frameLog: window.q9.frameLog,
      };
      const first = audio.starts[0];
      if (!first) return seen;
      const firstAsk = audio.asks.find((t) => t >= first.at);
      seen.firstAskMs = firstAsk === undefined ? null : firstAsk - first.at;
      const samples = new Float32Array(first.tap.fftSize);
      first.tap.getFloatTimeDomainData(samples);
      let peak = 0;
      for (const v of samples) peak = Math.max(peak, Math.abs(v));
      const context = first.node.context;
      // The frame log and the context's clock are read at one moment.
      const stamp = context.getOutputTimestamp();
      const now = performance.now();
      return { ...seen, state: context.state, playedSeconds: context.currentTime - first.when, peak,
        now, renderedMs: (context.currentTime - first.when) * 1000,
        // An output latency said to be 0 is not known: the page assumes 40 ms.
        latencyMs: { base: context.baseLatency * 1000, output: context.outputLatency === 0 ? 40
          : (context.outputLatency || 0) * 1000,
          stamp: (context.currentTime - stamp.contextTime) * 1000 - (now - stamp.performanceTime),
          stampAheadMs: stamp.performanceTime - now } };
    });
  }, { timeout: 200000 });
  after(async () => live && live.close());

  test('the loading screen stays up behind "Click to play"', () => {
    assert.strictEqual(seen.readyState, 'ready');
    assert.strictEqual(seen.prompt, 'Click to play');
    const ready = readPng(seen.ready);
    assert.ok(meanBrightness(ready) > 20, `loading screen mean brightness ${meanBrightness(ready)}`);
  });

  test('behind "Click to play" the loading bar is full', () => {
    const [music, full] = desktopLoadingScreens([34, 35]);
    const ready = readPng(seen.ready);
    // Where the desktop's last update changed its screen, the bar's last
    // step: the page's screen there is the last update's, not the one before.
    const difference = (a, b, i) => Math.abs(a.rgb[i] - b.rgb[i]) + Math.abs(a.rgb[i + 1] - b.rgb[i + 1]) +
      Math.abs(a.rgb[i + 2] - b.rgb[i + 2]);
    let changed = 0;
    let fromFull = 0;
    let fromMusic = 0;
    for (let i = 0; i < full.rgb.length; i += 3) {
      if (difference(full, music, i) < 60) continue;
      changed += 1;
      fromFull += difference(ready, full, i);
      fromMusic += difference(ready, music, i);
    }
    assert.ok(changed >= 20, `the last update changed ${changed} pixels`);
    assert.ok(fromFull < fromMusic / 4, `off the full bar by ${fromFull / changed}, off the one before by ${fromMusic / changed}`);
  });

  test('after the click the show draws something other than the loading screen', () => {
    const ready = readPng(seen.ready);
    const playing = readPng(seen.playing);
    assert.ok(meanBrightness(playing) > 10, `show frame mean brightness ${meanBrightness(playing)}`);
    const ssim = structuralSimilarity(ready, playing);
    assert.ok(ssim < 0.5, `the show frame looks like the loading screen (SSIM ${ssim.toFixed(3)})`);
  });

  test('the music was decoded once while loading and plays from a buffer in the browser\'s audio engine', () => {
    const audio = seen.audio;
    assert.strictEqual(audio.state, 'running');
    assert.strictEqual(audio.buffers.length, 1, JSON.stringify(audio.buffers));
    assert.ok(audio.buffers[0].seconds > 80, `the buffer holds ${audio.buffers[0].seconds} s of music`);
    assert.strictEqual(audio.buffers[0].channels, 2);
    assert.strictEqual(audio.buffers[0].made, 'loading', 'the music was decoded after loading');
    assert.strictEqual(audio.starts, 1);
    assert.strictEqual(audio.scriptProcessors, 0, 'music fed from the page\'s thread');
    // Four seconds after the click the context has played music, not silence
    // (Firefox may take two seconds to open its sound output).
    assert.ok(audio.playedSeconds > 1.5, `${audio.playedSeconds} s of music played`);
    assert.ok(audio.peak > 0.05, `loudest sample ${audio.peak}`);
  });

  test('with framelog the page logs each frame\'s moment and show time, which follows the music', () => {
    const log = seen.audio.frameLog;
    assert.ok(Array.isArray(log) && log.length > 60, `${log && log.length} frames logged`);
    for (const [i, entry] of log.entries()) {
      assert.ok(entry.length === 2 && entry.every(Number.isFinite), `entry ${i}: ${JSON.stringify(entry)}`);
      if (i > 0) {
        assert.ok(entry[0] > log[i - 1][0], `entry ${i}: seen before the frame before it`);
        assert.ok(entry[1] >= log[i - 1][1], `entry ${i}: show time went back`);
      }
    }
    // Over the last three seconds show time runs at the speed of the moments
    // seen: the median over half-second stretches, so that a gap in the
    // browser's own sound output (the picture waits for the music, as it
    // should) does not count, while a wrong rate shows in every stretch.
    const last = log[log.length - 1];
    const recent = log.filter((e) => e[0] >= last[0] - 3000);
    const speeds = [];
    for (const [i, e] of recent.entries()) {
      const later = recent.slice(i).find((f) => f[0] >= e[0] + 500);
      if (later) speeds.push((later[1] - e[1]) / (later[0] - e[0]));
    }
    speeds.sort((a, b) => a - b);
    const speed = speeds[Math.floor(speeds.length / 2)];
    assert.ok(speeds.length >= 10, `${speeds.length} half-second stretches logged`);
    assert.ok(speed > 0.9 && speed < 1.1, `show time ran at ${speed} of real time (stretches ${speeds[0]} to ${speeds[speeds.length - 1]})`);
    // Seen a frame or two from now, behind what the context has rendered by
    // no more than the latency the context reports (headless Chromium's
    // output buffers 300 ms and says so in its output timestamp; Firefox
    // leaves that timestamp at zero and reports outputLatency instead; a
    // timestamp dated seconds ahead, as WebKit's, tells nothing).
    const { now, renderedMs, latencyMs } = seen.audio;
    assert.ok(last[0] > now - 100 && last[0] < now + 60, `last frame seen at ${last[0] - now} ms from now`);
    const behind = renderedMs + (last[0] - now) - last[1];
    const reported = Math.max(latencyMs.stampAheadMs < 50 ? latencyMs.stamp : 0, latencyMs.base + latencyMs.output);
    console.log(`# show time ${behind.toFixed(1)} ms behind the music rendered; latency reported ${reported.toFixed(1)} ms`);
    assert.ok(behind > -40 && behind < reported + 60,
      `show time ${behind} ms behind the music rendered, latency reported ${JSON.stringify(latencyMs)}`);
  });

  // Firefox asks its sound server for the latency under its audio graph's
  // lock; asked while the stream starts, the page hung for good.
  test('the output latency is asked from the start, but in Firefox only after 3 s of music', () => {
    const firstAsk = seen.audio.firstAskMs;
    assert.notStrictEqual(firstAsk, null, 'never asked');
    if (browserName() === 'firefox')
      assert.ok(firstAsk >= 2990 && firstAsk < 3600, `first asked ${firstAsk.toFixed(0)} ms after the start`);
    else
      assert.ok(firstAsk < 1000, `first asked ${firstAsk.toFixed(0)} ms after the start`);
  });

  test('no console errors and no failed requests', async () => {
    assert.deepStrictEqual(await live.problems(), []);
  });
});

// The desktop's loading screens `numbers` at the tests' size, as PNG pictures.
function desktopLoadingScreens(numbers) {
  assert.ok(fs.existsSync(desktopShow), `no desktop build at ${desktopShow}`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'q9-desktop-loading-'));
  try {
    // One show frame after the loading screens.
    execFileSync(desktopShow, [`--frames=${dir}`, '--fps=1000', '--start=85999', `--width=${size.width}`,
      `--height=${size.height}`], {
      cwd: path.dirname(desktopShow),
      env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' },
      stdio: ['ignore', 'ignore', 'pipe'],
      timeout: 120000,
    });
    return numbers.map((n) => readPng(fs.readFileSync(path.join(dir, `loading_${String(n).padStart(2, '0')}.png`))));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Runs in the page before its scripts: records every AudioBuffer made (and
// the page's state then) but the page's one-frame probe of the constructor,
// every buffer source started, with an analyser tapping it, and every
// script processor made.
function watchAudio() {
  const audio = (window.q9Audio = { buffers: [], starts: [], scriptProcessors: 0 });
  const NativeBuffer = window.AudioBuffer;
  window.AudioBuffer = function AudioBuffer(options) {
    const buffer = new NativeBuffer(options);
    if (buffer.length > 1) audio.buffers.push({ buffer, made: window.q9 && window.q9.state });
    return buffer;
  };
  window.AudioBuffer.prototype = NativeBuffer.prototype;
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (when, ...rest) {
    const tap = this.context.createAnalyser();
    tap.fftSize = 32768;
    this.connect(tap);
    audio.starts.push({ node: this, buffer: this.buffer, when, tap, at: performance.now() });
    return start.call(this, when, ...rest);
  };
  // When the page asks for the output latency or timestamp.
  audio.asks = [];
  const latency = Object.getOwnPropertyDescriptor(AudioContext.prototype, 'outputLatency');
  if (latency && latency.get) {
    Object.defineProperty(AudioContext.prototype, 'outputLatency', { ...latency, get() {
      audio.asks.push(performance.now());
      return latency.get.call(this);
    } });
  }
  const getOutputTimestamp = AudioContext.prototype.getOutputTimestamp;
  AudioContext.prototype.getOutputTimestamp = function () {
    audio.asks.push(performance.now());
    return getOutputTimestamp.call(this);
  };
  const createScriptProcessor = BaseAudioContext.prototype.createScriptProcessor;
  BaseAudioContext.prototype.createScriptProcessor = function (...args) {
    audio.scriptProcessors += 1;
    return createScriptProcessor.apply(this, args);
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
    assert.deepStrictEqual(await run.problems(), []);
  } finally {
    await run.close();
  }
});

test('a key starts the show, and at its end "Play again" plays it once more', { timeout: 180000 }, async () => {
  const run = await openPage('?start=84500', { beforeLoad: watchAudio });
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
    const audio = await run.page.evaluate(() => ({
      buffers: window.q9Audio.buffers.length,
      starts: window.q9Audio.starts.length,
      sameBuffer: window.q9Audio.starts.every((s) => s.buffer === window.q9Audio.starts[0].buffer),
      frameLog: 'frameLog' in window.q9,
    }));
    assert.deepStrictEqual(audio, { buffers: 1, starts: 2, sameBuffer: true, frameLog: false },
      'played again from a new source on the one buffer, with no frame log unless asked for');
    assert.deepStrictEqual(await run.problems(), []);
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
    assert.deepStrictEqual(await run.problems(), []);
    // A whole play: the memory it took is its peak.
    assertMemoryWithinCap(site, await run.page.evaluate(() => wasmMemory.buffer.byteLength));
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

// Without waiting for the drawing, a browser's frame "took" the time its
// calls took to queue: the bare frame 0.04 ms and the glowing model 1122
// times that. Timed to completion, the segments stay within tens of times
// the bare frame, as on the desktop.
test('the benchmark times each frame to its completion and says how', { timeout: 600000 }, async () => {
  const run = await openPage('?benchmark&fps=5&width=320&height=180');
  try {
    await waitForState(run.page, ['finished'], 540000);
    const table = await run.page.$eval('#output', (e) => e.textContent);
    assert.match(table.split('\n')[0], /one-pixel glReadPixels after every present/);
    // seg scene... frames mean_ms p99_ms fps typ_ms bare_n bare_ms x_bare cpu_ms: read from the end.
    const rows = table.split('\n').filter((line) => /^\d+ /.test(line)).map((line) => line.trim().split(/\s+/));
    assert.strictEqual(rows.length, 17, table);
    // A browser whose clock counts whole milliseconds (WebKit's) reads a
    // bare frame as 0 now and then: the table must say so.
    const coarse = /the clock counts in steps of/.test(table);
    for (const row of rows) {
      const [bareMs, timesBare, cpu] = row.slice(-3);
      assert.strictEqual(cpu, '-', 'the page cannot know its CPU time');
      if (Number(bareMs) === 0) {
        assert.ok(coarse, `segment ${row[0]}: bare frames of 0 ms, and the table does not say the clock is coarse`);
        continue;
      }
      assert.ok(Number(timesBare) < 100, `segment ${row[0]}: ${timesBare} times the bare frame\n${table}`);
    }
    assert.deepStrictEqual(await run.problems(), []);
  } finally {
    await run.close();
  }
});

// Each names the option as the address writes it, never as the program's
// command-line flag; the sizes are more than WebGL draws anywhere.
const unusableAddresses = [
  ['?start=abc', 'start=abc'],
  ['?frames&fps=0', 'fps=0'],
  ['?width=100000', 'width=100000'],
  ['?height=99999', 'height=99999'],
  ['?frames&width=99999&height=99999', 'width=99999 and height=99999'],
  ['?width=abc', 'width=abc'],
];

test('an address option the page cannot use is named on the page and nothing starts', { timeout: 600000 }, async () => {
  for (const [query, named] of unusableAddresses) {
    const run = await openPage(query);
    try {
      await waitForState(run.page, ['refused'], 60000);
      const message = await run.page.$eval('#message', (e) => ({ shown: e.offsetHeight > 0, text: e.textContent }));
      assert.ok(message.shown, `${query}: the message is not visible`);
      assert.ok(message.text.includes(`option${named.includes(' and ') ? 's' : ''} ${named} cannot be used`),
        `${query}: ${message.text}`);
      assert.ok(!message.text.includes('--'), `${query} named as a command-line flag: ${message.text}`);
      assert.strictEqual(await run.page.$eval('#prompt', (e) => e.hidden), true);
      assert.deepStrictEqual(await run.problems(), []);
    } finally {
      await run.close();
    }
  }
});

test('without WebGL the page says so and loads no program', { timeout: 120000 }, async () => {
  const run = await openPage('', { webgl: false });
  try {
    await waitForState(run.page, ['no-webgl'], 30000);
    const message = await run.page.$eval('#message', (e) => ({ shown: e.offsetHeight > 0, text: e.textContent }));
    assert.ok(message.shown, 'the message is not visible');
    assert.match(message.text, /WebGL/);
    assert.ok(!run.requested().some((p) => p.endsWith('.wasm')), `requested: ${run.requested()}`);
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
