// The glue between the headless host and GoogleTest: what the host reports (a time-out with the
// screen, an unknown key name) fails the test that is running. Linked into every test program
// as an object, so that this reporter is set before the first test starts.
#include <gtest/gtest.h>

#include <string>

#include "hosts/headless/headless.h"

namespace {

void FailTheRunningTest(const std::string& message) {
  ADD_FAILURE() << message;
}

const headless::FailureReporter kReplaced = headless::SetFailureReporter(FailTheRunningTest);

}  // namespace
