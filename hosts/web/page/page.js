// The page of veqapp-web: it loads the program (veqapp.js and its WebAssembly, saying how far
// the loading has come), runs it, gives it the page's clock and input (a keyboard, a phone's
// on-screen keyboard and its input method, the pointer, a paste), shows each new picture at the
// next animation frame with the text cursor as an element of its own over it, sounds its
// speaker where the browser lets it, reads the screen's words to a screen reader, and offers
// the report as a download. Nothing is stored in the browser. At rest, with no new picture and
// no tone, the page asks the browser for nothing: the cursor's blink is the browser's own
// animation of that element.
//
// window.veqapp tells what the page shows, for whatever embeds the page or reads the screen:
// `state` ("loading", "running", "ended", "failed"), `exitCode`, `picture` (the last picture,
// an ImageData, without the cursor), `screen` (the text memory it shows, 80 x 25 character and
// attribute bytes, the same as read without the glyph pointer, the cursor's cell and its scan
// lines), `formOpen` (an application is being filled in), `firstFrameAt` (ms after
// the page began to load), and the events "frame" (detail: the virtual PC's frame number and
// the page's time), "sound" (detail: the speaker's tone in Hz, 0 when it stops), "report"
// (detail: the bytes), "read" (what the screen reader was given) and "end".
'use strict';

