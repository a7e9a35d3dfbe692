// The typed text fields: plain text, capitals, letters, and the yes/no field.
#include "input/typed_fields.h"

#include "input/field_placement.h"
#include "input/line_editor.h"

namespace {

void EditTextField(uint8_t col, uint8_t row, uint8_t width, const String& label, uint8_t frame,
                   FieldKind kind, String80& target) {
  const FieldPlace place = PlaceTypedField(col, row, width, label, frame);
  String text = target;
  EditField(place.Column, place.Row, width, EditorSettings.FieldFg, EditorSettings.FieldBg, kind,
            text);
  target = text;
}

}  // namespace

void ReadText(uint8_t col, uint8_t row, uint8_t width, const String& label, uint8_t frame,
              String80& target) {
  EditTextField(col, row, width, label, frame, KindText, target);
}

void ReadCaps(uint8_t col, uint8_t row, uint8_t width, const String& label, uint8_t frame,
              String80& target) {
  // The old value shows in capitals from the start.
  target = UpperCase(target);
  EditTextField(col, row, width, label, frame, KindCaps, target);
}

void ReadLetters(uint8_t col, uint8_t row, uint8_t width, const String& label, uint8_t frame,
                 String80& target) {
  EditTextField(col, row, width, label, frame, KindLetters, target);
}

void ReadYesNo(uint8_t col, uint8_t row, const String& label, uint8_t frame, uint8_t& target) {
  String text = target ? "Y" : "N";
  // The answer is always typed over, whatever mode fields start in.
  const bool insert_mode = EditorSettings.InsertMode;
  EditorSettings.InsertMode = false;
  const FieldPlace place = PlaceTypedField(col, row, 1, label, frame);
  EditField(place.Column, place.Row, 1, EditorSettings.FieldFg, EditorSettings.FieldBg, KindYesNo,
            text);
  EditorSettings.InsertMode = insert_mode;
  target = text == "Y" ? 1 : 0;
}
