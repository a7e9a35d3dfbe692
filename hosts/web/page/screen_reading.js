// What a screen reader is given of the program's screen, read from the text cells of the picture
// (code page 437 as Unicode), their colours and the cursor, as a sighted user reads them: the
// page's words when a page comes in, the question being asked and its field's text, the
// highlighted menu item, and a message on the last row. Nothing of the program is consulted
// but what its screen shows.
//
// A field is where the cursor stands: the run of cells on its row in the cursor cell's colours,
// on a coloured background; its question is the text just left of it (for the second and third
// field of a list, left of the list's first). The highlighted item of a menu is the longest
// text in yellow on a coloured background while no cursor is shown. Defines globalThis.veqScreenReading.
'use strict';

(function () {
  const kColumns = 80, kRows = 25;
  // A picture that changes this many characters or more shows a page of its own.
  const kNewPageCells = 600;

  // Code page 437's letters and signs above 127 (128..175, 224..248, 251..253); the rest there
  // is drawing: blocks, lines, shades.
  const kHigh = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»';
  const kGreek = 'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°';
  const kRoots = '√ⁿ²';

  function letterOf(code) {
    if (code >= 33 && code <= 126) return String.fromCharCode(code);
    if (code >= 128 && code <= 175) return kHigh[code - 128];
    if (code >= 224 && code <= 248) return kGreek[code - 224];
    if (code >= 251 && code <= 253) return kRoots[code - 251];
    return null;
  }

  // The cells from..to (exclusive) of a row as text: drawing as blanks, a dot between two
  // letters ("V·i·s·u·a·l") dropped so that the word reads whole.
  function cellsText(text, row, from, to) {
    let out = '';
    for (let col = from; col < to; col++) {
      const code = text[(row * kColumns + col) * 2];
      const letter = letterOf(code);
      if (letter !== null) {
        out += letter;
      } else if ((code === 249 || code === 250) && col > from && col + 1 < to &&
                 letterOf(text[(row * kColumns + col - 1) * 2]) !== null &&
                 letterOf(text[(row * kColumns + col + 1) * 2]) !== null) {
        // joins the letters on either side
      } else {
        out += ' ';
      }
    }
    return out;
  }

  const words = (s) => s.replace(/\s+/g, ' ').trim();
  const attrAt = (text, col, row) => text[(row * kColumns + col) * 2 + 1];

  // The open field: its row, first and last column, in the cursor cell's colours.
  function fieldOf(screen) {
    if (!screen.cursorShown) return null;
    const text = screen.text, row = screen.cursorRow, col = screen.cursorColumn;
    if (row >= kRows || col >= kColumns) return null;
    const attr = attrAt(text, col, row);
    if (!(attr & 0x70)) return null;  // a field has a background of its own
    let first = col, last = col;
    while (first > 0 && attrAt(text, first - 1, row) === attr) first--;
    while (last + 1 < kColumns && attrAt(text, last + 1, row) === attr) last++;
    return { row: row, first: first, last: last, attr: attr };
  }

  // The question of a field: the text left of it up to a wider gap or another field; for a
  // field under another of a list, the list's question.
  function questionOf(text, field) {
    for (let row = field.row; row >= 0; row--) {
      let from = field.first;
      while (from > 0 && attrAt(text, from - 1, row) !== field.attr) from--;
      const parts = cellsText(text, row, from, field.first).trimEnd().split(/\s{2,}/);
      const question = words(parts[parts.length - 1]);
      if (question) return question;
      if (row === 0 || attrAt(text, field.first, row - 1) !== field.attr) return '';
    }
    return '';
  }

  function menuItemOf(screen) {
    if (screen.cursorShown) return '';
    const text = screen.text;
    let item = '';
    for (let row = 0; row < kRows; row++) {
      let line = '';
      for (let col = 0; col < kColumns; col++) {
        const attr = attrAt(text, col, row);
        line += (attr & 0x0F) === 14 && (attr & 0x70) ? cellsText(text, row, col, col + 1) : '  ';
      }
      // The item is the longest such text: a lone letter in the art is none.
      for (const part of line.split(/\s{2,}/)) if (words(part).length > item.length) item = words(part);
    }
    return item;
  }

  function pageWords(text, field) {
    const lines = [];
    for (let row = 0; row < kRows; row++) {
      let line = cellsText(text, row, 0, kColumns);
      if (field && row === field.row)
        line = line.slice(0, field.first) + ' '.repeat(field.last + 1 - field.first) +
          line.slice(field.last + 1);
      if (words(line)) lines.push(words(line));
    }
    return lines.join('\n');
  }

  function sameArray(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  globalThis.veqScreenReading = {
    // A screen is read this long after its last change.
    kSettleMs: 250,

    // The reading of one run of the program.
    start() {
      return { text: null, colours: null, cursor: '', base: null, page: '', cursorHidden: false };
    },

    // Whether the screen differs from the last one seen in anything but its blink phase.
    changed(r, screen) {
      const cursor = [screen.cursorColumn, screen.cursorRow, screen.cursorShown].join();
      const same = sameArray(r.text, screen.text) && sameArray(r.colours, screen.colours) &&
        r.cursor === cursor;
      r.text = Uint8Array.from(screen.text);
      r.colours = Uint32Array.from(screen.colours);
      r.cursor = cursor;
      return !same;
    },

    // Whether an application is being filled in: the cursor is shown once the program has
    // hidden it after its start (the forms show it, the menus and the closing pages do not).
    formOpen(r, screen) {
      if (!screen.cursorShown) r.cursorHidden = true;
      return r.cursorHidden && screen.cursorShown;
    },

    // What to read now: {page, question, menu, message}.
    read(r, screen) {
      const text = screen.text;
      const field = fieldOf(screen);
      const last = kRows - 1;
      let changedCells = 0;
      for (let i = 0; r.base && i < text.length; i += 2) if (text[i] !== r.base[i]) changedCells++;
      if (!r.base || changedCells >= kNewPageCells) {
        r.base = Uint8Array.from(text);
        r.page = pageWords(text, field);
      }
      const row = words(cellsText(text, last, 0, kColumns));
      const message = row !== words(cellsText(r.base, last, 0, kColumns)) ? row : '';
      let question = '';
      if (field) {
        const typed = words(cellsText(text, field.row, field.first, field.last + 1));
        question = [questionOf(text, field), typed].filter((s) => s).join(' ');
      }
      return { page: r.page, question: question, menu: menuItemOf(screen), message: message };
    },
  };
})();