(function () {
  const kWidth = 720, kHeight = 400;
  const kColumns = 80, kCellWidth = 9, kCellHeight = 16;
  // The virtual PC's frame, in ms: the cursor is shown for 8 frames, then hidden for 8.
  const kFrameMs = 14.268;
  const kCursorBlinkFrames = 8;
  // A paste is typed key by key; beyond this many characters it is cut off.
  const kPasteLimit = 16384;
  // The row being typed is shown magnified at least this much on a touch screen.
  const kTypingScale = 2;

  const canvas = document.getElementById('vga');
  const context = canvas.getContext('2d', { alpha: false });
  const keys = document.getElementById('keys');
  const again = document.getElementById('again');
  const restart = document.getElementById('restart');
  const message = document.getElementById('message');
  const loading = document.getElementById('loading');
  const typing = document.getElementById('typing');
  const typingCells = document.getElementById('typing-cells');
  const typingContext = typingCells.getContext('2d', { alpha: false });
  const touchScreen = window.matchMedia('(pointer: coarse)');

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
  // browser's audio is suspended, so that it does not run at rest. Sound is optional: where the
  // browser's audio cannot be made, the speaker stays silent and the page goes on without it ---
  let audio = null, gain = null, oscillator = null, tone = 0, audioRefused = false;

  function startAudio() {
    if (audioRefused) return;
    if (audio) {
      if (tone > 0) audio.resume().catch(() => {});
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      const made = new Context();
      oscillator = made.createOscillator();
      oscillator.type = 'square';
      gain = made.createGain();
      gain.gain.value = 0;
      oscillator.connect(gain).connect(made.destination);
      oscillator.start();
      audio = made;
    } catch (error) {
      audioRefused = true;
      console.warn('veqapp-web: no sound: ' + error);
      return;
    }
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

  // --- full screen: the page's whole application, the key row and the bar with the way out
  // included ---
  const app = document.getElementById('app');
  const fullScreenButton = document.getElementById('full-screen');

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (app.requestFullscreen) {
      app.requestFullscreen().catch(() => {});
    }
  }
  document.addEventListener('fullscreenchange', () => {
    fullScreenButton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    giveKeys();
  });

  // --- the visual viewport: the page fills what an on-screen keyboard and a browser's bars
  // leave of the window ---
  function fitViewport() {
    const v = window.visualViewport;
    const root = document.documentElement.style;
    // Zoomed in, the page keeps its size and the visitor pans over it.
    if (!v || Math.abs(v.scale - 1) > 0.01) {
      root.removeProperty('--viewport-height');
      root.removeProperty('--viewport-top');
      return;
    }
    root.setProperty('--viewport-height', v.height + 'px');
    root.setProperty('--viewport-top', v.offsetTop + 'px');
  }
  if (window.visualViewport) {
    visualViewport.addEventListener('resize', fitViewport);
    visualViewport.addEventListener('scroll', fitViewport);
    fitViewport();
  }

  // --- the keyboard: every key goes to the program while its input element has the focus ---
  function isPaste(e) {
    // A terminal's paste keys paste, and so do Ctrl+V and Cmd+V: the program has no Ctrl+V.
    const v = e.code === 'KeyV' && !e.altKey;
    return (v && (e.ctrlKey || e.metaKey)) || (e.shiftKey && !e.ctrlKey && e.code === 'Insert');
  }

  // An input method's text being composed: shown where it will go, typed when it is committed.
  let composition = null;
  let refocusing = false;
  // Where it shows: at the cursor in the picture, and in the strip of the row being typed.
  const composings = document.querySelectorAll('.composing');
  const pictureComposing = document.querySelector('#picture .composing');
  const typingComposing = document.querySelector('#typing .composing');

  function showComposition() {
    for (const element of composings) {
      element.textContent = composition || '';
      element.hidden = !composition;
    }
  }
  // A key the input method lets through (Enter, say) ends the composition first: its text is
  // typed before the key.
  function endComposition() {
    if (composition === null) return;
    refocusing = true;
    keys.blur();
    keys.focus({ preventScroll: true });
    refocusing = false;
    if (composition !== null) {  // a browser that did not end it on the blur
      typeText(composition);
      composition = null;
      showComposition();
    }
  }

  keys.addEventListener('keydown', (e) => {
    // An input method's keys (229) come as its text; a phone's Enter and Backspace as keys.
    if (e.keyCode === 229) return;
    endComposition();
    // After the program's end Tab and Shift+Tab move through the page's controls.
    if (veqapp.state !== 'running' && e.code === 'Tab' && !e.ctrlKey && !e.altKey) return;
    if (e.code === 'F11' || (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter'))) {
      e.preventDefault();
      if (!e.repeat) toggleFullScreen();
      return;
    }
    // The system's own keys stay the system's.
    if (isPaste(e) || e.metaKey) return;
    e.preventDefault();
    push({ kind: 1, code: e.code, key: e.key, modifiers: modifiers(e) });
    startAudio();
  });
  keys.addEventListener('keyup', (e) => {
    if (e.metaKey || e.keyCode === 229) return;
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
      endComposition();
      tap('Enter', 'Enter', 0);
    } else if (e.inputType === 'deleteContentBackward') {
      tap('Backspace', 'Backspace', 0);
    } else if (e.inputType === 'deleteContentForward') {
      tap('Delete', 'Delete', 0);
    }
  });
  keys.addEventListener('compositionstart', () => {
    composition = '';
  });
  keys.addEventListener('compositionupdate', (e) => {
    composition = e.data;
    showComposition();
  });
  keys.addEventListener('compositionend', (e) => {
    composition = null;
    showComposition();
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
    if (refocusing) return;
    showFocus();
    push({ kind: 5 });
  });
  // Nothing on the page takes the focus from the program, the page's links and buttons
  // included: they act on their click (after the program's end, Tab reaches them too).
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
      const code = button.dataset.code;
      tap(code, button.dataset.key || code, button.dataset.alt ? 4 : 0);
      giveKeys();
      startAudio();
    });
  }
  fullScreenButton.tabIndex = -1;
  fullScreenButton.addEventListener('pointerdown', (e) => e.preventDefault());
  fullScreenButton.addEventListener('click', toggleFullScreen);

  // --- the pointer: as a pixel of the picture, its buttons as the mouse driver counts them; a
  // tap is a click, a drag a move. A form reads any move of the pointer as the cursor moved
  // within its field: there a tap only brings the keyboard back, and moves nothing ---
  let pointerType = 'mouse';
  let ownPointer = false;  // the program has a mouse handler of its own (a menu)

  function forProgram(e) {
    return e.pointerType !== 'touch' || ownPointer;
  }
  function pointer(e) {
    if (!forProgram(e)) return;
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * kWidth / r.width);
    const y = Math.floor((e.clientY - r.top) * kHeight / r.height);
    // DOM buttons: 1 primary, 2 secondary, 4 middle, as the driver has left, right, middle.
    push({ kind: 3, x: x, y: y, buttons: e.buttons & 7 });
  }
  canvas.addEventListener('pointermove', pointer);
  canvas.addEventListener('pointerdown', (e) => {
    pointerType = e.pointerType;
    giveKeys();
    canvas.setPointerCapture(e.pointerId);
    pointer(e);
    startAudio();
  });
  canvas.addEventListener('pointerup', (e) => {
    // A touch counts as the user's gesture when it ends; a tap brings the on-screen keyboard
    // up again where it was put away.
    if (e.pointerType === 'touch' && document.activeElement === keys) keys.blur();
    giveKeys();
    pointer(e);
    startAudio();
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
    showTyping();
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

  // --- the text cursor: an element over the picture in the cursor's scan lines and its cell's
  // foreground colour, blinking by the browser's animation in the PC's phase ---
  const cursors = document.querySelectorAll('.cursor');
  let cursorShape = '';

  function cssColour(c) {
    // The canvas's pixel: red, green, blue, alpha in memory.
    return 'rgb(' + (c & 255) + ',' + (c >>> 8 & 255) + ',' + (c >>> 16 & 255) + ')';
  }
  function placeCursor(screen, frameNumber) {
    const shown = screen.cursorShown && screen.cursorColumn < kColumns && screen.cursorRow < 25;
    const at = (screen.cursorRow * kColumns + screen.cursorColumn) * 2 + 1;
    const colour = shown ? cssColour(screen.colours[screen.text[at] & 15]) : '';
    const shape = [shown, screen.cursorColumn, screen.cursorRow, screen.cursorFirst,
                   screen.cursorLast, colour].join();
    if (shape === cursorShape) return;
    const appears = shown && !cursorShape.startsWith('true');
    cursorShape = shape;
    const mark = cursors[0].style;
    cursors[0].hidden = !shown;
    if (!shown) return;
    mark.left = (screen.cursorColumn * 100 / kColumns) + '%';
    mark.top = ((screen.cursorRow * kCellHeight + screen.cursorFirst) * 100 / kHeight) + '%';
    mark.height = ((screen.cursorLast + 1 - screen.cursorFirst) * 100 / kHeight) + '%';
    mark.background = colour;
    if (appears) {
      // Shown for the first 8 frames of every 16, as the PC's cursor is.
      const phase = (frameNumber % (2 * kCursorBlinkFrames)) * kFrameMs;
      for (const c of cursors) c.style.animationDelay = -phase + 'ms';
    }
    for (const composing of composings) composing.style.color = colour;
    pictureComposing.style.left = mark.left;
    pictureComposing.style.top = (screen.cursorRow * 100 / 25) + '%';
  }

  // --- the row being typed, magnified in a strip of its own while a field is open on a touch
  // screen: the field's cells of the picture, with the cursor and what is being composed ---
  let typingAt = '';

  function showTyping() {
    const screen = veqapp.screen;
    const field = touchScreen.matches && screen && image ? reader.fieldOf(screen) : null;
    if (document.body.classList.contains('typing') !== !!field) {
      document.body.classList.toggle('typing', !!field);
    }
    if (!field) {
      typingAt = '';
      return;
    }
    const room = typing.clientWidth;
    const cells = Math.max(1, Math.min(field.last + 1 - field.first,
                                       Math.floor(room / (kCellWidth * kTypingScale))));
    // The cells shown follow the cursor along a field longer than the strip.
    const start = Math.max(0, Math.min(Math.max(field.first, screen.cursorColumn - cells + 2),
                                       field.last + 1 - cells));
    const scale = Math.min(4, room / (cells * kCellWidth));
    const at = [field.row, start, cells, scale].join();
    if (at !== typingAt) {
      typingAt = at;
      typingCells.width = cells * kCellWidth;
      typingCells.height = kCellHeight;
      typingCells.style.width = cells * kCellWidth * scale + 'px';
      typingCells.style.height = kCellHeight * scale + 'px';
      typing.style.setProperty('--typing-cell', kCellHeight * scale + 'px');
      typing.style.setProperty('--typing-font', kCellHeight * scale * 0.8 + 'px');
    }
    typingContext.putImageData(image, -start * kCellWidth, -field.row * kCellHeight,
                               start * kCellWidth, field.row * kCellHeight,
                               cells * kCellWidth, kCellHeight);
    const mark = cursors[1].style;
    const inside = screen.cursorRow === field.row && screen.cursorColumn >= start &&
      screen.cursorColumn < start + cells;
    cursors[1].hidden = cursors[0].hidden || !inside;
    mark.left = ((screen.cursorColumn - start) * 100 / cells) + '%';
    mark.width = (100 / cells) + '%';
    mark.top = (screen.cursorFirst * 100 / kCellHeight) + '%';
    mark.height = ((screen.cursorLast + 1 - screen.cursorFirst) * 100 / kCellHeight) + '%';
    mark.background = cursors[0].style.background;
    typingComposing.style.left = mark.left;
  }
  touchScreen.addEventListener('change', showTyping);
  window.addEventListener('resize', () => {
    typingAt = '';
    showTyping();
  });

  // --- what a screen reader reads: the screen's words as a sighted user reads them ---
  const reader = window.veqScreenReading;
  const readPage = document.getElementById('read-page');
  const readQuestion = document.getElementById('read-question');
  const readEcho = document.getElementById('read-echo');
  const readMenu = document.getElementById('read-menu');
  const readMessage = document.getElementById('read-message');
  const readStatus = document.getElementById('read-status');
  let reading = reader.start();
  let readTimer = 0;

  function setText(element, text) {
    if (element.textContent !== text) element.textContent = text;
  }
  // Said again even where it is the same as the last: the same letter typed twice is read twice.
  function announce(element, text) {
    element.textContent = element.textContent === text ? text + '\u00a0' : text;
  }

  // The screen is read once it has settled: a page is read whole when it has come in, not
  // during its fade and the writing over it.
  let readingScreen = null;  // the screen as it is read: its text without the glyph pointer

  function read() {
    readTimer = 0;
    const r = reader.read(reading, readingScreen);
    setText(readPage, r.page);
    if (r.newQuestion) {
      announce(readQuestion, r.question);
    } else if (!r.question) {
      setText(readQuestion, '');
    }
    if (r.newEcho) announce(readEcho, r.echo);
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
    announce(readStatus, 'Your application is downloaded as VEQ.APP.');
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
      ownPointer = f.ownPointer;
      canvas.style.cursor = f.ownPointer ? 'none' : 'default';
      const screen = {
        text: f.text, readingText: f.readingText, colours: f.colours,
        cursorColumn: f.cursorColumn, cursorRow: f.cursorRow, cursorShown: f.cursorShown,
        cursorFirst: f.cursorFirst, cursorLast: f.cursorLast,
      };
      veqapp.screen = screen;
      placeCursor(screen, f.number);
      if (!drawing) showTyping();
      readingScreen = Object.assign({}, screen, { text: f.readingText });
      // A picture that only turns a blink phase, or moves the glyph pointer, changes nothing to
      // read.
      if (reader.changed(reading, readingScreen)) {
        clearTimeout(readTimer);
        readTimer = setTimeout(read, reader.kSettleMs);
      }
      setFormOpen(reader.formOpen(reading, readingScreen));
      const time = performance.now();
      if (veqapp.firstFrameAt === null) {
        veqapp.firstFrameAt = time;
        loading.hidden = true;
      }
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
    // Keys typed after the last run's end are not this run's.
    events.length = 0;
    reading = reader.start();
    giveKeys();
    showFocus();
    program.ccall('veq_web_run', 'number', [], [], { async: true }).then((code) => {
      sound(0);
      setFormOpen(false);
      veqapp.state = 'ended';
      veqapp.exitCode = code;
      restart.hidden = false;
      announce(readStatus, 'The VeQ Application Generator has ended. Tab reaches ' +
        (again.hidden ? '' : '"download again" and ') + '"start again".');
      veqapp.dispatchEvent(new CustomEvent('end', { detail: code }));
    });
  }

  // --- a start that fails says why ---
  function failed(why) {
    veqapp.state = 'failed';
    const failure = document.getElementById('failure');
    failure.textContent = why;
    failure.hidden = false;
    loading.hidden = true;
    document.body.classList.add('failed');
    canvas.hidden = true;
    console.error('veqapp-web: ' + why);
  }
  const kNeedsWebAssembly = 'The VeQ Application Generator needs WebAssembly, which this ' +
    'browser does not run here: it is missing or turned off, or the page\'s security policy ' +
    'refuses it. Allow WebAssembly for this page (a Content-Security-Policy must allow ' +
    '\'wasm-unsafe-eval\'), then load the page again.';
  // What the runtime says of a failure, without its advice to its own developers.
  const reason = (error) =>
    String(error).replace(/\.? *Build with -s ASSERTIONS=1 for more info\.?/, '');

  // --- loading: the module's WebAssembly is fetched by the page, which shows and says how much
  // of it has come (the page as one file holds it, and says only that it is loading) ---
  const loadingText = document.getElementById('loading-text');
  const loadingBar = document.getElementById('loading-bar');
  // The page's scripts are files beside the module, but for the page as one file.
  const scriptAddress = document.currentScript && document.currentScript.src;
  const moduleSize =
    Number(document.currentScript && document.currentScript.dataset.moduleBytes) || 0;
  let said = -1;

  function loaded(received, total) {
    const part = total > 0 ? Math.min(received / total, 1) : 0;
    if (total > 0) loadingBar.value = part;
    // The words are said at every quarter, not at every piece that comes.
    const step = total > 0 ? Math.floor(part * 4) : Math.floor(received / 65536);
    if (step === said) return;
    said = step;
    const amount = total > 0 ? step * 25 + ' %' : step * 64 + ' KB';
    loadingText.textContent = 'Loading the VeQ Application Generator: ' + amount;
  }

  function fetchModule() {
    return fetch(new URL('veqapp.wasm', scriptAddress)).then((response) => {
      if (!response.ok) throw new Error('veqapp.wasm: ' + response.status);
      // The bytes read are the module's own, however it was sent: its size as the page was
      // told it, else the transfer's length where the transfer is not compressed.
      const length = moduleSize ||
        (response.headers.get('Content-Encoding') ? 0 :
          Number(response.headers.get('Content-Length')) || 0);
      if (!response.body) return response.arrayBuffer();
      const pieces = response.body.getReader();
      const got = [];
      let received = 0;
      const next = () => pieces.read().then(({ done, value }) => {
        if (done) return new Blob(got).arrayBuffer();
        got.push(value);
        received += value.length;
        loaded(received, length);
        return next();
      });
      return next();
    });
  }
  // Fetched at once, beside the module's script.
  const moduleBytes = scriptAddress && typeof WebAssembly === 'object' ? fetchModule() : null;
  if (moduleBytes) {
    moduleBytes.catch(() => {});
    loaded(0, 1);
  }

  function start() {
    restart.addEventListener('click', run);
    showFocus();
    if (typeof WebAssembly !== 'object' || typeof createVeqApp !== 'function') {
      failed(kNeedsWebAssembly);
      return;
    }
    const options = { veqHost: host };
    let unloaded = false;
    if (moduleBytes) {
      options.instantiateWasm = (imports, receive) => {
        moduleBytes.then((bytes) => WebAssembly.instantiate(bytes, imports).then(
          (result) => receive(result.instance),
          (error) => failed(kNeedsWebAssembly + ' (' + reason(error) + ')')),
        (error) => {
          unloaded = true;
          failed('The VeQ Application Generator could not be loaded (' + reason(error) +
                 '): load the page again.');
        });
        return {};
      };
    }
    createVeqApp(options).then((m) => {
      program = m;
      run();
    }, (error) => {
      if (!unloaded) failed(kNeedsWebAssembly + ' (' + reason(error) + ')');
    });
  }
  // The module's script comes after this one.
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start);
  } else {
    start();
  }
})();
