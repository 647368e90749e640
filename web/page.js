// The page around the show (runs before the program starts): options from
// the address, the show's files fetched into its file system while the
// loading screen draws, the click that starts the music, full screen, play
// again, and messages shown in the page. `window.q9` tells tests how far
// it got.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(location.search);
  const offline = params.has('frames') || params.has('benchmark');
  const page = (window.q9 = {
    state: 'starting', status: 0, messages: [], arrived: 0, files: Module.q9Files.length,
  });
  // [seen, show time] in milliseconds for every show frame presented, seen
  // on performance.now()'s clock; kept only when asked for.
  if (params.has('framelog')) page.frameLog = [];

  // Every message stays listed: a later one must not hide what went wrong first.
  function showMessage(caption, text) {
    page.messages.push({ caption, text });
    const entry = document.createElement('div');
    const title = document.createElement('h1');
    title.textContent = caption;
    entry.append(title, text);
    $('message').append(entry);
    $('message').hidden = false;
    $('prompt').hidden = true;
    $('again').hidden = true;
  }
  Module.q9ShowMessage = showMessage;

  // Without WebGL nothing can be drawn: say so and never fetch the program.
  function hasWebGL() {
    try {
      return !!document.createElement('canvas').getContext('webgl');
    } catch (e) {
      return false;
    }
  }
  if (!hasWebGL()) {
    page.state = 'no-webgl';
    showMessage('WebGL is not available',
      'This show draws with WebGL, which this browser does not offer or has turned off. ' +
      'Try another browser, or turn on hardware acceleration in its settings.');
    $('fullscreen').hidden = true; // nothing to show full screen
    Module.instantiateWasm = () => ({}); // the program is never loaded
    return;
  }

  // Size in pixels: from the address, or the canvas's place in the window
  // at the device's pixel ratio. One given side makes the other 16:9.
  function drawingSize() {
    const asked = (name) => {
      const n = parseInt(params.get(name), 10);
      return n > 0 ? n : 0;
    };
    let width = asked('width');
    let height = asked('height');
    if (width && !height) height = Math.max(1, Math.round(width * 9 / 16));
    if (height && !width) width = Math.max(1, Math.round(height * 16 / 9));
    if (width && height) return [width, height];
    const box = $('canvas').getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    return [Math.max(16, Math.round(box.width * ratio)), Math.max(9, Math.round(box.height * ratio))];
  }

  function showArguments() {
    const [width, height] = drawingSize();
    const args = ['--window', `--width=${width}`, `--height=${height}`];
    for (const name of ['start', 'fps'])
      if (params.has(name)) args.push(`--${name}=${params.get(name)}`);
    if (params.has('frames')) args.push('--frames=/frames');
    if (params.has('benchmark')) args.push('--benchmark');
    return args;
  }

  Module.canvas = $('canvas');
  Module.arguments = showArguments();
  Module.print = (text) => {
    console.log(text);
    if (params.has('benchmark')) {
      $('output').hidden = false;
      $('output').textContent += text + '\n';
    }
  };
  // The show's own warnings; real failures also come as a message.
  Module.printErr = (text) => console.warn(text);
  Module.onAbort = (what) => showMessage('The show stopped', `The program ended unexpectedly (${what}).`);
  // An exception out of a frame stops the frame loop without an abort.
  window.addEventListener('error', (event) =>
    showMessage('The show stopped', `The program ended unexpectedly (${event.message || event.error}).`));

  // The files, fetched all at once; the loading steps wait for each.
  const arrived = new Set();
  const plain = (path) => path.replace(/^(\.\/|\/)+/, '');
  Module.q9DataFileArrived = (path) => arrived.has(plain(path));

  // The file system takes files once the program's memory exists; what
  // arrives earlier waits here.
  let waiting = [];
  function store(path, bytes) {
    if (waiting) {
      waiting.push([path, bytes]);
      return;
    }
    const parts = path.split('/');
    for (let i = 1; i < parts.length; ++i) {
      const dir = '/' + parts.slice(0, i).join('/');
      if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
    }
    FS.writeFile('/' + path, new Uint8Array(bytes));
    arrived.add(path);
    page.arrived = arrived.size;
  }
  Module.preRun = [() => {
    const early = waiting;
    waiting = null;
    for (const file of early) store(file[0], file[1]);
  }];

  page.failed = [];
  function fetchFile(path) {
    return fetch(path)
      .then((response) => {
        if (!response.ok) throw new Error(`${response.status} ${response.statusText}`.trim());
        return response.arrayBuffer();
      })
      .then((bytes) => store(path, bytes))
      .catch((error) => {
        page.failed.push(path);
        showMessage('A file of the show did not download',
          `${path} could not be downloaded (${error.message}). Reload the page to try again.`);
      });
  }
  // (No destructuring in for-of: emscripten's minifier drops it.)
  for (const file of Module.q9Files) fetchFile(file[0]);

  // Start, full screen and play again.
  let show = 0;
  Module.q9Bind = (pointer) => (show = pointer);
  function start() {
    if (page.state !== 'ready' || !show) return;
    Module._q9_start(show); // inside the viewer's gesture: browsers let sound start only there
    $('prompt').hidden = true;
    $('canvas').focus();
  }
  function again() {
    if (page.state !== 'finished' || !show) return;
    $('again').hidden = true;
    Module._q9_restart(show);
  }
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if ($('stage').requestFullscreen) $('stage').requestFullscreen().catch(() => {});
  }
  $('prompt').addEventListener('click', start);
  $('canvas').addEventListener('click', start);
  $('again').addEventListener('click', again);
  $('fullscreen').addEventListener('click', (event) => {
    event.stopPropagation();
    toggleFullscreen();
  });
  const notStarters = new Set(['f', 'F', 'Escape', 'Tab', 'Shift', 'Control', 'Alt', 'Meta', 'CapsLock']);
  document.addEventListener('keydown', (event) => {
    if (event.key === 'f' || event.key === 'F') toggleFullscreen();
    else if (!notStarters.has(event.key)) start();
  });

  // While the show plays, the button and the pointer keep out of the picture
  // until the pointer moves again.
  let idleTimer = 0;
  function wake() {
    document.body.classList.remove('idle');
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => {
      if (page.state === 'playing') document.body.classList.add('idle');
    }, 2500);
  }
  document.addEventListener('pointermove', wake);

  Module.q9State = (state, status) => {
    page.state = state;
    page.status = status;
    wake();
    if (state === 'ready' && !offline && page.messages.length === 0) $('prompt').hidden = false;
    if (state === 'finished' && !offline && status === 0) $('again').hidden = false;
  };
})();
