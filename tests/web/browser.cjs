// Starts a browser with nothing that reaches out to the network by itself:
// through puppeteer-core Debian's Chromium headless with a CPU WebGL
// (SwiftShader), or Debian's Firefox ESR in a real window on an Xvfb display
// of its own (headless Firefox has no WebGL here; in a window it draws on
// Mesa); or WebKitGTK's MiniBrowser likewise on Xvfb, through WebDriver
// (webdriver.cjs). Which one: launch({ browser }) or Q9_BROWSER, default
// chromium.
'use strict';
const path = require('path');
const { startXvfb, startPulse } = require('./servers.cjs');
const { launchWebKit } = require('./webdriver.cjs');

const browsers = ['chromium', 'firefox', 'webkit'];

// node_modules lives in a build folder, not beside this file.
function puppeteer() {
  const modules = process.env.Q9_WEB_NODE_MODULES ||
    path.resolve(__dirname, '../../build-web/npm/node_modules');
  return require(path.join(modules, 'puppeteer-core'));
}

function browserName(asked) {
  const name = asked || process.env.Q9_BROWSER || 'chromium';
  if (!browsers.includes(name)) throw new Error(`unknown browser "${name}" (one of ${browsers.join(', ')})`);
  return name;
}

const quietFlags = [
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-domain-reliability',
  '--disable-sync',
  '--disable-default-apps',
  '--disable-breakpad',
  '--no-first-run',
  '--no-default-browser-check',
  '--metrics-recording-only',
  '--disable-features=Translate,OptimizationHints,MediaRouter,DialMediaRouteProvider',
];

function chromiumFlags({ webgl = true, autoplay = true } = {}) {
  const flags = ['--no-sandbox', ...quietFlags];
  // A starved machine makes SwiftShader slow enough for the GPU watchdog to
  // kill it, and the page's context is then lost for good.
  flags.push(...(webgl ? ['--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu-watchdog']
    : ['--disable-webgl', '--disable-3d-apis']));
  if (autoplay)
    flags.push('--autoplay-policy=no-user-gesture-required');
  return flags;
}

// On top of what puppeteer sets for Firefox: no telemetry, studies,
// first-run pages, update or list downloads, and no guesses at the network.
const quietFirefoxPrefs = {
  'toolkit.telemetry.enabled': false,
  'toolkit.telemetry.unified': false,
  'toolkit.telemetry.archive.enabled': false,
  'toolkit.telemetry.server': '',
  'browser.ping-centre.telemetry': false,
  'app.normandy.enabled': false,
  'app.shield.optoutstudies.enabled': false,
  'messaging-system.rsexperimentloader.enabled': false,
  'browser.aboutwelcome.enabled': false,
  'browser.discovery.enabled': false,
  'browser.region.network.url': '',
  'browser.region.update.enabled': false,
  'browser.topsites.contile.enabled': false,
  'browser.newtabpage.activity-stream.feeds.section.topstories': false,
  'browser.safebrowsing.provider.google4.updateURL': '',
  'browser.safebrowsing.provider.mozilla.updateURL': '',
  'extensions.systemAddon.update.enabled': false,
  'extensions.blocklist.enabled': false,
  'media.gmp-gmpopenh264.enabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'network.dns.disablePrefetch': true,
  'network.prefetch-next': false,
  'network.predictor.enabled': false,
  'network.trr.mode': 5,
  'security.OCSP.enabled': 0,
  'security.remote_settings.crlite_filters.enabled': false,
  // Honoured with MOZ_DISABLE_NONLOCAL_CONNECTIONS (below): no list syncs.
  'services.settings.server': 'data:,#remote-settings-dummy/v1',
};

function firefoxPrefs({ webgl = true, autoplay = true } = {}) {
  return {
    ...quietFirefoxPrefs,
    'webgl.disabled': !webgl,
    // 0 lets sound start without a gesture; 1 waits for one, as by default.
    'media.autoplay.default': autoplay ? 0 : 1,
    'media.autoplay.block-webaudio': !autoplay,
  };
}

// Runs `stops` after the browser has closed, whatever happens.
function closingAlso(browser, stops) {
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      for (const stop of stops) await stop();
    }
  };
  return browser;
}

// `sound`: a PulseAudio client's environment (PULSE_SERVER and its folders)
// to play through. Without it Chromium is muted, as puppeteer leaves it, and
// Firefox gets a null-sink server of its own: with no sound server its
// audio contexts never run. `display`: an X display (":N") the caller owns,
// to draw in a real window on it, where the screen can be seen from outside
// (Chromium too, which is otherwise headless); without it Firefox gets an
// Xvfb of its own.
async function launch(options = {}) {
  const name = browserName(options.browser);
  const viewport = options.viewport || { width: 640, height: 360 };
  if (name === 'webkit') return launchWebKit({ ...options, viewport });
  if (name === 'chromium') {
    const windowed = options.display ? ['--window-position=0,0', `--window-size=${viewport.width},${viewport.height}`,
      '--kiosk'] : [];
    return puppeteer().launch({
      executablePath: process.env.Q9_CHROMIUM || '/usr/bin/chromium',
      headless: !options.display,
      args: [...chromiumFlags(options), ...windowed],
      // In a window, no bar saying the browser is automated over the page.
      ignoreDefaultArgs: [...(options.sound ? ['--mute-audio'] : []), ...(options.display ? ['--enable-automation'] : [])],
      env: { ...process.env, ...options.sound, ...(options.display ? { DISPLAY: options.display } : {}) },
      defaultViewport: viewport,
    });
  }
  const stops = [];
  try {
    const display = options.display ? { display: options.display } : await startXvfb();
    if (display.stop) stops.push(display.stop);
    let sound = options.sound;
    if (!sound) {
      const pulse = await startPulse();
      stops.unshift(pulse.stop);
      sound = pulse.env;
    }
    const browser = await puppeteer().launch({
      browser: 'firefox',
      executablePath: process.env.Q9_FIREFOX || '/usr/bin/firefox-esr',
      headless: false,
      // On a display seen from outside, the page fills the screen.
      args: options.display ? ['--kiosk'] : [],
      extraPrefsFirefox: firefoxPrefs(options),
      // Refuses every connection off this machine, whatever asks for one.
      env: { ...process.env, ...sound, DISPLAY: display.display, MOZ_DISABLE_NONLOCAL_CONNECTIONS: '1' },
      defaultViewport: viewport,
    });
    return closingAlso(browser, stops);
  } catch (error) {
    for (const stop of stops) await stop();
    throw error;
  }
}

// A new tab of `browser`, brought to the front: Firefox runs no animation
// frames in a tab behind another, and the page, input actions and waits all
// wait on frames (Firefox runs stalled now and then for minutes).
async function openTab(browser) {
  const page = await browser.newPage();
  await page.bringToFront();
  return page;
}

module.exports = { launch, openTab, browserName, chromiumFlags };
