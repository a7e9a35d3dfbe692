// Key names for test scripts, each as the (character, scan code) pair a PC keyboard gives: a
// PC key's name, with "Shift+", "Ctrl+" or "Alt+" before it for that form of the key.
#include <string>

#include "hosts/headless/headless.h"
#include "platform/pc_keys.h"

namespace headless {
namespace {

struct Named {
  const char* Name;
  pc::Key Key;
};

constexpr Named kNamed[] = {
    {"Enter", pc::Key::Enter}, {"Esc", pc::Key::Esc},
    {"Tab", pc::Key::Tab},     {"Backspace", pc::Key::Backspace},
    {"Space", pc::Key::Space}, {"Home", pc::Key::Home},
    {"Up", pc::Key::Up},       {"PgUp", pc::Key::PgUp},
    {"Left", pc::Key::Left},   {"Right", pc::Key::Right},
    {"End", pc::Key::End},     {"Down", pc::Key::Down},
    {"PgDn", pc::Key::PgDn},   {"Ins", pc::Key::Ins},
    {"Del", pc::Key::Del},     {"PrtSc", pc::Key::PrintScreen},
    {"F1", pc::Key::F1},       {"F2", pc::Key::F2},
    {"F3", pc::Key::F3},       {"F4", pc::Key::F4},
    {"F5", pc::Key::F5},       {"F6", pc::Key::F6},
    {"F7", pc::Key::F7},       {"F8", pc::Key::F8},
    {"F9", pc::Key::F9},       {"F10", pc::Key::F10},
    {"F11", pc::Key::F11},     {"F12", pc::Key::F12},
};

struct Prefix {
  std::string_view Text;
  pc::KeyForm Form;
};
constexpr Prefix kPrefixes[] = {
    {"Shift+", pc::KeyForm::Shift}, {"Ctrl+", pc::KeyForm::Ctrl}, {"Alt+", pc::KeyForm::Alt}};

// The key a name without its prefix stands for: a named key, or the typing key of a letter,
// digit or other character of its own (the letter in either case).
pc::Key KeyNamed(std::string_view name) {
  for (const Named& n : kNamed)
    if (name == n.Name) return n.Key;
  if (name.size() == 1) return pc::TypingKey(static_cast<uint8_t>(name[0]));
  return pc::Key::None;
}

}  // namespace

KeyStroke NamedKey(std::string_view name) {
  // A single character is typed as itself, with its key's scan code where a key types it.
  if (name.size() == 1) {
    const auto c = static_cast<uint8_t>(name[0]);
    return {c, pc::ScanCodeOfCharacter(c)};
  }
  pc::KeyForm form = pc::KeyForm::Plain;
  std::string_view key_name = name;
  for (const Prefix& p : kPrefixes) {
    if (name.substr(0, p.Text.size()) == p.Text) {
      form = p.Form;
      key_name = name.substr(p.Text.size());
      break;
    }
  }
  const pc::Key key = KeyNamed(key_name);
  const pc::KeyPair pair = pc::PairOf(key, form);
  if (pair.Given()) return {pair.Character, pair.ScanCode};
  ReportFailure("unknown key name: " + std::string(name));
  return {0, 0};
}

}  // namespace headless
