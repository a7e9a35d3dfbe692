// The applications of the whole-program tests: for each position, the answers typed into its
// fields and the report they give.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/host.h"

namespace forms_test {

struct ApplicationCase {
  const char* Name;
  int Position;
  pc::HostDate Date;
  std::vector<std::string> Answers;  // one for every field, in the order they are asked
  std::vector<std::string> Report;
};

// Test names tell the case.
inline void PrintTo(const ApplicationCase& c, std::ostream* os) {
  *os << c.Name;
}

// One application for every position, in the order of the positions; the first is the worked
// example of an ANSi Artist made on Wednesday 15 June 1994.
const std::vector<ApplicationCase>& ApplicationCases();

// The report's date line for today, the host's local date: "-- Tuesday December 29, 2026".
std::string TodaysDateLine();

// The report's last three lines, after the given ones.
std::vector<std::string> WithFooter(std::vector<std::string> lines);

}  // namespace forms_test
