// A form page as a table of questions, asked one after the other.
#pragma once

#include <cstdint>

#include "forms/application_record.h"
#include "platform/short_string.h"

// The field operation that takes a question's answer.
enum FieldOperation : uint8_t {
  FieldNone,      // the prompt alone (a second line of a question)
  FieldText,      // ReadText
  FieldCaps,      // ReadCaps
  FieldLetters,   // ReadLetters
  FieldYesNo,     // ReadYesNo
  FieldNumber,    // ReadNumber
  FieldTextList,  // ReadText three times, on the field's row and the two rows below
};

// Where an answer goes in the application record; only the member of the field's kind is set.
struct AnswerTarget {
  String80* Text = nullptr;  // the first of the three for a list
  uint8_t* Flag = nullptr;
  int16_t* Number = nullptr;
};

constexpr AnswerTarget Into(String80& text) {
  return {.Text = &text};
}
constexpr AnswerTarget Into(String80 (&list)[3]) {
  return {.Text = &list[0]};
}
constexpr AnswerTarget Into(uint8_t& flag) {
  return {.Flag = &flag};
}
constexpr AnswerTarget Into(int16_t& number) {
  return {.Number = &number};
}

struct Question {
  const char* Prompt;
  uint8_t PromptCol, PromptRow;
  FieldOperation Operation;
  uint8_t FieldCol, FieldRow;
  uint8_t Width;  // 1 for a yes/no field, which takes no width
  AnswerTarget Target;
  int16_t Low = 0, High = 0;  // the range of a number
};

struct FormPage {
  const Question* Questions;
  uint8_t Count;
};

template <int N>
constexpr FormPage PageOf(const Question (&questions)[N]) {
  return {questions, static_cast<uint8_t>(N)};
}

// Asks the page's questions in order: each prompt glows in, then its field is edited until
// it is ended. With flush_first, the keys typed before the first field opens are thrown away.
void AskPage(const FormPage& page, bool flush_first);

// Page 3 of the form of a position, 1..7.
const FormPage& PositionPage(uint8_t position);
