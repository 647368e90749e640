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

// Resolves to { url, close } once listening on 127.0.0.1 (port 0: any free
// one). `missing` lists paths inside the folder answered with 404, as if
// their download failed.
function serveFolder(folder, port = 0, { missing = [] } = {}) {
  const root = path.resolve(folder);
  const refused = new Set(missing.map((m) => path.resolve(root, m)));
  const server = http.createServer((request, response) => {
    const found = fileFor(root, request.url);
    const file = refused.has(found) ? null : found;
    fs.readFile(file || '', (error, body) => {
      if (!file || error) {
        response.writeHead(404, { 'Content-Type': 'text/plain' });
        response.end('not found\n');
        return;
      }
      response.writeHead(200, {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      response.end(body);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

module.exports = { serveFolder, fileFor };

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
