// Drives whole applications through the headless program: from the title page to a form, every
// field typed from a table of answers (each field checked as it opens), and the closing pages.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/headless.h"

namespace forms_test {

enum class FieldType { Text, Number, YesNo };

// One field of a form as the applicant sees it: its question (empty for the second and third
// fields of a list), the field's first cell and width, and what it shows when it opens.
struct FieldLayout {
  std::string_view Prompt;
  int PromptCol, PromptRow;
  int Col, Row, Width;
  FieldType Type;
  std::string_view Opens = "";
  std::string_view SecondPrompt = "";  // a second line of the question, shown before the field
  int SecondCol = 0, SecondRow = 0;
};

struct FormLayout {
  std::string_view Title;
  int TitleCol;
  std::vector<FieldLayout> Fields;  // in the order they are asked, all three pages
  size_t Page2, Page3;              // index of the first field of pages 2 and 3
};

// The layout of the form of a position, 1..7.
const FormLayout& LayoutOf(int position);

// From the program's start: the title page, Apply on the main menu, the position's button on
// the position menu; returns once the form's first field is open.
void OpenForm(headless::Session& s, int position);

// Runs until field index of the form is open and checks it: its question in white, its cells
// in the field colours showing what it opens with, the cursor in it; at the first field of a
// page also the bare form around it (the answers of the page before wiped) and the title.
bool WaitForField(headless::Session& s, int position, size_t index);

// Types the answers into the fields first, first + 1, ...: a text or a number is typed and
// ended with Enter (an empty one is Enter alone); a yes/no answer "Y", "N", "y" or "n" is the
// one key that ends the field, and an empty one is Enter.
void AnswerFields(headless::Session& s, int position, size_t first,
                  const std::vector<std::string>& answers);

// The whole form: OpenForm, then every answer.
void MakeApplication(headless::Session& s, int position, const std::vector<std::string>& answers);

// The closing pages: the thank-you page until Enter, the board page until a key; the exit code.
int FinishRun(headless::Session& s);

// Lines joined, each ended by CR LF.
std::string CrLfLines(const std::vector<std::string>& lines);
std::string ReadWholeFile(const std::filesystem::path& path);
// The names in a directory, sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& dir);

// Holds the process's file size limit low while it lives, so that writing more than a few bytes
// fails as on a full disk; the signal such a write raises is ignored so that the write reports
// the error. A program started meanwhile inherits the limit.
class SmallDisk {
 public:
  SmallDisk();
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

 private:
  rlimit saved_{};
  sighandler_t old_handler_ = SIG_DFL;
};

// The screen holds the image everywhere, except in the cells the test names.
struct CellRange {
  int Col, Row, Width;
};
bool ShowsImageExcept(const headless::Session& s, const uint8_t* image,
                      const std::vector<CellRange>& skip);

}  // namespace forms_test
