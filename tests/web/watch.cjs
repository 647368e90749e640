// What went wrong on a page under test, seen alike in every engine: the
// tests' server lists each request with its status, and a script it runs
// before the page's own records uncaught errors, rejected promises, elements
// that failed to load and console errors. Where the driver tells more
// (puppeteer: the browser's own console errors and failed requests), that
// is added.
'use strict';
const { scriptCalling } = require('./static_server.cjs');

// Runs in the page before its scripts.
function recordProblems() {
  const problems = (window.q9Problems = []);
  window.addEventListener('error', (event) => {
    const element = event.target && event.target !== window ? event.target : null;
    problems.push(element ? `failed to load ${element.src || element.href || element.tagName}`
      : `page error: ${event.message}`);
  }, true);
  window.addEventListener('unhandledrejection', (event) => problems.push(`unhandled rejection: ${event.reason}`));
  const error = console.error;
  console.error = function (...args) {
    problems.push(`console error: ${args.join(' ')}`);
    return error.apply(this, args);
  };
}

// The scripts for serveFolder: the recorder, then `fn(...args)` if given.
function watchScripts(fn, ...args) {
  return [scriptCalling(recordProblems), ...(fn ? [scriptCalling(fn, ...args)] : [])];
}

// `page` served by `server` with watchScripts(). problems() reads what the
// page recorded, so it is asked while the page is open.
function watchPage(page, server) {
  const reported = [];
  if (typeof page.on === 'function') {
    page.on('pageerror', (e) => reported.push(`page error: ${e}`));
    page.on('console', (m) => m.type() === 'error' && reported.push(`console error: ${m.text()}`));
    page.on('requestfailed', (r) => reported.push(`request failed: ${r.url()}`));
  }
  return {
    problems: async () => {
      const recorded = await page.evaluate(() => window.q9Problems || ['nothing recorded the page\'s problems']);
      const failed = server.requests.filter((r) => r.status >= 400).map((r) => `HTTP ${r.status}: ${r.path}`);
      return [...new Set([...recorded, ...reported, ...failed])];
    },
    requested: () => server.requests.map((r) => r.path),
  };
}

module.exports = { watchScripts, watchPage, recordProblems };
