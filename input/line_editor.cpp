// The one-line field editor: draws a field, takes keys from the key reader, edits the text in
// insert or overwrite mode by the field's kind, and leaves the cursor as it found it.
#include "input/line_editor.h"

#include "input/cursor.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "screen/screen_writer.h"

// Edits one field at a time: EditField fills a local FieldState, then alternates GetKey and
// HandleKey until Done is set. The caller's string is written only when an exit key, or N or Y in
// a yes/no field, ends the edit; an accepted Esc outside the exit set leaves it alone. LastExitKey
// tells the caller which key ended the edit. EditorStart must run first, because it sets the
// defaults and makes Enter an exit key.
VEQ_STATE EditorSettingsRecord EditorSettings;
VEQ_STATE KeyCode LastExitKey;

namespace {

constexpr KeyCode kBackspace = 8, kEnter = 13, kEsc = 27;
constexpr KeyCode kHome = 199, kLeft = 203, kRight = 205, kEnd = 207, kIns = 210, kDel = 211;
constexpr KeyCode kAltD = 160;

// The field being edited; lives for one EditField call.
struct FieldState {
  String Text;
  uint8_t Column, Row, Width;
  uint8_t Attr;
  FieldKind Kind;
  // Stays within 1 to Width and at most one past the end of Text; a full field keeps it on the
  // last cell.
  uint8_t Cursor;  // position in Text, from 1
  bool Insert;
  bool FirstKey;
  bool Done;
};

bool IsExitKey(KeyCode key) {
  return (EditorSettings.ExitKeys[key / 8] >> (key % 8)) & 1;
}

bool IsPunctuation(KeyCode k) {
  return (k >= 33 && k <= 42) || k == 44 || k == 47 || (k >= 58 && k <= 64) ||
         (k >= 91 && k <= 96) || (k >= 123 && k <= 126);
}

// Space and the letters other than N and Y, which have rules of their own.
bool IsPlainLetter(KeyCode k) {
  // Lowercase n and y do count here. In the caps and yes/no kinds they never arrive, because
  // EditField has raised them to capitals.
  return k == 32 || (k >= 65 && k <= 77) || (k >= 79 && k <= 88) || k == 90 ||
         (k >= 97 && k <= 122);
}

bool TextKind(FieldKind kind) {
  return kind == KindText || kind == KindCaps;
}

// The text padded with the pad character to the field's width; never wider than the field.
void DrawText(const FieldState& f, const String& text) {
  String shown;
  for (int i = 0; i < text.size() && i < f.Width; ++i) shown.Append(text[i]);
  while (shown.size() < f.Width) shown.Append(EditorSettings.PadChar);
  WriteAt(f.Column, f.Row, f.Attr, shown);
}

void PlaceFieldCursor(const FieldState& f) {
  PlaceCursor(static_cast<uint8_t>(f.Column + f.Cursor - 1), f.Row);
}

void Draw(const FieldState& f) {
  DrawText(f, f.Text);
  PlaceFieldCursor(f);
}

void ModeCursor(bool insert) {
  if (insert) {
    CursorHalf();
  } else {
    CursorUnderline();
  }
}

// Position pos counts from 1.
void DeleteAt(String& text, int pos) {
  if (pos < 1 || pos > text.size()) return;
  for (int i = pos - 1; i + 1 < text.size(); ++i) text[i] = text[i + 1];
  text.Truncate(text.size() - 1);
}

void InsertAt(String& text, int pos, uint8_t c) {
  if (text.size() >= String::capacity()) return;
  text.Append(c);
  // Append makes room, then the tail moves right from its end so nothing is overwritten before it
  // is copied: C at position 3 of "ABD" gives "ABDD" and then "ABCD".
  for (int i = text.size() - 1; i > pos - 1; --i) text[i] = text[i - 1];
  text[pos - 1] = c;
}

void Clear(FieldState& f) {
  f.Text.Truncate(0);
  f.Cursor = 1;
  Draw(f);
}

void Type(FieldState& f, uint8_t c, bool may_clear) {
  if (may_clear && f.FirstKey && EditorSettings.ReplaceOnFirstKey) Clear(f);
  if (f.Insert) {
    if (f.Text.size() >= f.Width) return;  // a full field drops the character silently
    InsertAt(f.Text, f.Cursor, c);
  } else {
    // Overwriting is a delete followed by an insert. Past the end DeleteAt does nothing and the
    // character is appended; on the last cell typing goes on replacing it, as the cursor cannot
    // advance.
    DeleteAt(f.Text, f.Cursor);
    InsertAt(f.Text, f.Cursor, c);
  }
  if (f.Cursor < f.Width) ++f.Cursor;
  Draw(f);
}

void TypeOrRefuse(FieldState& f, uint8_t c, bool accepted) {
  if (accepted) {
    Type(f, c, true);
  } else {
    ErrorBeep();
  }
}

// Acts on one key; the first matching rule wins, the exit keys before all others.
void HandleKey(FieldState& f, KeyCode key, String& variable) {
  const FieldKind kind = f.Kind;
  // Tested first, so a key in the exit set loses its editing meaning; leaving this way stores the
  // text in the caller's string.
  if (IsExitKey(key)) {
    f.Done = true;
    variable = f.Text;
  } else if (key == kMouseRight || key == kRight) {
    if (f.Cursor < f.Width && f.Cursor <= f.Text.size()) {
      ++f.Cursor;
      PlaceFieldCursor(f);
    }
  } else if (key == kMouseLeft || key == kLeft) {
    if (f.Cursor > 1) {
      --f.Cursor;
      PlaceFieldCursor(f);
    }
  } else if (key == kHome) {
    f.Cursor = 1;
    PlaceFieldCursor(f);
  } else if (key == kEnd) {
    if (f.Cursor < f.Width)
      f.Cursor = f.Text.size() < f.Width ? static_cast<uint8_t>(f.Text.size() + 1) : f.Width;
    PlaceFieldCursor(f);
  } else if (key == kIns) {
    if (kind != KindYesNo) {
      f.Insert = !f.Insert;
      ModeCursor(f.Insert);
    }
  } else if (key == kDel) {
    if (f.Cursor <= f.Text.size()) {
      DeleteAt(f.Text, f.Cursor);
      Draw(f);
    }
  } else if (key == kBackspace) {
    if (f.Cursor > 1) {
      --f.Cursor;
      DeleteAt(f.Text, f.Cursor);
      Draw(f);
    }
  } else if (key == kAltD) {
    Clear(f);
  } else if (key == kEsc) {
    if (EditorSettings.EscapeAccepted) {
      f.Done = true;
    } else {
      ErrorBeep();
    }
  } else if (IsPunctuation(key) || key == '.') {
    TypeOrRefuse(f, key, TextKind(kind));
  } else if (key == '+' || key == '-') {
    // A number takes a sign only in its first position. ReadNumber still checks the finished text,
    // since a lone sign can be left behind.
    TypeOrRefuse(f, key, TextKind(kind) || (kind == KindNumber && f.Cursor == 1));
  } else if (key >= '0' && key <= '9') {
    TypeOrRefuse(f, key, TextKind(kind) || kind == KindNumber);
  } else if (IsPlainLetter(key)) {
    TypeOrRefuse(f, key, TextKind(kind) || kind == KindLetters);
  } else if (key == 'N' || key == 'Y') {
    if (kind == KindNumber) {
      ErrorBeep();
    } else {
      // With may_clear false, N and Y never trigger the first-key replacement. In a yes/no field
      // they also end the edit without Enter.
      Type(f, key, false);
      if (kind == KindYesNo) {
        f.Done = true;
        variable = f.Text;
      }
    }
  } else if (key == kMouseUp || key == kMouseDown) {
    // vertical mouse moves have no meaning inside a field
  } else {
    ErrorBeep();
  }
}

}  // namespace

