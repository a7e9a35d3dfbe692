// The glue between the headless host and GoogleTest: what the host reports (a time-out with the
// screen, an unknown key name) fails the test that is running. Linked into every test program
// as an object, so that this reporter is set before the first test starts. Every test program
// also runs with a home folder of its own, removed at its end: a report that a failure test
// has kept in the home folder never lands in the user's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "hosts/headless/headless.h"

namespace {

void FailTheRunningTest(const std::string& message) {
  ADD_FAILURE() << message;
}

const headless::FailureReporter kReplaced = headless::SetFailureReporter(FailTheRunningTest);

class OwnHome : public testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/veq-home-XXXXXX";
    if (!mkdtemp(pattern)) return;
    home_ = pattern;
    setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    if (!home_.empty()) std::filesystem::remove_all(home_, ec);
  }

 private:
  std::string home_;
};

testing::Environment* const kOwnHome = testing::AddGlobalTestEnvironment(new OwnHome);

}  // namespace
