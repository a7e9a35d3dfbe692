// The web build of the program under node, with a stand-in for the page and a fake clock that
// jumps over every wait: the start-up line, the title (its cells, and its picture equal to the
// window host's frame of it), Enter to the main menu, a held Right there (15 keys kept, the rest
// dropped with the PC's beep), Esc to the end with exit status 0. Then,
// started again twice in the same page, the worked example typed in each time: each run offers
// its report, byte for byte what the other hosts write, the second replacing the first's.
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
const thanksCells = fixture('thanks.cells');
const boardCells = fixture('board.cells');
const example = JSON.parse(fs.readFileSync(path.join(fixtureDir, 'worked_example.json'), 'utf8'));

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
let reports = [];  // the reports offered, as bytes
// Keys typed a little at a time, as a user types: one press and release at each wait.
const typing = [];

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
// The program's end status, or null when it has not ended within this much fake time.
function ended(exit, what, ms = 20000) {
  const waiter = until(() => false, what, ms);
  const w = waiters[waiters.length - 1];
  return Promise.race([exit.then((code) => {
    waiters = waiters.filter((x) => x !== w);
    return code;
  }), waiter.then(() => null)]);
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
// Text typed key by key, at the pace of the program's waits.
function type(text) {
  for (const c of text) {
    const code = /[a-z]/i.test(c) ? 'Key' + c.toUpperCase() : /[0-9]/.test(c) ? 'Digit' + c :
      c === ' ' ? 'Space' : c === '\r' ? 'Enter' : '';
    typing.push({ code, key: c === '\r' ? 'Enter' : c });
  }
}

let sleepsForInput = 0;  // sleeps the program asked for until input comes
let sounds = [];  // the speaker's tones as the page was told them: {hz, at}
const host = {
  now: () => now,
  sleep(ms, wake) {
    // A sleep until input lets the fake clock run on a frame, for the test's own pauses.
    if (ms === Infinity) sleepsForInput++;
    now += ms === Infinity ? 14 : Math.max(ms, 0);
    if (!events.length && typing.length) {
      const k = typing.shift();
      key(k.code, k.key);
    }
    settle();
    setImmediate(wake);
  },
  takeEvent: () => events.shift() || null,
  frame(f) {
    text = Uint8Array.from(f.text);
    rgba = Uint8Array.from(f.rgba);
    cursor = [f.cursorColumn, f.cursorRow];
  },
  sound(hz) {
    sounds.push({ hz, at: now });
  },
  report(bytes) {
    reports.push(Uint8Array.from(bytes));
  },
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
  // Once the menu has faded in, the program at rest waits for input alone: it asks the page to
  // sleep until input comes, not until a time.
  await pause(1500);
  const before = sleepsForInput;
  await pause(500);
  check(sleepsForInput > before, 'the program asleep until input at the main menu');
  // Right held down at the menu, which chirps for a quarter of a second at each: the PC's
  // buffer keeps 15 of the 30 repeats and drops the rest with its beep, a short high tone over
  // the chirp, which goes on after it. Down then acts once the 15 chirps are over.
  sounds = [];
  for (let i = 0; i < 30; i++) key('ArrowRight', 'ArrowRight');
  check(await until(() => sounds.some((s) => s.hz === 1760), 'the beep', 2000),
    "a key typed into the full buffer sounds the PC's beep");
  const beep = sounds.findIndex((s) => s.hz === 1760);
  const beepEnded = beep >= 0 &&
    await until(() => sounds.length > beep + 1, 'the beep to end', 2000);
  const beepMs = beepEnded ? sounds[beep + 1].at - sounds[beep].at : -1;
  check(beepEnded && sounds[beep + 1].hz !== 1760 && beepMs >= 80 && beepMs < 200,
    'the beep lasts its 80 ms, then the chirp goes on: ' +
      JSON.stringify(sounds.slice(beep, beep + 2)));
  key('ArrowDown', 'ArrowDown');
  check(await until(() => text[(13 * 80 + 27) * 2 + 1] === 0x1e, 'Apply highlighted', 8000),
    'Down acts after the 15 chirps');
  const chirps = sounds.filter((s) => s.hz === 800).length;
  check(chirps >= 15 && chirps <= 16, '15 chirps for the 15 keys kept, not ' + chirps);
  key('ArrowUp', 'ArrowUp');
  check(await until(() => text[(12 * 80 + 27) * 2 + 1] === 0x1e, 'About highlighted again'),
    'Up back to About');
  key('Escape', 'Escape');
  const code = await ended(exit, 'the program to end');
  check(code === 0, 'exit status 0, not ' + code);
  check(screenRow(0).trim().length > 0 && screenRow(1).trim() === '',
    'the quit screen: the credit line alone\n' + dump());

  for (const run of ['first', 'second']) {
    const again = program.ccall('veq_web_run', 'number', [], [], { async: true });
    check(await workedExample(), `the ${run} worked example's report`);
    check(await ended(again, 'the program to end') === 0,
      `the ${run} worked example's run ends with exit status 0`);
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

// The report line of the day on this machine's clock, as the program writes it.
function dateLine() {
  const d = new Date();
  const name = (options) => d.toLocaleDateString('en-US', options);
  return `-- ${name({ weekday: 'long' })} ${name({ month: 'long' })} ${d.getDate()}, ` +
    `${d.getFullYear()}`;
}

// From the title: Apply, the first position, every field's answer, the thank-you page with the
// report offered, the board, a key to the end. True when the report is the expected one.
async function workedExample() {
  reports = [];
  if (!await until(() => showsImage(titleCells) && same(rgba, titleFrame), 'the title page'))
    return false;
  await pause(1500);
  key('Enter', 'Enter');
  if (!await until(() => showsImage(menuCells, [[27, 12, 25, 3], [0, 0, 3, 3]]), 'the main menu'))
    return false;
  await pause(1500);
  key('ArrowDown', 'ArrowDown');
  await pause(200);
  key('Enter', 'Enter');
  if (!await until(() => screenRow(1).slice(12, 23) === example.title, 'the position menu'))
    return false;
  await pause(1500);
  key('Enter', 'Enter');
  const day = dateLine();
  for (const [i, f] of example.fields.entries()) {
    const at = [f.col - 1 + Math.min(f.opens.length, f.width - 1), f.row - 1];
    if (!await until(() => cursor && cursor[0] === at[0] && cursor[1] === at[1],
      `field ${i} open at ${at}`)) return false;
    type(f.answer + (f.yesno && f.answer ? '' : '\r'));
  }
  if (!await until(() => showsImage(thanksCells, [[0, 0, 3, 3]]), 'the thank-you page'))
    return false;
  const lines = example.report.slice();
  lines[1] = day;
  const expected = Buffer.from(lines.map((line) => line + '\r\n').join(''), 'latin1');
  const ok = reports.length === 1 && Buffer.from(reports[0]).equals(expected);
  if (!ok) {
    console.log(`reports offered: ${reports.length}` +
      (reports.length ? `\n${Buffer.from(reports[0]).toString('latin1')}` : ''));
  }
  await pause(1500);
  key('Enter', 'Enter');
  if (!await until(() => showsImage(boardCells, [[0, 0, 3, 3]]), 'the board page')) return false;
  await pause(1500);
  key('Space', ' ');
  return ok;
}

main().catch((e) => {
  console.log('FAILED: ' + (e && e.stack || e));
  console.log(`${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});
