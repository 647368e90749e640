// Starts Debian's Chromium headless through puppeteer-core, with a CPU WebGL
// (SwiftShader) and nothing that reaches out to the network by itself.
'use strict';
const path = require('path');

// node_modules lives in a build folder, not beside this file.
function puppeteer() {
  const modules = process.env.Q9_WEB_NODE_MODULES ||
    path.resolve(__dirname, '../../build-web/npm/node_modules');
  return require(path.join(modules, 'puppeteer-core'));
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

function launch(options = {}) {
  return puppeteer().launch({
    executablePath: process.env.Q9_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: chromiumFlags(options),
    defaultViewport: options.viewport || { width: 640, height: 360 },
  });
}

module.exports = { launch, chromiumFlags };
