// Small text routines of the typed fields: centring into a width, capitals, decimal digits.
#include <cstdint>

#include "input/typed_fields.h"

String CenterPad(const String& text, uint8_t width, uint8_t fill) {
  String result;
  for (int i = 0; i < width; ++i) result.Append(fill);
  const int length = text.size();
  if (length <= width) {
    // The odd free cell goes to the right.
    const int start = (width - length) / 2;
    for (int i = 0; i < length; ++i) result[start + i] = text[i];
  } else {
    // Too long: the middle of the text, the odd extra character dropped on the right.
    const int start = (length - width) / 2;
    for (int i = 0; i < width; ++i) result[i] = text[start + i];
  }
  return result;
}

String UpperCase(const String& text) {
  String result = text;
  for (int i = 0; i < result.size(); ++i)
    if (result[i] >= 'a' && result[i] <= 'z')
      result[i] = static_cast<uint8_t>(result[i] - 'a' + 'A');
  return result;
}

String IntToStr(int32_t value) {
  // Through 64 bits so that the most negative value has a magnitude too.
  int64_t magnitude = value;
  String result;
  if (magnitude < 0) {
    result.Append('-');
    magnitude = -magnitude;
  }
  uint8_t digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<uint8_t>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  while (count > 0) result.Append(digits[--count]);
  return result;
}
