// WebKit for the browser tests: Debian's WebKitGTK MiniBrowser in a real
// window on an Xvfb display of its own, with a PulseAudio server of its own,
// driven by WebKitWebDriver over plain W3C WebDriver (HTTP and JSON). The
// client offers the part of puppeteer's Browser and Page that the tests use.
// WebDriver cannot run a script before the page's own nor report console
// errors or requests: the tests' server does that for every engine
// (static_server.cjs, watch.cjs).
'use strict';
const net = require('net');
const { spawn } = require('child_process');
const { startXvfb, startPulse } = require('./servers.cjs');

const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// Drivers still running when this process exits are killed (their browser
// goes with its display).
const drivers = new Set();
process.on('exit', () => {
  for (const child of drivers) child.kill('SIGKILL');
});

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// One WebDriver command; the error the driver names, thrown.
async function command(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.json().catch(() => ({ value: { error: `HTTP ${response.status}` } }));
  if (!response.ok || (answer.value && answer.value.error)) {
    const error = new Error(`WebDriver ${method} ${path}: ${answer.value.error}: ${answer.value.message || ''}`);
    error.code = answer.value.error;
    throw error;
  }
  return answer.value;
}

// Resolves to { base, stop } once the driver answers on a free port.
async function startDriver(env) {
  const executable = process.env.Q9_WEBKIT_DRIVER || 'WebKitWebDriver';
  for (let attempt = 0; ; ++attempt) {
    const port = await freePort();
    const child = spawn(executable, [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    drivers.add(child);
    child.on('exit', () => drivers.delete(child));
    let said = ''; // the end of what the driver and its browser print
    child.stderr.on('data', (bytes) => (said = (said + bytes).slice(-4000)));
    let failure = null;
    child.on('error', (error) => (failure = `cannot run ${executable}: ${error.message}`));
    const stop = () => new Promise((done) => {
      if (child.exitCode !== null || child.signalCode !== null) return done();
      child.once('exit', () => done());
      child.kill('SIGTERM');
    });
    const base = `http://127.0.0.1:${port}`;
    for (let i = 0; i < 300 && !failure && child.exitCode === null; ++i) {
      try {
        await command(base, 'GET', '/status');
        return { base, stop, said: () => said };
      } catch (error) {
        await pause(20);
      }
    }
    await stop();
    // Another process may have taken the port in between: try another.
    if (failure || attempt >= 2) throw new Error(failure || `${executable} did not answer: ${said}`);
  }
}

// WebDriver's codes for the keys the tests press by name.
const keyCodes = { Escape: '\uE00C', Enter: '\uE007', Tab: '\uE004', Space: ' ' };

class ElementHandle {
  constructor(page, id) {
    this.page = page;
    this.id = id;
  }
  reference() {
    return { 'element-6066-11e4-a52e-4f735466cecf': this.id };
  }
  async click() {
    await this.page.session('POST', `/element/${this.id}/click`, {});
  }
  // PNG bytes of the element as drawn.
  async screenshot() {
    return Buffer.from(await this.page.session('GET', `/element/${this.id}/screenshot`), 'base64');
  }
}

// A function and its arguments as a script that WebDriver's execute/async
// runs, handing back { value } or { error }.
function asyncScript(fn) {
  return `const done = arguments[arguments.length - 1];
const args = Array.prototype.slice.call(arguments, 0, -1);
Promise.resolve().then(() => (${fn}).apply(null, args)).then(
  (value) => done({ value: value === undefined ? null : value }),
  (error) => done({ error: String(error && error.stack || error) }));`;
}

class Page {
  constructor(base, sessionId) {
    this.base = `${base}/session/${sessionId}`;
    this.keyboard = {
      press: async (key) => {
        const value = keyCodes[key] || key;
        await this.session('POST', '/actions', {
          actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] }],
        });
        await this.session('DELETE', '/actions');
      },
    };
  }
  session(method, path, body) {
    return command(this.base, method, path, body);
  }
  async goto(url) {
    await this.session('POST', '/url', { url });
  }
  // The one window of the session is always in front.
  async bringToFront() {}
  async evaluate(fn, ...args) {
    const answer = await this.session('POST', '/execute/async', {
      script: asyncScript(fn),
      args: args.map((a) => (a instanceof ElementHandle ? a.reference() : a)),
    });
    if (answer.error) throw new Error(`evaluation failed: ${answer.error}`);
    return answer.value;
  }
  // Polls until `fn` gives something true; puppeteer's handle shape.
  async waitForFunction(fn, { timeout = 30000, polling = 100 } = {}, ...args) {
    const end = Date.now() + timeout;
    for (;;) {
      const value = await this.evaluate(fn, ...args);
      if (value) return { jsonValue: async () => value };
      if (Date.now() >= end) throw new Error(`waiting for ${String(fn).slice(0, 80)} failed: ${timeout} ms exceeded`);
      await pause(polling);
    }
  }
  async $(selector) {
    try {
      const found = await this.session('POST', '/element', { using: 'css selector', value: selector });
      return new ElementHandle(this, Object.values(found)[0]);
    } catch (error) {
      if (error.code === 'no such element') return null;
      throw error;
    }
  }
  async waitForSelector(selector, { timeout = 30000 } = {}) {
    await this.waitForFunction((s) => !!document.querySelector(s), { timeout }, selector);
    return this.$(selector);
  }
  async $eval(selector, fn, ...args) {
    const element = await this.$(selector);
    if (!element) throw new Error(`no element matches ${selector}`);
    return this.evaluate(fn, element, ...args);
  }
  async click(selector) {
    const element = await this.$(selector);
    if (!element) throw new Error(`no element matches ${selector}`);
    await element.click();
  }
  // The page's viewport once it is `width` x `height` or has stayed the same
  // for a while (at most about 3 s).
  async settledViewport(width, height) {
    let last = null;
    let same = 0;
    for (let i = 0; i < 60; ++i) {
      const inner = await this.evaluate(() => [window.innerWidth, window.innerHeight]);
      if (inner[0] === width && inner[1] === height) return inner;
      same = last && inner[0] === last[0] && inner[1] === last[1] ? same + 1 : 0;
      if (same >= 10) return inner;
      last = inner;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return last;
  }
  // The window's size such that the page's viewport is `width` x `height`
  // CSS pixels (the window's own bar takes some of it). The page hears of a
  // new size a little after the driver answers, later still on a busy
  // machine, so each try waits for it to settle.
  async setViewport({ width, height }) {
    let rect = { width, height };
    let inner = null;
    for (let i = 0; i < 5; ++i) {
      await this.session('POST', '/window/rect', rect);
      inner = await this.settledViewport(width, height);
      if (inner[0] === width && inner[1] === height) return;
      const outer = await this.session('GET', '/window/rect');
      rect = { width: outer.width + width - inner[0], height: outer.height + height - inner[1] };
    }
    throw new Error(`the window does not give a viewport of ${width} x ${height} (it gives ${inner.join(' x ')} ` +
      `at a window of ${rect.width} x ${rect.height})`);
  }
}

