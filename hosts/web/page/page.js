// The page of veqapp-web: it runs the program (veqapp.js), gives it the page's clock and input
// (a keyboard, a phone's on-screen keyboard, the pointer, a paste), shows each new picture at
// the next animation frame, sounds its speaker, reads the screen's words to a screen reader,
// and offers the report as a download. Nothing is stored in the browser. At rest, with no new
// picture and no tone, the page asks the browser for nothing.
//
// window.veqapp tells what the page shows, for whatever embeds the page or reads the screen:
// `state` ("loading", "running", "ended", "failed"), `exitCode`, `picture` (the last picture,
// an ImageData), `screen` (the text memory it shows, 80 x 25 character and attribute bytes, and
// the cursor's cell), `formOpen` (an application is being filled in), `firstFrameAt` (ms after
// the page began to load), and the events "frame" (detail: the virtual PC's frame number and
// the page's time), "sound" (detail: the speaker's tone in Hz, 0 when it stops), "report"
// (detail: the bytes), "read" (what the screen reader was given) and "end".
'use strict';

(function () {
  const kWidth = 720, kHeight = 400;
  // A paste is typed key by key; beyond this many characters it is cut off.
  const kPasteLimit = 16384;

  const canvas = document.getElementById('vga');
  const context = canvas.getContext('2d', { alpha: false });
  const keys = document.getElementById('keys');
  const again = document.getElementById('again');
  const restart = document.getElementById('restart');
  const message = document.getElementById('message');

  const veqapp = new EventTarget();
  veqapp.state = 'loading';
  veqapp.exitCode = null;
  veqapp.picture = null;
  veqapp.screen = null;
  veqapp.formOpen = false;
  veqapp.firstFrameAt = null;
  window.veqapp = veqapp;

  // --- input for the program, taken by the host when it waits ---
  const events = [];
  let wakeUp = null;
  let sleepTimer = 0;
  const yielder = new MessageChannel();

  function wakeNow() {
    if (!wakeUp) return;
    const wake = wakeUp;
    wakeUp = null;
    clearTimeout(sleepTimer);
    wake();
  }
  yielder.port1.onmessage = wakeNow;

  function push(event) {
    // Pointer moves between two waits of the program count as the last of them.
    const last = events[events.length - 1];
    if (event.kind === 3 && last && last.kind === 3 && last.buttons === event.buttons) {
      events[events.length - 1] = event;
    } else {
      events.push(event);
    }
    if (wakeUp) Promise.resolve().then(wakeNow);
  }

  function modifiers(e) {
    const state = (name) => e.getModifierState && e.getModifierState(name);
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
      (state('AltGraph') ? 16 : 0) | (state('NumLock') ? 32 : 0) |
      (state('CapsLock') ? 64 : 0) | (state('ScrollLock') ? 128 : 0);
  }

  // A key pressed and let go, for the keys that come as text or from the page's own buttons.
  function tap(code, key, mods) {
    push({ kind: 1, code: code, key: key, modifiers: mods });
    push({ kind: 2, code: code, key: key, modifiers: mods });
  }

  // Text typed on an on-screen keyboard or committed by an input method: each character a key,
  // as a paste types them.
  function typeText(text) {
    if (text) push({ kind: 4, text: Array.from(text, (c) => c.codePointAt(0)) });
  }

  // --- the speaker: a square wave, once the user has touched the page; while it is silent the
  // browser's audio is suspended, so that it does not run at rest ---
  let audio = null, gain = null, oscillator = null, tone = 0;

  function startAudio() {
    if (audio) {
      if (tone > 0) audio.resume().catch(() => {});
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    audio = new Context();
    oscillator = audio.createOscillator();
    oscillator.type = 'square';
    gain = audio.createGain();
    gain.gain.value = 0;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start();
    sound(tone);
  }

  function sound(hz) {
    tone = hz;
    veqapp.dispatchEvent(new CustomEvent('sound', { detail: hz }));
    if (!audio) return;
    const t = audio.currentTime;
    if (hz > 0) oscillator.frequency.setValueAtTime(hz, t);
    gain.gain.setValueAtTime(hz > 0 ? 0.08 : 0, t);
    // Asked each time, whatever the state now: a suspension still under way is followed by the
    // resumption asked after it.
    (hz > 0 ? audio.resume() : audio.suspend()).catch(() => {});
  }

  // --- full screen ---
  function toggleFullScreen() {
    const screen = document.getElementById('screen');
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (screen.requestFullscreen) {
      screen.requestFullscreen().catch(() => {});
    }
  }

  // --- the keyboard: every key goes to the program while its input element has the focus ---
  function isPaste(e) {
    // A terminal's paste keys paste, and so do Ctrl+V and Cmd+V: the program has no Ctrl+V.
    const v = e.code === 'KeyV' && !e.altKey;
    return (v && (e.ctrlKey || e.metaKey)) || (e.shiftKey && !e.ctrlKey && e.code === 'Insert');
  }

  keys.addEventListener('keydown', (e) => {
    startAudio();
    // An input method's keys (229) come as its text; a phone's Enter and Backspace as keys.
    if (e.isComposing || e.keyCode === 229) return;
    if (e.code === 'F11' || (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter'))) {
      e.preventDefault();
      if (!e.repeat) toggleFullScreen();
      return;
    }
    // The system's own keys stay the system's.
    if (isPaste(e) || e.metaKey) return;
    e.preventDefault();
    push({ kind: 1, code: e.code, key: e.key, modifiers: modifiers(e) });
  });
  keys.addEventListener('keyup', (e) => {
    if (e.metaKey || e.isComposing || e.keyCode === 229) return;
    e.preventDefault();
    push({ kind: 2, code: e.code, key: e.key, modifiers: modifiers(e) });
  });
  // Text that comes without a key of its own: an on-screen keyboard's, an input method's.
  keys.addEventListener('beforeinput', (e) => {
    if (e.isComposing || e.inputType.includes('Composition')) return;
    e.preventDefault();
    if (e.inputType === 'insertText' || e.inputType === 'insertReplacementText') {
      typeText(e.data);
    } else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') {
      tap('Enter', 'Enter', 0);
    } else if (e.inputType === 'deleteContentBackward') {
      tap('Backspace', 'Backspace', 0);
    } else if (e.inputType === 'deleteContentForward') {
      tap('Delete', 'Delete', 0);
    }
  });
  keys.addEventListener('compositionend', (e) => {
    typeText(e.data);
    keys.value = '';
  });
  document.addEventListener('paste', (e) => {
    if (document.activeElement !== keys) return;
    e.preventDefault();
    const text = Array.from(e.clipboardData.getData('text/plain'), (c) => c.codePointAt(0));
    push({ kind: 4, text: text.slice(0, kPasteLimit) });
  });

  // --- focus: the program keeps the keyboard; a press anywhere on the page gives it back ---
  function giveKeys() {
    if (document.activeElement !== keys) keys.focus({ preventScroll: true });
  }
  function showFocus() {
    document.body.classList.toggle('has-keys', document.activeElement === keys);
  }
  keys.addEventListener('focus', showFocus);
  keys.addEventListener('blur', () => {
    showFocus();
    push({ kind: 5 });
  });
  // Nothing on the page takes the focus from the program, the page's links and buttons
  // included: they act on their click.
  document.addEventListener('mousedown', (e) => {
    e.preventDefault();
    giveKeys();
  });
  for (const link of [again, restart]) link.addEventListener('click', () => setTimeout(giveKeys));

  // The keys a phone keyboard lacks, as buttons. A press keeps the on-screen keyboard up.
  for (const button of document.querySelectorAll('#touch-keys button[data-code]')) {
    button.tabIndex = -1;
    button.addEventListener('pointerdown', (e) => e.preventDefault());
    button.addEventListener('click', () => {
      startAudio();
      const code = button.dataset.code;
      tap(code, button.dataset.key || code, button.dataset.alt ? 4 : 0);
      giveKeys();
    });
  }
  const fullScreenButton = document.getElementById('full-screen');
  fullScreenButton.tabIndex = -1;
  fullScreenButton.addEventListener('click', toggleFullScreen);

  // --- the pointer: as a pixel of the picture, its buttons as the mouse driver counts them; a
  // tap is a click, a drag a move ---
  let pointerType = 'mouse';

  function pointer(e) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * kWidth / r.width);
    const y = Math.floor((e.clientY - r.top) * kHeight / r.height);
    // DOM buttons: 1 primary, 2 secondary, 4 middle, as the driver has left, right, middle.
    push({ kind: 3, x: x, y: y, buttons: e.buttons & 7 });
  }
  canvas.addEventListener('pointermove', pointer);
  canvas.addEventListener('pointerdown', (e) => {
    pointerType = e.pointerType;
    startAudio();
    giveKeys();
    canvas.setPointerCapture(e.pointerId);
    pointer(e);
  });
  canvas.addEventListener('pointerup', (e) => {
    // A touch counts as the user's gesture when it ends; a tap brings the on-screen keyboard
    // up again where it was put away.
    startAudio();
    if (e.pointerType === 'touch' && document.activeElement === keys) keys.blur();
    giveKeys();
    pointer(e);
  });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  // A double tap is two taps for the program; full screen has its own button on a touch screen.
  canvas.addEventListener('dblclick', () => {
    if (pointerType !== 'touch') toggleFullScreen();
  });

  // --- pictures: composed by the host on the virtual PC's clock, each shown at the next
  // animation frame, where it differs from the canvas; no frame is asked for while no new
  // picture comes ---
  let image = null, drawing = false;
  let dirty = null;  // the rectangle to draw: {left, top, right, bottom}
  // Sharp dots at any size, as emulators scale: the canvas holds the picture enlarged with
  // sharp dots to the smallest whole multiple that covers its pixels on the screen, and the
  // browser smooths the rest down, so that only the pixel on the edge of two dots blends them.
  // The picture itself stands in a canvas of its own, 720 x 400.
  const picture = document.createElement('canvas');
  picture.width = kWidth;
  picture.height = kHeight;
  const pictureContext = picture.getContext('2d', { alpha: false });
  let timesX = 1, timesY = 1;

  function enlarge(left, top, width, height) {
    context.drawImage(picture, left, top, width, height,
                      left * timesX, top * timesY, width * timesX, height * timesY);
  }

  // The canvas's size on the screen, in the screen's own pixels, gives the multiple.
  function fit(width, height) {
    const x = Math.max(1, Math.ceil(width / kWidth - 1e-6));
    const y = Math.max(1, Math.ceil(height / kHeight - 1e-6));
    if (x === timesX && y === timesY) return;
    timesX = x;
    timesY = y;
    canvas.width = kWidth * x;
    canvas.height = kHeight * y;
    context.imageSmoothingEnabled = false;
    enlarge(0, 0, kWidth, kHeight);
  }
  context.imageSmoothingEnabled = false;
  const sizes = new ResizeObserver((entries) => {
    const r = entries[entries.length - 1].contentRect;
    fit(Math.round(r.width * devicePixelRatio), Math.round(r.height * devicePixelRatio));
  });
  // Observed in the screen's pixels where the browser can, so that a change of them alone (a
  // zoom) is seen too.
  try {
    sizes.observe(canvas, { box: 'device-pixel-content-box' });
  } catch (e) {
    sizes.observe(canvas);
  }

  function draw() {
    drawing = false;
    const d = dirty;
    dirty = null;
    pictureContext.putImageData(image, 0, 0, d.left, d.top, d.right - d.left, d.bottom - d.top);
    enlarge(d.left, d.top, d.right - d.left, d.bottom - d.top);
  }

  function show(changed) {
    if (changed.width <= 0) return;
    const box = {
      left: changed.x, top: changed.y,
      right: changed.x + changed.width, bottom: changed.y + changed.height,
    };
    dirty = !dirty ? box : {
      left: Math.min(dirty.left, box.left), top: Math.min(dirty.top, box.top),
      right: Math.max(dirty.right, box.right), bottom: Math.max(dirty.bottom, box.bottom),
    };
    if (!drawing) {
      drawing = true;
      requestAnimationFrame(draw);
    }
  }

  // --- what a screen reader reads: the screen's words as a sighted user reads them ---
  const reader = window.veqScreenReading;
  const readPage = document.getElementById('read-page');
  const readQuestion = document.getElementById('read-question');
  const readMenu = document.getElementById('read-menu');
  const readMessage = document.getElementById('read-message');
  let reading = reader.start();
  let readTimer = 0;

  function setText(element, text) {
    if (element.textContent !== text) element.textContent = text;
  }

  // The screen is read once it has settled: a page is read whole when it has come in, not
  // during its fade and the writing over it.
  function read() {
    readTimer = 0;
    const r = reader.read(reading, veqapp.screen);
    setText(readPage, r.page);
    setText(readQuestion, r.question);
    setText(readMenu, r.menu);
    setText(readMessage, r.message);
    veqapp.dispatchEvent(new CustomEvent('read', { detail: r }));
  }

  // --- leaving asks first while an application is being filled in ---
  function guardLeaving(e) {
    e.preventDefault();
    e.returnValue = '';
  }
  function setFormOpen(open) {
    if (open === veqapp.formOpen) return;
    veqapp.formOpen = open;
    if (open) {
      window.addEventListener('beforeunload', guardLeaving);
    } else {
      window.removeEventListener('beforeunload', guardLeaving);
    }
  }

  // --- the report ---
  let reportUrl = null;

  function offerReport(bytes) {
    setFormOpen(false);
    if (reportUrl) URL.revokeObjectURL(reportUrl);
    reportUrl = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    again.href = reportUrl;
    again.hidden = false;
    const link = document.createElement('a');
    link.href = reportUrl;
    link.download = 'VEQ.APP';
    document.body.appendChild(link);
    link.click();
    link.remove();
    veqapp.dispatchEvent(new CustomEvent('report', { detail: bytes }));
  }

  // --- what the host calls ---
  const host = {
    now: () => performance.now(),
    sleep(ms, wake) {
      wakeUp = wake;
      if (events.length) {
        Promise.resolve().then(wakeNow);
      } else if (ms <= 0) {
        yielder.port2.postMessage(0);  // a turn for the page, without a timer's delay
      } else if (ms === Infinity) {
        // Until input: push() wakes the program.
      } else {
        sleepTimer = setTimeout(wakeNow, ms);
      }
    },
    takeEvent(capacity) {
      const e = events[0];
      if (!e) return null;
      if (e.kind === 4 && e.text.length > capacity) {
        const piece = { kind: 4, text: e.text.slice(0, capacity) };
        e.text = e.text.slice(capacity);
        return piece;
      }
      return events.shift();
    },
    frame(f) {
      if (!image || image.data.buffer !== f.rgba.buffer || image.data.byteOffset !== f.rgba.byteOffset) {
        image = new ImageData(new Uint8ClampedArray(f.rgba.buffer, f.rgba.byteOffset, f.rgba.length),
          kWidth, kHeight);
        show({ x: 0, y: 0, width: kWidth, height: kHeight });
      }
      show(f.changed);
      veqapp.picture = image;
      canvas.style.cursor = f.ownPointer ? 'none' : 'default';
      const screen = {
        text: f.text, colours: f.colours, cursorColumn: f.cursorColumn, cursorRow: f.cursorRow,
        cursorShown: f.cursorShown,
      };
      // A picture that only turns a blink phase changes nothing to read.
      if (reader.changed(reading, screen)) {
        clearTimeout(readTimer);
        readTimer = setTimeout(read, reader.kSettleMs);
      }
      veqapp.screen = screen;
      setFormOpen(reader.formOpen(reading, screen));
      const time = performance.now();
      if (veqapp.firstFrameAt === null) veqapp.firstFrameAt = time;
      veqapp.dispatchEvent(new CustomEvent('frame', { detail: { number: f.number, time: time } }));
    },
    sound: sound,
    report: offerReport,
    error(text) {
      message.textContent = text;
      console.error('veqapp-web: ' + text);
    },
  };

  let program = null;

  function run() {
    veqapp.state = 'running';
    veqapp.exitCode = null;
    restart.hidden = true;
    message.textContent = '';
    reading = reader.start();
    giveKeys();
    showFocus();
    program.ccall('veq_web_run', 'number', [], [], { async: true }).then((code) => {
      sound(0);
      setFormOpen(false);
      veqapp.state = 'ended';
      veqapp.exitCode = code;
      restart.hidden = false;
      veqapp.dispatchEvent(new CustomEvent('end', { detail: code }));
    });
  }

  // --- a start that fails says why ---
  function failed(why) {
    veqapp.state = 'failed';
    const failure = document.getElementById('failure');
    failure.textContent = why;
    failure.hidden = false;
    canvas.hidden = true;
    console.error('veqapp-web: ' + why);
  }
  const kNeedsWebAssembly = 'The VeQ Application Generator needs WebAssembly, which this ' +
    'browser does not run here: it is missing or turned off, or the page\'s security policy ' +
    'refuses it. Allow WebAssembly for this page (a Content-Security-Policy must allow ' +
    '\'wasm-unsafe-eval\'), then load the page again.';

  restart.addEventListener('click', run);
  showFocus();
  if (typeof WebAssembly !== 'object' || typeof createVeqApp !== 'function') {
    failed(kNeedsWebAssembly);
    return;
  }
  createVeqApp({ veqHost: host }).then((m) => {
    program = m;
    run();
  }, (error) => failed(kNeedsWebAssembly + ' (' + error + ')'));
})();
