// The real servers a browser under test needs besides the page's: an Xvfb
// display for a browser that draws in a real window, and a PulseAudio server
// with one null sink (q9sink) for one that plays sound. Each is the test's
// own, started here and stopped by stop(); both are also killed if this
// process exits first.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, spawnSync } = require('child_process');

const running = new Set();
process.on('exit', () => {
  for (const child of running) child.kill('SIGKILL');
});

function track(child) {
  running.add(child);
  child.on('exit', () => running.delete(child));
  return child;
}

function stopper(child, cleanup = () => {}) {
  return () => new Promise((done) => {
    const finish = () => {
      cleanup();
      done();
    };
    if (child.exitCode !== null || child.signalCode !== null) return finish();
    child.once('exit', finish);
    child.kill('SIGTERM');
  });
}

// Resolves to { display: ':N', stop } once Xvfb accepts connections.
function startXvfb({ width = 1280, height = 800 } = {}) {
  return new Promise((resolve, reject) => {
    // Xvfb picks a free display and writes its number to fd 3 when ready.
    const child = track(spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] }));
    let number = '';
    let settled = false;
    const fail = (error) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      child.kill('SIGKILL');
      reject(error);
    };
    const timer = setTimeout(() => fail(new Error('Xvfb gave no display within 30 s')), 30000);
    child.on('error', (error) => fail(new Error(`cannot run Xvfb: ${error.message}`)));
    child.on('exit', (code, signal) => fail(new Error(`Xvfb ended (${signal || code}) before giving a display`)));
    child.stdio[3].on('data', (bytes) => {
      number += bytes;
      if (settled || !number.includes('\n')) return;
      settled = true;
      clearTimeout(timer);
      resolve({ display: ':' + number.trim(), stop: stopper(child) });
    });
  });
}

// Resolves to { env, stop }: env is what a client of the server needs
// (PULSE_SERVER and its runtime folders). -n loads no default.pa, so
// nothing looks for sound cards or D-Bus.
async function startPulse() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'q9pulse-'));
  fs.mkdirSync(path.join(dir, 'pulse'));
  const socket = path.join(dir, 'native');
  const env = {
    XDG_RUNTIME_DIR: dir, PULSE_RUNTIME_PATH: path.join(dir, 'pulse'), HOME: dir, PULSE_SERVER: `unix:${socket}`,
  };
  const child = track(spawn('pulseaudio', ['--daemonize=no', '--exit-idle-time=-1', '-n', '--use-pid-file=no',
    '--disable-shm=yes', '--system=no', '--load=module-null-sink sink_name=q9sink',
    `--load=module-native-protocol-unix auth-anonymous=1 socket=${socket}`],
  { env: { ...process.env, ...env }, stdio: 'ignore' }));
  const stop = stopper(child, () => fs.rmSync(dir, { recursive: true, force: true }));
  let failure = null;
  child.on('error', (error) => (failure = `cannot run pulseaudio: ${error.message}`));
  for (let i = 0; i < 500 && !failure; ++i) {
    const info = spawnSync('pactl', ['info'], { env: { ...process.env, ...env }, stdio: 'ignore' });
    if (info.status === 0) return { env, stop };
    if (child.exitCode !== null) failure = `pulseaudio ended with status ${child.exitCode}`;
    await new Promise((done) => setTimeout(done, 10));
  }
  await stop();
  throw new Error(failure || 'the PulseAudio server did not answer within 5 s');
}

module.exports = { startXvfb, startPulse };
