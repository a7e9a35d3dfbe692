// The page of veqapp-web: it runs the program (veqapp.js), gives it the page's clock and input,
// shows its pictures at the browser's animation frames, sounds its speaker, and offers the
// report as a download. Nothing is stored in the browser.
//
// window.veqapp tells what the page shows, for whatever embeds the page or reads the screen:
// `state` ("loading", "running", "ended"), `exitCode`, `picture` (the last picture, an
// ImageData, shown at the next animation frame), `screen` (the text memory it shows, 80 x 25
// character and attribute bytes, and the cursor's cell), `firstFrameAt` (ms after the page
// began to load), and the events "frame" (detail: the virtual PC's frame number and the page's
// time), "sound" (detail: the speaker's tone in Hz, 0 when it stops), "report" (detail: the
// bytes) and "end".
'use strict';

(function () {
  const kWidth = 720, kHeight = 400;
  // A paste is typed key by key; beyond this many characters it is cut off.
  const kPasteLimit = 16384;

  const canvas = document.getElementById('vga');
  const context = canvas.getContext('2d', { alpha: false });
  const again = document.getElementById('again');
  const restart = document.getElementById('restart');
  const message = document.getElementById('message');

  const veqapp = new EventTarget();
  veqapp.state = 'loading';
  veqapp.exitCode = null;
  veqapp.picture = null;
  veqapp.screen = null;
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

  // --- the speaker: a square wave, once the user has touched the page ---
  let audio = null, gain = null, oscillator = null, tone = 0;

  function startAudio() {
    if (audio) {
      if (audio.state === 'suspended') audio.resume();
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

  // --- keyboard: every key goes to the program while the canvas has the focus ---
  canvas.addEventListener('keydown', (e) => {
    startAudio();
    if (e.code === 'F11' || (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter'))) {
      e.preventDefault();
      if (!e.repeat) toggleFullScreen();
      return;
    }
    // A terminal's paste keys paste; the system's own keys stay the system's.
    const paste = (e.ctrlKey && e.shiftKey && e.code === 'KeyV') ||
      (e.shiftKey && !e.ctrlKey && e.code === 'Insert') || (e.metaKey && e.code === 'KeyV');
    if (paste || e.metaKey) return;
    e.preventDefault();
    push({ kind: 1, code: e.code, key: e.key, modifiers: modifiers(e) });
  });
  canvas.addEventListener('keyup', (e) => {
    if (e.metaKey) return;
    e.preventDefault();
    push({ kind: 2, code: e.code, key: e.key, modifiers: modifiers(e) });
  });
  canvas.addEventListener('blur', () => push({ kind: 5 }));
  document.addEventListener('paste', (e) => {
    if (document.activeElement !== canvas) return;
    e.preventDefault();
    const text = Array.from(e.clipboardData.getData('text/plain'), (c) => c.codePointAt(0));
    push({ kind: 4, text: text.slice(0, kPasteLimit) });
  });

  // --- the pointer: as a pixel of the picture, its buttons as the mouse driver counts them ---
  function pointer(e) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * kWidth / r.width);
    const y = Math.floor((e.clientY - r.top) * kHeight / r.height);
    // DOM buttons: 1 primary, 2 secondary, 4 middle, as the driver has left, right, middle.
    push({ kind: 3, x: x, y: y, buttons: e.buttons & 7 });
  }
  canvas.addEventListener('pointermove', pointer);
  canvas.addEventListener('pointerdown', (e) => {
    startAudio();
    canvas.focus();
    canvas.setPointerCapture(e.pointerId);
    pointer(e);
  });
  canvas.addEventListener('pointerup', pointer);
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('dblclick', toggleFullScreen);

  // --- pictures: composed by the host on the virtual PC's clock, shown at animation frames ---
  let image = null, shown = true;

  function present() {
    if (!shown) {
      context.putImageData(image, 0, 0);
      shown = true;
    }
    requestAnimationFrame(present);
  }

  // --- the report ---
  let reportUrl = null;

  function offerReport(bytes) {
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
      }
      shown = false;
      veqapp.picture = image;
      canvas.style.cursor = f.ownPointer ? 'none' : 'default';
      veqapp.screen = { text: f.text, cursorColumn: f.cursorColumn, cursorRow: f.cursorRow };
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
    canvas.focus();
    program.ccall('veq_web_run', 'number', [], [], { async: true }).then((code) => {
      sound(0);
      veqapp.state = 'ended';
      veqapp.exitCode = code;
      restart.hidden = false;
      veqapp.dispatchEvent(new CustomEvent('end', { detail: code }));
    });
  }

  restart.addEventListener('click', run);
  createVeqApp({ veqHost: host }).then((m) => {
    program = m;
    requestAnimationFrame(present);
    run();
  });
})();
