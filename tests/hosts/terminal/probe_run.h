// The probe program (terminal_probe) run in a pseudo-terminal: its report file read back.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/hosts/terminal/pty_terminal.h"

namespace terminal_test {

inline std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class Probe {
 public:
  explicit Probe(const std::string& name, PtyOptions options = {}) {
    char pattern[] = "/tmp/veq-probe-XXXXXX";
    directory_ = mkdtemp(pattern);
    file_ = directory_ + "/report";
    options.Args = {name, file_};
    options.Directory = directory_;
    pty_ = std::make_unique<PtyTerminal>(VEQ_PROBE_PATH, options);
  }
  ~Probe() {
    pty_.reset();
    std::string command = "rm -rf " + directory_;
    if (system(command.c_str()) != 0) ADD_FAILURE() << command;
  }
  PtyTerminal& T() { return *pty_; }
  std::vector<std::string> Lines() const { return ReadLines(file_); }
  bool WaitForLines(size_t count, int timeout_ms = 10000) {
    return pty_->WaitFor([&] { return Lines().size() >= count; }, timeout_ms);
  }

 private:
  std::string directory_, file_;
  std::unique_ptr<PtyTerminal> pty_;
};

// How the screen after the start's queries (the output from the device-attributes query on)
// draws its colours: "24-bit", "256", "palette" (16 colour numbers, entries set by OSC 4) or
// "16".
inline const char* DepthOf(const std::string& screen) {
  bool direct = screen.find("8;2;") != std::string::npos;
  bool indexed = screen.find("8;5;") != std::string::npos;
  bool palette = screen.find("\x1b]4;0;rgb:") != std::string::npos;
  return direct && !indexed ? "24-bit" : indexed && !direct ? "256" : palette ? "palette" : "16";
}

}  // namespace terminal_test