void EditorStart() {
  EditorSettings = {};
  EditorSettings.PadChar = 250;
  EditorSettings.EscapeAccepted = true;
  EditorSettings.BeepOnError = true;
  EditorSettings.InsertMode = false;
  EditorSettings.AllowEmptyNumber = true;
  EditorSettings.ReplaceOnFirstKey = false;
  EditorSettings.BlankZero = true;
  EditorSettings.FieldFg = 0;
  EditorSettings.FieldBg = 7;
  EditorSettings.MessageFg = VideoState.AdapterSegment == pc::kMonoTextSegment ? 15 : 12;
  EditorSettings.MessageBg = 0;
  EditorSettings.MessageRow = 0;
  EditorSettings.LabelFg = 15;
  EditorSettings.LabelBg = 0;
  EditorSettings.FrameFg = 15;
  EditorSettings.FrameBg = 0;
  // Enter is code 13, so this sets bit 5 of byte 1. Further exit keys must be added after this
  // call, which empties the set above.
  EditorSettings.ExitKeys[kEnter / 8] = static_cast<uint8_t>(1 << (kEnter % 8));
}

void EditField(uint8_t col, uint8_t row, uint8_t width, uint8_t fore, uint8_t back, FieldKind kind,
               String& text) {
  FieldState f{};
  // The field always lies whole within one row of the screen.
  f.Width = width < 1 ? 1 : (width > 80 ? 80 : width);
  f.Column = col < 1 ? 1 : col;
  f.Row = row < 1 ? 1 : (row > 25 ? 25 : row);
  // Column 79 with width 10 would reach 88, so it moves to 71 and fills 71 to 80.
  if (f.Column + f.Width - 1 > 80) f.Column = static_cast<uint8_t>(81 - f.Width);
  f.Attr = MakeAttr(fore, back);
  f.Kind = kind;

  f.Text = text;
  f.Text.Truncate(f.Width);
  f.Cursor = f.Text.size() < f.Width ? static_cast<uint8_t>(f.Text.size() + 1) : f.Width;
  f.Insert = EditorSettings.InsertMode;
  f.Done = false;

  uint8_t old_col, old_row, old_start, old_end;
  GetCursor(old_col, old_row, old_start, old_end);
  // Must follow GetCursor, or the shape restored at the end would be the editor's own.
  ModeCursor(EditorSettings.InsertMode);
  Draw(f);
  f.FirstKey = true;

  KeyCode key = 0;
  while (!f.Done) {
    key = GetKey();
    if ((kind == KindCaps || kind == KindYesNo) && key >= 'a' && key <= 'z')
      key = static_cast<KeyCode>(key - 'a' + 'A');
    HandleKey(f, key, text);
    // Any key ends the first-key state, so an arrow pressed first keeps the old text from being
    // replaced.
    f.FirstKey = false;
  }

  LastExitKey = key;
  // Draws the caller's string, not f.Text: after an Esc that abandons the edit the field shows its
  // old value again.
  DrawText(f, text);
  PlaceCursor(old_col, old_row);
  SetCursorShape(old_start, old_end);
}

void ErrorBeep() {
  if (!EditorSettings.BeepOnError) return;
  pc::Sound(500);
  pc::Delay(50);
  pc::NoSound();
}
