// The page around the show (runs before the program starts): options from
// the address, the show's files fetched into its file system while the
// loading screen draws, the click or tap that starts the music, full
// screen, the screen kept awake, resuming sound taken away, play again, and
// messages shown in the page. `window.q9` tells tests how far it got.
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

  // A touch screen taps, a mouse clicks. Asked each time a button is shown:
  // a tablet may have gained a mouse meanwhile.
  const words = {
    play: ['Click to play', 'Tap to play'],
    again: ['Play again', 'Tap to play again'],
    resume: ['Click to resume', 'Tap to resume'],
  };
  function say(what) {
    const touch = !!window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    return words[what][touch ? 1 : 0];
  }
  function offer(id, what) {
    $(id).textContent = say(what);
    $(id).hidden = false;
  }

  // Every message stays listed: a later one must not hide what went wrong
  // first. `action` ({ words, run }) puts a button under the text.
  function showMessage(caption, text, action) {
    page.messages.push({ caption, text });
    const entry = document.createElement('div');
    const title = document.createElement('h1');
    title.textContent = caption;
    entry.append(title, text);
    if (action) {
      const button = document.createElement('button');
      button.textContent = say(action.words);
      button.addEventListener('click', action.run);
      entry.append(document.createElement('br'), button);
    }
    $('message').append(entry);
    $('message').hidden = false;
    for (const id of ['prompt', 'again', 'resume']) $(id).hidden = true;
  }
  Module.q9ShowMessage = showMessage;

  // The program is never loaded: nothing could be drawn.
  function stopBeforeTheProgram(state) {
    page.state = state;
    $('fullscreen').hidden = true; // nothing to show full screen
    Module.instantiateWasm = () => ({});
  }

  function webGL(canvas) {
    try {
      return canvas.getContext('webgl');
    } catch (e) {
      return null;
    }
  }
  function release(gl) {
    const lose = gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
  }

  // The sound's browser features, all missing from Safari before 14.1 (iOS
  // before 14.5): named here rather than failing where first used.
  function missingSoundFeature() {
    if (typeof window.AudioContext !== 'function') return 'AudioContext';
    try {
      new AudioBuffer({ length: 1, numberOfChannels: 2, sampleRate: 44100 });
    } catch (e) {
      return 'the AudioBuffer constructor';
    }
    if (typeof AudioContext.prototype.getOutputTimestamp !== 'function') return 'AudioContext.getOutputTimestamp()';
    return null;
  }
  const missing = missingSoundFeature();
  if (missing) {
    showMessage('This browser is too old for the show',
      `It lacks ${missing}, a Web Audio feature the show needs to play its music in step with the picture. ` +
      'A newer browser is needed: Safari 14.1 or later (iOS 14.5 or later), or a current Chrome, Edge or Firefox.');
    stopBeforeTheProgram('old-browser');
    return;
  }

  // Without WebGL nothing can be drawn: say so and never fetch the program.
  const probe = webGL(document.createElement('canvas'));
  if (!probe) {
    showMessage('WebGL is not available',
      'This show draws with WebGL, which this browser does not offer or has turned off. ' +
      'Try another browser, or turn on hardware acceleration in its settings.');
    stopBeforeTheProgram('no-webgl');
    return;
  }
  // The largest picture WebGL draws here: the viewport, a render buffer and
  // the frame's texture, a power of two at least the picture's size.
  const largest = (() => {
    const viewport = probe.getParameter(probe.MAX_VIEWPORT_DIMS);
    const texture = 2 ** Math.floor(Math.log2(probe.getParameter(probe.MAX_TEXTURE_SIZE)));
    const side = Math.min(texture, probe.getParameter(probe.MAX_RENDERBUFFER_SIZE));
    return [Math.min(viewport[0], side), Math.min(viewport[1], side)];
  })();
  release(probe);

  // Whether the browser gives a canvas of that size a drawing buffer as
  // large (it silently makes a smaller one when it runs short).
  function bufferFits(width, height) {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const gl = webGL(canvas);
    if (!gl) return false;
    const fits = gl.drawingBufferWidth === width && gl.drawingBufferHeight === height;
    release(gl);
    return fits;
  }

  // Safari refuses canvases of more pixels than this (and the page's memory,
  // capped for iOS, has room for no larger pictures); on iOS textures wider
  // or taller than 4096 may fail where WebGL reports more.
  const canvasPixels = 16777216;
  const safeSide = 4096;

  // Size in pixels: from the address, or the canvas's place in the window
  // at the device's pixel ratio. One given side makes the other 16:9. A
  // size the address asks for is drawn as asked or refused with a word; the
  // window's own size is only a default, so it shrinks to what WebGL draws
  // and to the limits above, keeping its shape.
  function drawingSize() {
    const named = ['width', 'height'].filter((name) => params.has(name));
    const written = named.map((name) => `${name}=${params.get(name)}`);
    const asked = {};
    for (const name of named) {
      const n = parseInt(params.get(name), 10);
      if (!(n >= 1))
        return { refusal: `The address option ${name}=${params.get(name)} cannot be used: ${name} takes a whole ` +
          `number of pixels from 1 to ${largest[name === 'width' ? 0 : 1]}.` };
      asked[name] = n;
    }
    let width = asked.width || 0;
    let height = asked.height || 0;
    if (width && !height) height = Math.max(1, Math.round(width * 9 / 16));
    if (height && !width) width = Math.max(1, Math.round(height * 16 / 9));
    if (width && height) {
      const within = width <= largest[0] && height <= largest[1];
      const fits = within && width * height <= canvasPixels;
      if (fits && bufferFits(width, height)) return { width, height };
      const options = `The address option${named.length > 1 ? 's' : ''} ${written.join(' and ')}`;
      const why = !within ? `is more than this browser draws (at most ${largest[0]} \u00d7 ${largest[1]}).`
        : !fits ? `is more than a page's canvas may hold (${canvasPixels} pixels).`
          : 'is more than this browser can give a drawing buffer.';
      return { refusal: `${options} cannot be used: ${width} \u00d7 ${height} pixels ${why}` };
    }
    const box = $('canvas').getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    width = Math.max(16, Math.round(box.width * ratio));
    height = Math.max(9, Math.round(box.height * ratio));
    const shrink = Math.min(1, largest[0] / width, largest[1] / height, safeSide / width, safeSide / height,
      Math.sqrt(canvasPixels / (width * height)));
    return { width: Math.floor(width * shrink), height: Math.floor(height * shrink) };
  }

  const size = drawingSize();
  if (size.refusal) {
    showMessage('Quorblestration 9', size.refusal);
    stopBeforeTheProgram('refused');
    return;
  }

  function showArguments() {
    const args = ['--window', `--width=${size.width}`, `--height=${size.height}`];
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

  // Start, resume, full screen and play again.
  let show = 0;
  Module.q9Bind = (pointer) => (show = pointer);
  // Both run inside the viewer's click, tap or key, synchronously, with no
  // await or promise before the program's call: WebKit lets Web Audio start
  // only while the gesture's activation lasts, and the program makes or
  // resumes the audio context and starts the music within that call.
  function start() {
    if (page.state !== 'ready' || !show) return;
    Module._q9_start(show);
    $('prompt').hidden = true;
    $('canvas').focus();
  }
  function resume() {
    if (page.state !== 'interrupted' || !show) return;
    Module._q9_resume(show);
    $('resume').hidden = true;
  }
  function startOrResume() {
    if (page.state === 'interrupted') resume();
    else start();
  }
  function again() {
    if (page.state !== 'finished' || !show) return;
    $('again').hidden = true;
    Module._q9_restart(show);
  }

  // Full screen where the browser offers it to the page: the standard API,
  // or the webkit-prefixed one where that is all there is (iPads before
  // iPadOS 16.4). iPhones have neither, and get no button.
  const stage = $('stage');
  const fullscreen = document.fullscreenEnabled && stage.requestFullscreen ? {
    element: () => document.fullscreenElement,
    enter: () => stage.requestFullscreen(),
    exit: () => document.exitFullscreen(),
  } : document.webkitFullscreenEnabled && stage.webkitRequestFullscreen ? {
    element: () => document.webkitFullscreenElement,
    enter: () => stage.webkitRequestFullscreen(),
    exit: () => document.webkitExitFullscreen(),
  } : null;
  $('fullscreen').hidden = !fullscreen;
  function toggleFullscreen() {
    if (!fullscreen) return;
    try {
      // The prefixed calls return nothing; the standard ones a promise.
      const done = fullscreen.element() ? fullscreen.exit() : fullscreen.enter();
      if (done && done.catch) done.catch(() => {});
    } catch (e) {
      // refused: the page stays as it is
    }
  }

  $('prompt').addEventListener('click', start);
  $('resume').addEventListener('click', resume);
  $('canvas').addEventListener('click', startOrResume);
  $('again').addEventListener('click', again);
  $('fullscreen').addEventListener('click', (event) => {
    event.stopPropagation();
    toggleFullscreen();
  });
  const notStarters = new Set(['f', 'F', 'Escape', 'Tab', 'Shift', 'Control', 'Alt', 'Meta', 'CapsLock']);
  document.addEventListener('keydown', (event) => {
    if (event.key === 'f' || event.key === 'F') toggleFullscreen();
    else if (!notStarters.has(event.key)) startOrResume();
  });

  // The screen stays awake while the show plays (phones dim after half a
  // minute or so). Browsers drop the lock while the page is hidden: it is
  // asked for again when the page is shown. Without the API, or refused,
  // the show plays on all the same.
  const awake = { wanted: false, lock: null, asking: false };
  function askAwake() {
    if (!awake.wanted || awake.lock || awake.asking || !navigator.wakeLock || document.visibilityState !== 'visible')
      return;
    awake.asking = true;
    let asked;
    try {
      asked = navigator.wakeLock.request('screen');
    } catch (e) {
      asked = Promise.reject(e);
    }
    Promise.resolve(asked).then((lock) => {
      awake.asking = false;
      lock.addEventListener('release', () => {
        if (awake.lock === lock) awake.lock = null;
      });
      awake.lock = lock;
      if (!awake.wanted) keepAwake(false);
    }, () => {
      awake.asking = false;
    });
  }
  function keepAwake(wanted) {
    awake.wanted = wanted;
    if (wanted) {
      askAwake();
    } else if (awake.lock) {
      const lock = awake.lock;
      awake.lock = null;
      lock.release().catch(() => {});
    }
  }
  document.addEventListener('visibilitychange', askAwake);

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

  // "interrupted": the sound was taken away mid-show (the system suspended
  // the audio context for a call or a locked screen); the picture waits for
  // it. "lost": the browser took the WebGL context away; nothing more can be
  // drawn, and the program has stopped.
  Module.q9State = (state, status) => {
    page.state = state;
    page.status = status;
    wake();
    if (!offline) keepAwake(state === 'playing' || state === 'interrupted');
    $('resume').hidden = true;
    if (state === 'ready' && !offline && page.messages.length === 0) offer('prompt', 'play');
    if (state === 'interrupted' && page.messages.length === 0) offer('resume', 'resume');
    if (state === 'finished' && !offline && status === 0) offer('again', 'again');
    if (state === 'lost') {
      showMessage('The picture was lost',
        'The browser took away the show\'s drawing context (WebGL), as it may for a page left in the ' +
        'background or when the device runs short of memory.', { words: 'again', run: () => location.reload() });
    }
  };
})();
