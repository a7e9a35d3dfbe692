// Small helpers to compare blocks of text that are laid out differently.
#pragma once

#include <string>

namespace programs_test {

// The text between the first `start` and the next `end` after it ("" when either is missing).
inline std::string Section(const std::string& text, const std::string& start,
                           const std::string& end) {
  size_t from = text.find(start);
  if (from == std::string::npos) return "";
  from += start.size();
  size_t to = text.find(end, from);
  return to == std::string::npos ? "" : text.substr(from, to - from);
}

// The words of a text with single blanks between them: layout does not count.
inline std::string Words(const std::string& text) {
  std::string words;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n' || c == '\t';
    if (blank) {
      if (!words.empty() && words.back() != ' ') words.push_back(' ');
    } else {
      words.push_back(c);
    }
  }
  if (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

}  // namespace programs_test
