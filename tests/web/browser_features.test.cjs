// The page where the browser offers less than this one, simulated by a
// script run before the page's: full screen only through the webkit prefix
// (iPads before iPadOS 16.4) or not at all (iPhones); Safari before 14.1,
// lacking the Web Audio features the show needs; no highp in fragment
// shaders; no screen wake lock, or one refused. And the canvas's size
// capped where a large window at a high pixel ratio asks more than Safari
// draws.
// Run: Q9_SITE=build-web/site [Q9_BROWSER=firefox] node --test tests/web/browser_features.test.cjs
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert');
const {
  withoutPreScripts, openBrowser, openWatched, waitForState, pause, watchSound, withoutAnyFullscreen,
} = require('./watched_page.cjs');

let run;
before(async () => {
  if (!withoutPreScripts) run = await openBrowser();
});
after(async () => run && run.close());

// Opens a page, hands it to `body`, and closes it.
async function onPage(query, options, body) {
  const opened = await openWatched(run, query, options);
  try {
    await body(opened);
  } finally {
    await opened.page.close();
  }
}

function withoutStandardFullscreen() {
  delete Element.prototype.requestFullscreen;
  for (const name of ['fullscreenEnabled', 'fullscreenElement', 'exitFullscreen']) delete Document.prototype[name];
}

describe('the full-screen button', { skip: withoutPreScripts }, () => {
  const cases = [
    { name: 'the standard API', before: [], offered: true },
    { name: 'only the webkit-prefixed API', before: [[withoutStandardFullscreen]], offered: true, prefixed: true },
    { name: 'no full-screen API', before: [[withoutAnyFullscreen]], offered: false },
  ];
  const inFullscreen = (page) => page.evaluate(() =>
    ((document.fullscreenElement || document.webkitFullscreenElement) || {}).id || null);
  for (const c of cases) {
    test(`with ${c.name}: ${c.offered ? 'shown, and it and F toggle full screen' : 'absent, and F does nothing'}`,
      { timeout: 60000 }, async (t) => {
        await onPage('', { before: c.before }, async ({ page, problems }) => {
          if (c.prefixed && !(await page.evaluate(() => 'webkitRequestFullscreen' in Element.prototype)))
            return t.skip('this browser has no webkit-prefixed full-screen API');
          const shown = await page.$eval('#fullscreen', (e) => !e.hidden && e.offsetHeight > 0);
          assert.strictEqual(shown, c.offered);
          if (c.offered) {
            await page.click('#fullscreen');
            await page.waitForFunction(() => document.fullscreenElement || document.webkitFullscreenElement,
              { timeout: 10000 });
            assert.strictEqual(await inFullscreen(page), 'stage');
            await page.keyboard.press('f');
            await page.waitForFunction(() => !(document.fullscreenElement || document.webkitFullscreenElement),
              { timeout: 10000 });
          } else {
            await page.keyboard.press('f');
            await pause(500);
            assert.strictEqual(await inFullscreen(page), null);
          }
          assert.deepStrictEqual(problems, []);
        });
      });
  }
});

// Safari before 14.1 has only the prefixed context, and neither of the others.
const oldBrowsers = [
  ['AudioContext', () => {
    window.webkitAudioContext = window.AudioContext;
    delete window.AudioContext;
  }],
  ['the AudioBuffer constructor', () => {
    const prototype = AudioBuffer.prototype;
    window.AudioBuffer = function AudioBuffer() {
      throw new TypeError('Illegal constructor');
    };
    window.AudioBuffer.prototype = prototype;
  }],
  ['AudioContext.getOutputTimestamp()', () => {
    delete AudioContext.prototype.getOutputTimestamp;
  }],
];

test('a browser without a Web Audio feature the show needs is told which, and the program is never loaded',
  { skip: withoutPreScripts, timeout: 120000 }, async () => {
    for (const [feature, lack] of oldBrowsers) {
      await onPage('', { before: [[lack]] }, async ({ page, problems, requested }) => {
        await waitForState(page, ['old-browser'], 30000);
        const message = await page.$eval('#message', (e) => ({ shown: e.offsetHeight > 0, text: e.textContent }));
        assert.ok(message.shown, `${feature}: the message is not visible`);
        assert.ok(message.text.startsWith('This browser is too old for the show'), message.text);
        assert.ok(message.text.includes(`It lacks ${feature},`), `${feature}: ${message.text}`);
        assert.match(message.text, /A newer browser is needed/);
        assert.ok(!requested.some((p) => p.endsWith('.wasm')), `${feature}: requested ${requested}`);
        assert.strictEqual(await page.$eval('#fullscreen', (e) => e.hidden), true);
        assert.deepStrictEqual(problems, [], feature);
      });
    }
  });

