// Key names for test scripts, each as the (character, scan code) pair a PC keyboard gives.
#include <cctype>
#include <string>

#include "platform/headless/headless.h"

namespace headless {
namespace {

struct Named {
  const char* Name;
  // Character is 0 for keys that give no character, so the scan code alone tells them apart: Up is
  // (0, 72), Down (0, 80).
  uint8_t Character, ScanCode;
};

// Matched whole and case-sensitively before any rule in NamedKey. F11 and F12 stand here, plain
// and shifted, because their codes don't continue the runs computed for F1 to F10.
constexpr Named kNamed[] = {
    {"Enter", 13, 0x1C},    {"Esc", 27, 0x01},     {"Tab", 9, 0x0F},       {"Shift+Tab", 0, 15},
    {"Backspace", 8, 0x0E}, {"Space", 32, 0x39},   {"Home", 0, 71},        {"Up", 0, 72},
    {"PgUp", 0, 73},        {"Left", 0, 75},       {"Right", 0, 77},       {"End", 0, 79},
    {"Down", 0, 80},        {"PgDn", 0, 81},       {"Ins", 0, 82},         {"Del", 0, 83},
    {"Ctrl+PrtSc", 0, 114}, {"Ctrl+Left", 0, 115}, {"Ctrl+Right", 0, 116}, {"Ctrl+End", 0, 117},
    {"Ctrl+PgDn", 0, 118},  {"Ctrl+Home", 0, 119}, {"Ctrl+PgUp", 0, 132},  {"F11", 0, 133},
    {"F12", 0, 134},        {"Shift+F11", 0, 135}, {"Shift+F12", 0, 136},  {"Ctrl+F11", 0, 137},
    {"Ctrl+F12", 0, 138},   {"Alt+F11", 0, 139},   {"Alt+F12", 0, 140},    {"Alt+-", 0, 130},
    {"Alt+=", 0, 131},
};

// Scan codes of the letter keys A..Z and the digit keys 0..9.
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// Indexed by the digit's value, so 0 comes first with 11, though its key lies after the 9.
constexpr uint8_t kDigitScan[10] = {11, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Upper and lower case share a key and so a scan code; punctuation gets 0.
uint8_t ScanOf(char c) {
  if (std::isalpha(static_cast<unsigned char>(c)))
    return kLetterScan[std::toupper(static_cast<unsigned char>(c)) - 'A'];
  if (std::isdigit(static_cast<unsigned char>(c))) return kDigitScan[c - '0'];
  if (c == ' ') return 0x39;
  return 0;
}

}  // namespace

KeyStroke NamedKey(std::string_view name) {
  for (const Named& n : kNamed)
    if (name == n.Name) return {n.Character, n.ScanCode};
  // The character keeps its case: "a" gives (97, 30), "A" (65, 30).
  if (name.size() == 1) return {static_cast<uint8_t>(name[0]), ScanOf(name[0])};
  auto suffix_number = [&](std::string_view prefix, int& number) {
    if (name.substr(0, prefix.size()) != prefix) return false;
    std::string rest(name.substr(prefix.size()));
    // The digit in front and the limit of two characters keep std::stoi from throwing.
    if (rest.empty() || rest.size() > 2 || !std::isdigit(static_cast<unsigned char>(rest[0])))
      return false;
    number = std::stoi(rest);
    return true;
  };
  int f = 0;
  // F1 gives 59 and F10 68; the shifted runs below work alike, from 84, 94 and 104.
  if (suffix_number("F", f) && f >= 1 && f <= 10) return {0, static_cast<uint8_t>(58 + f)};
  if (suffix_number("Shift+F", f) && f >= 1 && f <= 10) return {0, static_cast<uint8_t>(83 + f)};
  if (suffix_number("Ctrl+F", f) && f >= 1 && f <= 10) return {0, static_cast<uint8_t>(93 + f)};
  if (suffix_number("Alt+F", f) && f >= 1 && f <= 10) return {0, static_cast<uint8_t>(103 + f)};
  if (name.size() == 5 && name.substr(0, 4) == "Alt+") {
    char c = name[4];
    if (std::isalpha(static_cast<unsigned char>(c))) return {0, ScanOf(c)};
    // Alt+1 gives 120 and Alt+9 128; Alt+0 follows with 129.
    if (c >= '1' && c <= '9') return {0, static_cast<uint8_t>(120 + (c - '1'))};
    if (c == '0') return {0, 129};
  }
  if (name.size() == 6 && name.substr(0, 5) == "Ctrl+" &&
      std::isalpha(static_cast<unsigned char>(name[5]))) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[5])));
    // Control characters count from A = 1 in either case: "Ctrl+c" gives (3, 46).
    return {static_cast<uint8_t>(c - 'A' + 1), ScanOf(c)};
  }
  ReportFailure("unknown key name: " + std::string(name));
  return {0, 0};
}

}  // namespace headless