// Launches MiniBrowser through the driver; the browser's close() ends the
// session and stops the driver and the servers started for it. `sound`: a
// PulseAudio client's environment to play through instead of a server of
// its own; `display`: an X display the caller owns, instead of an Xvfb of
// its own.
async function launchWebKit({ webgl = true, autoplay = true, sound, viewport, display: shared }) {
  const stops = [];
  const stopAll = async () => {
    for (const stop of stops.splice(0)) await stop();
  };
  try {
    const display = shared ? { display: shared } : await startXvfb();
    if (display.stop) stops.push(display.stop);
    if (!sound) {
      const pulse = await startPulse();
      stops.unshift(pulse.stop);
      sound = pulse.env;
    }
    // The device pixel ratio is GTK's scale, fixed for the browser's life.
    const scale = String(viewport.deviceScaleFactor || 1);
    const driver = await startDriver({ ...process.env, ...sound, DISPLAY: display.display, GDK_SCALE: scale });
    stops.unshift(driver.stop);
    const args = ['--automation', `--enable-webgl=${webgl}`];
    // Otherwise sound waits for a gesture, as in Safari.
    args.push(autoplay ? '--autoplay-policy=allow' : '--media-playback-requires-user-gesture=true');
    const created = await command(driver.base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: process.env.Q9_MINIBROWSER || miniBrowser, args },
          timeouts: { script: 900000, pageLoad: 300000 },
        },
      },
    }).catch((error) => {
      throw new Error(`${error.message}\n${driver.said()}`);
    });
    const page = new Page(driver.base, created.sessionId);
    stops.unshift(() => page.session('DELETE', '').catch(() => {}));
    await page.goto('about:blank');
    await page.setViewport(viewport);
    return { newPage: async () => page, close: stopAll };
  } catch (error) {
    await stopAll();
    throw error;
  }
}

module.exports = { launchWebKit };