test('the window\'s size at a high pixel ratio is capped to 4096 pixels a side, without a word; an address ' +
  'size of more pixels than Safari\'s canvas holds is refused', { skip: withoutPreScripts, timeout: 150000 },
async () => {
  // 1280 x 720 at 4: 5120 x 2880 device pixels.
  const large = { width: 1280, height: 720, deviceScaleFactor: 4 };
  await onPage('', { emulate: { viewport: large, userAgent: await run.browser.userAgent() } },
    async ({ page, problems }) => {
      // Sized when the program opens its window, before its first frame;
      // read at once, as every later frame at that size is slow to draw.
      const seen = await page.waitForFunction(() => ['loading', 'ready'].includes(window.q9.state) && {
        canvas: [document.getElementById('canvas').width, document.getElementById('canvas').height],
        messages: window.q9.messages,
      }, { timeout: 120000 }).then((handle) => handle.jsonValue());
      assert.deepStrictEqual(seen, { canvas: [4096, 2304], messages: [] });
      assert.deepStrictEqual(problems, []);
    });
  // 16,781,312 pixels, each side within what WebGL draws here.
  await onPage('?width=4097&height=4096', {}, async ({ page }) => {
    await waitForState(page, ['refused'], 30000);
    const text = await page.$eval('#message', (e) => e.textContent);
    assert.ok(text.includes('options width=4097 and height=4096 cannot be used: 4097 \u00d7 4096 pixels is more ' +
      'than a page\'s canvas may hold (16777216 pixels).'), text);
  });
});

// What a browser answers for a precision its fragment stage lacks.
function withoutFragmentHighp() {
  const ask = WebGLRenderingContext.prototype.getShaderPrecisionFormat;
  WebGLRenderingContext.prototype.getShaderPrecisionFormat = function (stage, precision) {
    const format = ask.call(this, stage, precision);
    if (stage !== this.FRAGMENT_SHADER || precision !== this.HIGH_FLOAT) return format;
    return { rangeMin: 0, rangeMax: 0, precision: 0 };
  };
}

test('without highp in fragment shaders they keep mediump, and the page loads as ever',
  { skip: withoutPreScripts, timeout: 150000 }, async () => {
    await onPage('', { before: [[withoutFragmentHighp], [watchSound]] }, async ({ page, problems }) => {
      await waitForState(page, ['ready'], 120000);
      const shaders = await page.evaluate(() => window.q9Watch.fragmentShaders);
      assert.ok(shaders.length >= 3, `${shaders.length} fragment shaders compiled`);
      for (const source of shaders) assert.match(source, /precision mediump float;/, source);
      assert.deepStrictEqual(await page.evaluate(() => window.q9.messages), []);
      assert.deepStrictEqual(problems, []);
    });
  });

// A browser without the screen wake lock (Safari before 16.4), or one that
// refuses it (as a browser may for a page in a frame or on battery saving).
const wakeLockWithheld = [
  ['without a screen wake lock', () => {
    delete Navigator.prototype.wakeLock;
  }],
  ['with the screen wake lock refused', () => {
    WakeLock.prototype.request = () => Promise.reject(new DOMException('Wake lock refused', 'NotAllowedError'));
  }],
];

test('without a screen wake lock, or with it refused, the show plays to its end all the same',
  { skip: withoutPreScripts, timeout: 150000 }, async () => {
    for (const [what, withhold] of wakeLockWithheld) {
      await onPage('?start=84000&framelog', { before: [[withhold]] }, async ({ page, problems }) => {
        await waitForState(page, ['ready'], 120000);
        await page.click('#prompt');
        await waitForState(page, ['finished'], 30000).catch(async (error) => {
          const state = await page.evaluate(() => [window.q9.state, window.q9.frameLog.length,
            window.q9.frameLog.slice(-3)]);
          throw new Error(`${what}: ${error.message}; ${JSON.stringify(state)}`);
        });
        await page.waitForSelector('#again:not([hidden])', { timeout: 5000 });
        const played = await page.evaluate(() => {
          const log = window.q9.frameLog;
          return { status: window.q9.status, from: log[0][1], to: log[log.length - 1][1],
            again: document.getElementById('again').textContent };
        });
        assert.ok(played.status === 0 && played.from < 84500 && played.to > 85500, `${what}: ${JSON.stringify(played)}`);
        assert.strictEqual(played.again, 'Play again', 'with a mouse');
        assert.deepStrictEqual(problems, [], what);
      });
    }
  });
