// The whole-number field: the value checked against its bounds, a message until a key while it
// is wrong, and the field edited again.
#include <cstdint>

#include "input/field_placement.h"
#include "input/line_editor.h"
#include "input/typed_fields.h"

namespace {

constexpr KeyCode kEsc = 27;

// An optional + or - followed by one or more digits. The magnitude stops growing past what any
// 16-bit bound can hold, so a long text of digits reads as out of range, never as a wrapped
// value.
bool ReadWholeNumber(const String& text, int32_t& value) {
  int i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;
  int32_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > 99999) magnitude = 99999;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

void ReadNumber(uint8_t col, uint8_t row, uint8_t width, const String& label, uint8_t frame,
                int16_t& target, int16_t low, int16_t high) {
  // An upper bound of 0 means no upper limit; then a lower bound not below the upper bound means
  // no lower limit. Bounds of 0 and 0 take the whole 16-bit range.
  const bool whole_range = low == 0 && high == 0;
  if (high == 0) high = INT16_MAX;
  if (low >= high || whole_range) low = INT16_MIN;
  if (target < low || target > high) target = low;

  String text;
  if (target != 0 || !EditorSettings.BlankZero) text = IntToStr(target);

  const FieldPlace place = PlaceTypedField(col, row, width, label, frame);
  const uint8_t message_row = MessageRowFor(place.Row);
  for (;;) {
    EditField(place.Column, place.Row, width, EditorSettings.FieldFg, EditorSettings.FieldBg,
              KindNumber, text);
    if (LastExitKey == kEsc && EditorSettings.EscapeAccepted) return;
    if (text.empty() && EditorSettings.AllowEmptyNumber) return;

    int32_t value = 0;
    KeyCode key = 0;
    if (!ReadWholeNumber(text, value)) {
      ShowInvalidNumber(message_row, key);
    } else if (value < low || value > high) {
      ShowRangeError(message_row, IntToStr(low), IntToStr(high), key);
    } else {
      target = static_cast<int16_t>(value);
      return;
    }
    // Esc at a message throws the typed text away and shows the value again.
    if (key == kEsc) text = IntToStr(target);
  }
}
