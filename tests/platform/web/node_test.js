// The web build of the program under node, with a stand-in for the page and a fake clock that
// jumps over every wait: the start-up line, the title (its cells, and its picture equal to the
// window host's frame of it), Enter to the main menu, Esc to the end with exit status 0.
//
// Usage: node --no-experimental-fetch node_test.js <veqapp.js> <fixture folder>
'use strict';

const fs = require('fs');
const path = require('path');

const [modulePath, fixtureDir] = process.argv.slice(2);
const createVeqApp = require(path.resolve(modulePath));
const fixture = (name) => new Uint8Array(fs.readFileSync(path.join(fixtureDir, name)));
const titleCells = fixture('title.cells');
const titleFrame = fixture('title.rgba');
const menuCells = fixture('main_menu.cells');

let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) {
    passed++;
  } else {
    failed++;
    console.log('FAILED: ' + what);
  }
}

// --- the stand-in page ---
let now = 0;  // ms on the fake clock
const events = [];
let text = null, rgba = null, cursor = null;
let waiters = [];  // {done, resolve, limit, what}

function screenRow(row) {
  let s = '';
  for (let col = 0; col < 80; col++) s += String.fromCharCode(text[(row * 80 + col) * 2]);
  return s;
}
function same(a, b) {
  if (!a || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}
// The screen holds the image, but for the cells of the rectangles given as [column, row,
// width, height] (from 0).
function showsImage(image, skip = []) {
  if (!text) return false;
  for (let i = 0; i < 4000; i++) {
    const cell = i >> 1, row = Math.floor(cell / 80), col = cell % 80;
    if (skip.some(([c, r, w, h]) => col >= c && col < c + w && row >= r && row < r + h)) continue;
    if (text[i] !== image[i]) return false;
  }
  return true;
}

function settle() {
  waiters = waiters.filter((w) => {
    if (w.done()) {
      w.resolve(true);
      return false;
    }
    if (now > w.limit) {
      check(false, w.what + ' within ' + (w.limit - w.start) + ' ms\n' + dump());
      w.resolve(false);
      return false;
    }
    return true;
  });
}
function dump() {
  if (!text) return '(no picture yet)';
  const rows = [];
  for (let r = 0; r < 25; r++) rows.push(screenRow(r));
  return rows.join('\n');
}
// Resolves when done() holds at a wait of the program, within this much fake time.
function until(done, what, ms = 20000) {
  return new Promise((resolve) => {
    waiters.push({ done, resolve, what, start: now, limit: now + ms });
  });
}
// Lets the program run on for this long: a page that has just come up flushes the keys typed
// while it was coming.
function pause(ms) {
  const end = now + ms;
  return until(() => now >= end, 'a pause', ms + 1000);
}
function key(code, key) {
  events.push({ kind: 1, code, key, modifiers: 0 });
  events.push({ kind: 2, code, key, modifiers: 0 });
}

const host = {
  now: () => now,
  sleep(ms, wake) {
    now += Math.max(ms, 0);
    settle();
    setImmediate(wake);
  },
  takeEvent: () => events.shift() || null,
  frame(f) {
    text = Uint8Array.from(f.text);
    rgba = Uint8Array.from(f.rgba);
    cursor = [f.cursorColumn, f.cursorRow];
  },
  sound() {},
  report() {},
  error(message) {
    check(false, 'no run-time error: ' + message);
  },
};

async function main() {
  const program = await createVeqApp({ veqHost: host });
  const exit = program.ccall('veq_web_run', 'number', [], [], { async: true });

  check(await until(() => text && screenRow(0).startsWith('VeQ Application Generator 1.21'),
    'the start-up line'), 'the start-up line');
  check(await until(() => showsImage(titleCells), 'the title page'), 'the title page');
  check(await until(() => same(rgba, titleFrame), 'the title faded in, as the window draws it'),
    "the title's picture equals the window host's frame");
  await pause(500);
  key('Enter', 'Enter');
  // The menu's own glyph pointer stands at the top-left corner until the pointer moves.
  check(await until(() => showsImage(menuCells, [[27, 12, 25, 1], [0, 0, 3, 3]]) &&
      screenRow(12).slice(27, 52) === '        About VeQ        ' && text[(12 * 80 + 27) * 2 + 1] === 0x1e,
    'the main menu, About highlighted'), 'the main menu');
  await pause(500);
  key('Escape', 'Escape');
  const code = await Promise.race([exit, until(() => false, 'the program to end')]);
  check(code === 0, 'exit status 0, not ' + code);
  check(screenRow(0).trim().length > 0 && screenRow(1).trim() === '',
    'the quit screen: the credit line alone\n' + dump());
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.log('FAILED: ' + (e && e.stack || e));
  console.log(`${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});
