// Serves one folder on the loopback interface for the browser tests.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  // Streaming compilation of wasm needs this exact type.
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.ogg': 'audio/ogg',
  '.ico': 'image/x-icon',
  '.css': 'text/css; charset=utf-8',
};

function fileFor(root, url) {
  const pathname = decodeURIComponent(new URL(url, 'http://x').pathname);
  const file = path.resolve(root, '.' + (pathname.endsWith('/') ? pathname + 'index.html' : pathname));
  // Nothing outside the folder, whatever the address says.
  return file === root || file.startsWith(root + path.sep) ? file : null;
}

// A function and its arguments as the text of a script that calls it.
function scriptCalling(fn, ...args) {
  return `(${fn})(${args.map((a) => JSON.stringify(a)).join(', ')});`;
}

// The page with `scripts` run before anything of its own.
function withScripts(html, scripts) {
  const tag = `<script>\n${scripts.join('\n')}\n</script>`;
  const head = /<head[^>]*>/i.exec(html);
  const at = head ? head.index + head[0].length : 0;
  return html.slice(0, at) + tag + html.slice(at);
}

// Resolves to { url, close, requests } once listening on 127.0.0.1 (port 0:
// any free one). `missing` lists paths inside the folder answered with 404,
// as if their download failed; `scripts` (texts, see scriptCalling) run in
// every HTML page before its own. `requests` lists each request answered,
// as { path, status }.
function serveFolder(folder, port = 0, { missing = [], scripts = [] } = {}) {
  const root = path.resolve(folder);
  const refused = new Set(missing.map((m) => path.resolve(root, m)));
  const requests = [];
  const server = http.createServer((request, response) => {
    const found = fileFor(root, request.url);
    const file = refused.has(found) ? null : found;
    const pathname = new URL(request.url, 'http://x').pathname;
    fs.readFile(file || '', (error, body) => {
      if (!file || error) {
        requests.push({ path: pathname, status: 404 });
        response.writeHead(404, { 'Content-Type': 'text/plain' });
        response.end('not found\n');
        return;
      }
      const type = types[path.extname(file)] || 'application/octet-stream';
      if (scripts.length && type.startsWith('text/html')) body = withScripts(body.toString('utf8'), scripts);
      requests.push({ path: pathname, status: 200 });
      response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' });
      response.end(body);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => server.close(done)),
        requests,
      });
    });
  });
}

module.exports = { serveFolder, fileFor, scriptCalling };

// node static_server.cjs FOLDER [PORT]: serves the folder until stopped
// (./bootstrap.sh web).
if (require.main === module) {
  const [folder, port = '8000'] = process.argv.slice(2);
  if (!folder) {
    console.error('usage: node static_server.cjs FOLDER [PORT]');
    process.exit(2);
  }
  serveFolder(folder, Number(port)).then(
    (server) => console.log(`Serving ${path.resolve(folder)} on ${server.url} (Ctrl+C stops)`),
    (error) => {
      console.error(`cannot serve on port ${port}: ${error.message}`);
      process.exit(1);
    });
}
