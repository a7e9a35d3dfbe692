// What a screen reader is given of the program's screen, read from the text cells of the picture
// (code page 437 as Unicode), their colours and the cursor, as a sighted user reads them: the
// page's words when a page comes in, the question being asked and its field's text, the
// highlighted menu item, and a message on the last row. Nothing of the program is consulted
// but what its screen shows.
//
// A field is where the cursor stands: the run of cells on its row in the cursor cell's colours,
// on a coloured background; its question is the text just left of it, or, with none there, the
// text just above it (a question that ends with " -" takes its answer on the row below). The
// fields of a list stand one under another in the same columns: each is read with the list's
// question, left of its first, and its place from the second on ("2 of 3"). The highlighted
// item of a menu is the longest text in yellow on a coloured background while no cursor is
// shown.
//
// Words are read as a sighted user reads them: letter-spaced words ("V i s u a l") as words,
// and the decoration between them ("+", "*", "[ ]", lines and blocks) not at all. While a field
// stays open, its question is not read again: what was typed is (the character, or the word
// that came at once), and the switch between insert and overwrite (the cursor's shape).
// Defines globalThis.veqScreenReading.
'use strict';

(function () {
  const kColumns = 80, kRows = 25;
  // A picture that changes this many characters or more shows a page of its own.
  const kNewPageCells = 600;
  // Every list of the forms has three fields; the fields below the open one are drawn only
  // when they open.
  const kListFields = 3;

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

  // A line's words as they are read: a run of three or more single letters or digits one blank
  // apart is one letter-spaced word, and a word of neither letters nor digits is decoration,
  // but for a sign between two words ("1 - 10", "number - press").
  const spoken = (word) => word !== undefined && /[\p{L}\p{N}]/u.test(word);
  const words = (s) => s
    .replace(/(?<!\S)[\p{L}\p{N}](?: [\p{L}\p{N}]){2,}(?!\S)/gu, (run) => run.replace(/ /g, ''))
    .split(/\s+/)
    .filter((word, i, all) => spoken(word) || (word && spoken(all[i - 1]) && spoken(all[i + 1])))
    .join(' ');

  const attrAt = (text, col, row) => text[(row * kColumns + col) * 2 + 1];

  // The run of cells in these colours on a row that holds the column, or null.
  function runAt(text, row, col, attr) {
    if (row < 0 || row >= kRows || attrAt(text, col, row) !== attr) return null;
    let first = col, last = col;
    while (first > 0 && attrAt(text, first - 1, row) === attr) first--;
    while (last + 1 < kColumns && attrAt(text, last + 1, row) === attr) last++;
    return { first: first, last: last };
  }

  // The open field: its row, first and last column, in the cursor cell's colours.
  function fieldOf(screen) {
    if (!screen.cursorShown) return null;
    const text = screen.text, row = screen.cursorRow, col = screen.cursorColumn;
    if (row >= kRows || col >= kColumns) return null;
    const attr = attrAt(text, col, row);
    if (!(attr & 0x70)) return null;  // a field has a background of its own
    const run = runAt(text, row, col, attr);
    return { row: row, first: run.first, last: run.last, attr: attr };
  }

  // The text left of a field on a row, up to a wider gap or another field.
  function leftOf(text, row, field) {
    let from = field.first;
    while (from > 0 && attrAt(text, from - 1, row) !== field.attr) from--;
    const parts = cellsText(text, row, from, field.first).trimEnd().split(/\s{2,}/);
    return words(parts[parts.length - 1]);
  }

  // The field's list: the row of its first field, and the open one's place in it. A field is a
  // list's next one when a field of the same columns stands just above it and its row asks
  // nothing of its own but a note in brackets ("(3 Lines)").
  function listOf(text, field) {
    const next = (row) => {
      const run = runAt(text, row - 1, field.first, field.attr);
      const own = leftOf(text, row, field);
      return run && run.first === field.first && run.last === field.last &&
        (own === '' || /^\(.*\)$/.test(own));
    };
    let top = field.row;
    while (next(top)) top--;
    return { top: top, place: field.row - top + 1 };
  }

  // The question of a field: the text left of its list's first; with none there, the text
  // above the field.
  function questionOf(text, field, list) {
    const question = leftOf(text, list.top, field);
    if (question || list.top === 0) return question;
    const above = cellsText(text, list.top - 1, field.first, field.last + 1).trim().split(/\s{2,}/);
    return words(above[0]);
  }

  // What was typed into a field between two readings of its text: what came in, or what went.
  function typedBetween(before, after) {
    let start = 0;
    while (start < before.length && start < after.length && before[start] === after[start]) start++;
    let end = 0;
    while (end < before.length - start && end < after.length - start &&
           before[before.length - 1 - end] === after[after.length - 1 - end]) end++;
    const added = after.slice(start, after.length - end).trim();
    return added || before.slice(start, before.length - end).trim();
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
      return {
        text: null, colours: null, cursor: '', base: null, page: '', cursorHidden: false,
        field: '', fieldText: '', insert: false, question: '',
      };
    },

    // Whether the screen differs from the last one seen in anything but its blink phase.
    changed(r, screen) {
      const cursor = [screen.cursorColumn, screen.cursorRow, screen.cursorShown, screen.cursorFirst,
                      screen.cursorLast].join();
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

    // The open field, {row, first, last, attr}, or null.
    fieldOf: fieldOf,

    // What to read now: {page, question, menu, message, echo}, and whether the question is new
    // (a field opened) and whether the echo is (something was typed, or the mode switched).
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
      let echo = '', newQuestion = false, newEcho = false;
      if (field) {
        const fieldText = cellsText(text, field.row, field.first, field.last + 1);
        // The half-cell cursor is insert's, the underline overwrite's.
        const insert = screen.cursorLast - screen.cursorFirst >= 4;
        const at = [field.row, field.first, field.last].join();
        if (at !== r.field) {
          const list = listOf(text, field);
          const place = list.place > 1 ? list.place + ' of ' + kListFields : '';
          r.question = [questionOf(text, field, list), place, words(fieldText)]
            .filter((s) => s).join(' ');
          newQuestion = true;
        } else if (fieldText !== r.fieldText) {
          echo = typedBetween(r.fieldText, fieldText);
          newEcho = echo !== '';
        } else if (insert !== r.insert) {
          echo = insert ? 'insert' : 'overwrite';
          newEcho = true;
        }
        r.field = at;
        r.fieldText = fieldText;
        r.insert = insert;
      } else {
        r.field = '';
        r.question = '';
      }
      return {
        page: r.page, question: r.question, menu: menuItemOf(screen), message: message, echo: echo,
        newQuestion: newQuestion, newEcho: newEcho,
      };
    },
  };
})();
