// The one-line field editor and its global settings.
#pragma once

#include <cstdint>

#include "input/key_reader.h"
#include "platform/short_string.h"

enum FieldKind : uint8_t {
  KindText = 1,
  KindCaps = 2,
  KindYesNo = 3,
  KindLetters = 4,
  KindNumber = 5,
};

struct EditorSettingsRecord {
  uint8_t PadChar;
  bool EscapeAccepted;
  bool BeepOnError;
  bool InsertMode;
  bool AllowEmptyNumber;
  bool ReplaceOnFirstKey;
  bool BlankZero;
  uint8_t FieldFg, FieldBg;
  uint8_t MessageFg, MessageBg;
  uint8_t MessageRow;
  uint8_t LabelFg, LabelBg;
  uint8_t FrameFg, FrameBg;
  uint8_t ExitKeys[32];  // set of KeyCode, bit k % 8 of byte k / 8
};
extern EditorSettingsRecord EditorSettings;
extern KeyCode LastExitKey;

void EditorStart();
void EditField(uint8_t col, uint8_t row, uint8_t width, uint8_t fore, uint8_t back, FieldKind kind,
               String& text);
void ErrorBeep();
