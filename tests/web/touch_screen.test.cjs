// The page on a phone: Chromium's own emulation of an iPhone's touch screen
// (390 x 844 portrait at pixel ratio 3) with its own screen wake lock, and,
// simulated, what that iPhone's Safari has and lacks: no full-screen API,
// no outputLatency (before Safari 18.4), an audio session (16.4 and later).
// A tap starts the show with sound inside the tap itself; the screen stays
// awake while it plays; the page hidden behind a second tab mid-show comes
// back at the music heard, with the lock taken again; the end lets it go.
// Run: Q9_SITE=build-web/site node --test tests/web/touch_screen.test.cjs
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert');
const {
  engine, withoutPreScripts, openBrowser, openWatched, waitForState, pause, watchSound, withoutAnyFullscreen, musicNow,
  assertOnTheMusic,
} = require('./watched_page.cjs');

const skip = withoutPreScripts || (engine !== 'chromium' &&
  `needs Chromium's phone emulation (touch) and its screen wake lock; ${engine} has neither to drive`);

// Runs in the page before its scripts (and before watchSound), with
// withoutAnyFullscreen.
function simulateIPhone() {
  delete AudioContext.prototype.outputLatency;
  // Each type set is kept with the number of contexts made before it.
  let type = 'auto';
  Object.defineProperty(navigator, 'audioSession', {
    value: {
      get type() {
        return type;
      },
      set type(value) {
        type = value;
        window.q9Watch.sessionTypes.push({ type: value, contextsBefore: window.q9Watch.contexts.length });
      },
    },
  });
}

// The lock the browser holds for the page now, and how many it granted.
const locks = (page) => page.evaluate(() => ({
  granted: window.q9Watch.locks.length,
  held: window.q9Watch.locks.filter((lock) => !lock.released).length,
  refusals: window.q9Watch.refusals,
}));

describe('on a phone\'s touch screen', { skip }, () => {
  let run;
  let phone;
  const seen = {};
  before(async () => {
    run = await openBrowser();
    const iPhone = { viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
      userAgent: await run.browser.userAgent() };
    phone = await openWatched(run, '?framelog&start=77000', { emulate: iPhone,
      before: [[withoutAnyFullscreen], [simulateIPhone], [watchSound]] });
    const { page } = phone;
    await waitForState(page, ['ready'], 120000);
    seen.ready = await page.evaluate(() => ({
      prompt: !document.getElementById('prompt').hidden && document.getElementById('prompt').textContent,
      fullscreenButton: !document.getElementById('fullscreen').hidden,
      canvas: [document.getElementById('canvas').width, document.getElementById('canvas').height],
      messages: window.q9.messages.length,
    }));
    await page.tap('#prompt');
    await waitForState(page, ['playing'], 20000);
    await pause(2000);
    seen.playing = { music: await musicNow(page), locks: await locks(page) };
    seen.gesture = await page.evaluate(() => {
      const watch = window.q9Watch;
      return {
        contexts: watch.contexts.map((c) => c.during),
        resumes: watch.resumes.map((c) => c.during),
        starts: watch.starts.map((c) => c.during),
        sessionTypes: watch.sessionTypes,
      };
    });
    // A second tab in front hides the page; the music plays on behind it.
    const other = await run.browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'hidden', { timeout: 10000 });
    seen.hiddenAt = await page.evaluate(() => window.q9.frameLog.length);
    await pause(500);
    seen.hiddenLocks = await locks(page);
    await pause(2000);
    seen.stillHidden = await page.evaluate(() => window.q9.frameLog.length);
    await page.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'visible', { timeout: 10000 });
    await pause(1000);
    seen.back = { music: await musicNow(page), locks: await locks(page),
      log: await page.evaluate(() => window.q9.frameLog) };
    await waitForState(page, ['finished'], 30000);
    await pause(500);
    seen.end = { locks: await locks(page), again: await page.$eval('#again', (e) => !e.hidden && e.textContent) };
  }, { timeout: 240000 });
  after(async () => run && run.close());

  test('the prompt says "Tap to play", the picture is sized for the screen, and there is no full-screen button', () => {
    assert.deepStrictEqual(seen.ready, { prompt: 'Tap to play', fullscreenButton: false, canvas: [1170, 658],
      messages: 0 });
  });

  test('the tap starts the music inside itself, its audio session set to playback first', () => {
    const { gesture, playing } = seen;
    assert.strictEqual(gesture.contexts.length, 1, JSON.stringify(gesture));
    assert.strictEqual(gesture.starts.length, 1, JSON.stringify(gesture));
    for (const during of [...gesture.contexts, ...gesture.resumes, ...gesture.starts])
      assert.strictEqual(during, 'click', `made, resumed or started outside the tap: ${JSON.stringify(gesture)}`);
    assert.deepStrictEqual(gesture.sessionTypes, [{ type: 'playback', contextsBefore: 0 }]);
    assert.strictEqual(playing.music.state, 'running');
    assert.ok(playing.music.peak > 0.05, `loudest sample ${playing.music.peak}`);
  });

  test('the screen stays awake while the show plays, and is let go at the end', () => {
    assert.deepStrictEqual(seen.playing.locks, { granted: 1, held: 1, refusals: [] });
    assert.strictEqual(seen.end.locks.held, 0, JSON.stringify(seen.end.locks));
    assert.strictEqual(seen.end.again, 'Tap to play again');
  });

  test('hidden mid-show, the page comes back at the music heard, the screen kept awake again', () => {
    const { back, hiddenAt } = seen;
    // The browser drops the lock of a hidden page; the page asks again.
    assert.deepStrictEqual(seen.hiddenLocks, { granted: 1, held: 0, refusals: [] });
    assert.deepStrictEqual(back.locks, { granted: 2, held: 1, refusals: [] });
    assert.strictEqual(seen.stillHidden, hiddenAt, 'frames drawn while hidden');
    const log = back.log;
    const before = log[hiddenAt - 1];
    const first = log[hiddenAt];
    assert.ok(first, 'no frame after the page came back');
    // The first frame shown again is at the music heard then, over two
    // seconds on from the last one before: no stale time, no race to catch up.
    assert.ok(first[1] - before[1] > 2000, `show time moved ${first[1] - before[1]} ms while hidden`);
    const behind = assertOnTheMusic(first, back.music, 'the first frame back');
    assertOnTheMusic(log[log.length - 1], back.music, 'the latest frame');
    for (let i = hiddenAt + 1; i < log.length; ++i) {
      const step = log[i][1] - log[i - 1][1];
      assert.ok(step >= 0 && step <= log[i][0] - log[i - 1][0] + 20,
        `frame ${i - hiddenAt} after coming back moved ${step} ms in ${log[i][0] - log[i - 1][0]} ms`);
    }
    console.log(`# first frame back ${behind.toFixed(1)} ms behind the music rendered, latency ` +
      `${back.music.latencyMs.toFixed(1)} ms`);
  });

  test('no console errors and no failed requests', () => {
    assert.deepStrictEqual(phone.problems, []);
  });
});
