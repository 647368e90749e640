// Plays the show's page once, as a viewer would, for the sync test
// (tests/program/test_web_sync.cpp), and writes the page's frame log with the
// times on CLOCK_MONOTONIC: one line per presented show frame,
// "<ns when it is seen> <show time ms>".
//   node play_page.cjs SITE OUT [--browser=NAME] [--start=MS] [--busy=MS] [--display=:N]
// The browser plays through the PulseAudio server that PULSE_SERVER (with
// XDG_RUNTIME_DIR, PULSE_RUNTIME_PATH and HOME) names. --busy=MS keeps the
// page's thread busy for MS every second. --display draws in a real window
// on that X display, filling its screen. Exits 0 once the show has
// finished and the log is written; otherwise says why on stderr.
'use strict';
const fs = require('fs');
const { serveFolder } = require('./static_server.cjs');
const { launch, openTab } = require('./browser.cjs');
const { watchScripts, watchPage } = require('./watch.cjs');

function options(argv) {
  const [site, out, ...rest] = argv;
  const named = { browser: undefined, start: 0, busy: 0, display: undefined };
  for (const arg of rest) {
    const [, name, value] = /^--(browser|start|busy|display)=(.*)$/.exec(arg) || [];
    if (!name) throw new Error(`unknown argument ${arg}`);
    named[name] = ['browser', 'display'].includes(name) ? value : Number(value);
  }
  if (!site || !out)
    throw new Error('usage: node play_page.cjs SITE OUT [--browser=NAME] [--start=MS] [--busy=MS] [--display=:N]');
  return { site, out, ...named };
}

const soundNames = ['PULSE_SERVER', 'XDG_RUNTIME_DIR', 'PULSE_RUNTIME_PATH', 'HOME'];

// CLOCK_MONOTONIC ns minus performance.now() ns, from round trips to the
// page: the tightest ones bound the page's reading best. Firefox gives
// whole milliseconds, so the middle of the tightest few is taken.
async function clockOffset(page) {
  const samples = [];
  for (let i = 0; i < 40; ++i) {
    const before = process.hrtime.bigint();
    const pageMs = await page.evaluate(() => performance.now());
    const after = process.hrtime.bigint();
    samples.push({ trip: Number(after - before), offset: Number((before + after) / 2n) - pageMs * 1e6 });
  }
  samples.sort((a, b) => a.trip - b.trip);
  const tightest = samples.slice(0, 8).map((s) => s.offset).sort((a, b) => a - b);
  return { offset: tightest[4], trip: samples[0].trip };
}

function waitForState(page, states, timeout) {
  return page.waitForFunction((wanted) => window.q9 && wanted.includes(window.q9.state), { timeout }, states);
}

// Runs in the page before its scripts.
function busyEverySecond(ms) {
  setInterval(() => {
    const end = performance.now() + ms;
    while (performance.now() < end);
  }, 1000);
}

async function play({ site, out, browser: name, start, busy, display }) {
  const sound = {};
  for (const key of soundNames) if (process.env[key]) sound[key] = process.env[key];
  if (!sound.PULSE_SERVER) throw new Error('PULSE_SERVER names no sound server to play through');
  const server = await serveFolder(site, 0, { scripts: busy > 0 ? watchScripts(busyEverySecond, busy) : watchScripts() });
  const browser = await launch({ browser: name, autoplay: false, sound, display });
  let problems = [];
  let clicked = Promise.resolve();
  try {
    const page = await openTab(browser);
    const watch = watchPage(page, server);
    await page.goto(`${server.url}?framelog&start=${start}`, { waitUntil: 'load' });
    await waitForState(page, ['ready'], 180000);
    const first = await clockOffset(page);
    // Firefox's input actions at times never answer (protocol timeout after
    // three minutes) although the click reached the page: the page's own
    // state says whether it plays.
    let clickPending = true;
    clicked = page.click('#prompt').then(() => { clickPending = false; },
      (error) => console.error(`the click was not answered: ${error.message.split('\n')[0]}`));
    await waitForState(page, ['playing'], 20000);
    if (clickPending) console.error('the page plays; the click is not answered yet');
    await waitForState(page, ['finished'], (86000 - start) * 2 + 30000).catch(async (error) => {
      const state = await page.evaluate(() => window.q9.state).catch(() => 'not answered');
      throw new Error(`the show did not finish (the page says "${state}"): ${error.message}`);
    });
    const last = await clockOffset(page);
    const log = await page.evaluate(() => window.q9.frameLog);
    if (!Array.isArray(log) || log.length === 0) throw new Error('the page kept no frame log (?framelog)');
    // Both clocks tick in step; a drift means one of them is not what it seems.
    const drift = Math.abs(last.offset - first.offset) / 1e6;
    console.error(`clock offsets agree within ${drift.toFixed(2)} ms; tightest round trips ` +
      `${(first.trip / 1e6).toFixed(2)} and ${(last.trip / 1e6).toFixed(2)} ms`);
    if (drift > 5) throw new Error(`performance.now() drifted ${drift.toFixed(1)} ms from CLOCK_MONOTONIC`);
    const offset = (first.offset + last.offset) / 2;
    const lines = log.map(([seenMs, showMs]) => `${Math.round(seenMs * 1e6 + offset)} ${Math.round(showMs)}\n`);
    fs.writeFileSync(out, lines.join(''));
    problems = await watch.problems();
  } finally {
    await browser.close();
    await clicked;
    await server.close();
  }
  // Page errors fail the run; anything else is told.
  for (const problem of problems) console.error(problem);
  if (problems.some((p) => /^(page error|unhandled rejection)/.test(p))) throw new Error('the page failed');
}

Promise.resolve().then(() => play(options(process.argv.slice(2)))).catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
