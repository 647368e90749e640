// What a phone's system takes from a page mid-show, simulated from the
// test: the sound (its audio context suspended, as iOS does for a call or a
// locked screen, or left "running" with its clock frozen, as WebKit has
// been seen to) and the picture (the WebGL context lost, as iOS does to a
// page in the background). The picture waits on the music, "Click to
// resume" brings the music back inside the click, at the picture's place;
// a lost picture is said and offered again. Every fragment shader computes
// at highp where the browser offers it.
// Run: Q9_SITE=build-web/site [Q9_BROWSER=firefox] node --test tests/web/taken_away.test.cjs
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert');
const {
  withoutPreScripts, openBrowser, openWatched, waitForState, pause, watchSound, musicNow, assertOnTheMusic,
} = require('./watched_page.cjs');

// Each takes the sound away from the latest source's context, in the page.
// A frozen context is no use resuming: a new one must play on.
const takings = [
  { name: 'suspended by the system', renews: false, take: () => {
    const starts = window.q9Watch.starts;
    starts[starts.length - 1].node.context.suspend();
  } },
  { name: 'left running with its clock frozen', renews: true, take: () => {
    const starts = window.q9Watch.starts;
    const context = starts[starts.length - 1].node.context;
    const time = context.currentTime;
    const stamp = context.getOutputTimestamp();
    Object.defineProperty(context, 'currentTime', { get: () => time });
    context.getOutputTimestamp = () => stamp;
  } },
];

describe('sound and picture taken away mid-show', { skip: withoutPreScripts }, () => {
  let run;
  let show;
  const seen = { takings: [] };
  before(async () => {
    run = await openBrowser();
    show = await openWatched(run, '?framelog&start=20000', { before: [[watchSound]] });
    const { page } = show;
    await waitForState(page, ['ready'], 120000);
    await page.click('#prompt');
    await waitForState(page, ['playing'], 20000);
    await pause(2500);
    for (const { name, take } of takings) {
      const from = await page.evaluate(() => window.q9.frameLog.length);
      await page.evaluate(take);
      await waitForState(page, ['interrupted'], 5000);
      const takenAt = await page.evaluate(() => window.q9.frameLog.length);
      await pause(1000);
      const overlay = await page.$eval('#resume', (e) => !e.hidden && e.textContent);
      const held = await page.evaluate((at) => window.q9.frameLog.slice(at), takenAt);
      const counts = await page.evaluate(() => ({
        contexts: window.q9Watch.contexts.length, resumes: window.q9Watch.resumes.length,
        starts: window.q9Watch.starts.length,
      }));
      await page.click('#resume');
      await waitForState(page, ['playing'], 5000);
      await pause(2500);
      seen.takings.push({
        name, overlay, held, counts, from,
        music: await musicNow(page),
        log: await page.evaluate((at) => window.q9.frameLog.slice(at), from),
        calls: await page.evaluate(() => ({
          contexts: window.q9Watch.contexts.map((c) => c.during),
          resumes: window.q9Watch.resumes.map((c) => c.during),
          starts: window.q9Watch.starts.map((c) => c.during),
          offsetMs: window.q9Watch.starts[window.q9Watch.starts.length - 1].offset * 1000,
        })),
      });
    }
    await page.evaluate(() => document.getElementById('canvas').getContext('webgl')
      .getExtension('WEBGL_lose_context').loseContext());
    await waitForState(page, ['lost'], 10000);
    await pause(1000);
    seen.lost = await page.evaluate(() => ({
      state: window.q9.state,
      message: document.getElementById('message').offsetHeight > 0 && document.getElementById('message').textContent,
      button: (document.querySelector('#message button') || {}).textContent,
      peak: (() => {
        const starts = window.q9Watch.starts;
        const samples = new Float32Array(starts[starts.length - 1].tap.fftSize);
        starts[starts.length - 1].tap.getFloatTimeDomainData(samples);
        return samples.reduce((peak, v) => Math.max(peak, Math.abs(v)), 0);
      })(),
    }));
    seen.lostProblems = [...show.problems];
    seen.shaders = await page.evaluate(() => window.q9Watch.fragmentShaders);
    await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#message button')]);
    await waitForState(page, ['ready'], 120000);
  }, { timeout: 300000 });
  after(async () => run && run.close());

  for (const [index, { name, renews }] of takings.entries()) {
    test(`sound ${name}: the picture waits, and "Click to resume" plays on from there inside the click`, () => {
      const taking = seen.takings[index];
      assert.strictEqual(taking.overlay, 'Click to resume');
      // Frames are still drawn, all at the one show time.
      assert.ok(taking.held.length > 10, `${taking.held.length} frames while the sound was away`);
      const times = new Set(taking.held.map((entry) => entry[1]));
      assert.strictEqual(times.size, 1,
        `show time moved from ${Math.min(...times)} to ${Math.max(...times)} ms while the sound was away`);
      // The click resumed the context, or made a new one in place of one
      // frozen, and started the music again, all inside its own dispatch.
      const { calls, counts } = taking;
      const made = calls.contexts.length - counts.contexts;
      assert.deepStrictEqual([made, calls.starts.length - counts.starts], [renews ? 1 : 0, 1],
        `contexts made and sources started: ${JSON.stringify(calls)}`);
      if (!made) assert.strictEqual(calls.resumes.length, counts.resumes + 1, JSON.stringify(calls));
      for (const during of [...calls.contexts, ...calls.resumes, ...calls.starts])
        assert.strictEqual(during, 'click', `outside a click: ${JSON.stringify(calls)}`);
      assert.strictEqual(taking.music.state, 'running');
      assert.ok(taking.music.peak > 0.05, `loudest sample ${taking.music.peak}`);
      // The music goes on from where the picture waited, and the picture
      // is back on it.
      const waited = taking.held[0][1]; // whole milliseconds
      assert.ok(calls.offsetMs >= waited && calls.offsetMs < waited + 2,
        `held at ${waited} ms, the music resumed at ${calls.offsetMs} ms`);
      const log = taking.log;
      for (let i = 1; i < log.length; ++i)
        assert.ok(log[i][1] >= log[i - 1][1], `show time went back at frame ${i}: ${log[i - 1]} then ${log[i]}`);
      const behind = assertOnTheMusic(log[log.length - 1], taking.music, 'after resuming');
      console.log(`# ${name}: held ${taking.held.length} frames; after resuming ${behind.toFixed(1)} ms behind ` +
        `the music rendered, latency ${taking.music.latencyMs.toFixed(1)} ms`);
    });
  }

  test('a lost WebGL context is said, with nothing thrown, the music stopped, and "Play again" loads the page anew', () => {
    assert.strictEqual(seen.lost.state, 'lost');
    assert.match(seen.lost.message || '', /picture was lost/);
    assert.strictEqual(seen.lost.button, 'Play again');
    assert.strictEqual(seen.lost.peak, 0, 'the music plays on');
    assert.deepStrictEqual(seen.lostProblems, []);
    // The reload reached "ready" again (the before hook waited for it).
  });

  test('every fragment shader computes at highp, which this browser offers', () => {
    assert.ok(seen.shaders.length >= 3, `${seen.shaders.length} fragment shaders compiled`);
    for (const source of seen.shaders) {
      assert.match(source, /precision highp float;/);
      assert.doesNotMatch(source, /mediump/, source);
    }
  });

  test('no console errors and no failed requests', () => {
    assert.deepStrictEqual(show.problems, []);
  });
});
