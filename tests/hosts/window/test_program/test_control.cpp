/*
 * Carries text lines between a test and the window program over two file descriptors named in an
 * environment variable. A reader thread splits the input into commands, queues them under a mutex
 * and pushes an SDL event, on which the window's thread drains the queue with NextCommand. Replies
 * are written directly by the calling thread.
 */
#include "tests/hosts/window/test_program/test_control.h"

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace window {

TestControl* TestControl::FromEnvironment() {
  // "3,4" means read from 3 and write to 4.
  const char* fds = std::getenv(kTestControlVariable);
  int in = -1, out = -1;
  if (!fds || std::sscanf(fds, "%d,%d", &in, &out) != 2 || in < 0 || out < 0) return nullptr;
  const uint32_t wake = SDL_RegisterEvents(1);
  if (wake == static_cast<uint32_t>(-1)) return nullptr;
  return new TestControl(in, out, wake);
}

TestControl::TestControl(int in, int out, uint32_t wake_event)
    : in_(in), out_(out), wake_event_(wake_event), reader_([this] { ReadLoop(); }) {}

TestControl::~TestControl() {
  stop_ = true;
  reader_.join();
}

void TestControl::ReadLoop() {
  std::string partial;
  char buffer[4096];
  while (!stop_) {
    pollfd p{in_, POLLIN, 0};
    // The 50 ms timeout lets the loop notice stop_, so the destructor's join ends without input.
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = read(in_, buffer, sizeof buffer);
    if (n <= 0) return;
    partial.append(buffer, static_cast<size_t>(n));
    size_t end;
    bool any = false;
    // "key a\nty" queues "key a" and keeps "ty" for the next read.
    while ((end = partial.find('\n')) != std::string::npos) {
      std::lock_guard<std::mutex> lock(mutex_);
      commands_.push_back(partial.substr(0, end));
      partial.erase(0, end + 1);
      any = true;
    }
    // One event may stand for several commands, so its receiver must call NextCommand until it
    // returns false.
    if (any) {
      SDL_Event wake{};
      wake.type = wake_event_;
      SDL_PushEvent(&wake);
    }
  }
}

bool TestControl::NextCommand(std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (commands_.empty()) return false;
  line = std::move(commands_.front());
  commands_.pop_front();
  return true;
}

void TestControl::Reply(const std::string& line) {
  // Both the window's and the program's threads reply; the lock keeps their lines whole.
  std::lock_guard<std::mutex> lock(reply_mutex_);
  std::string text = line + "\n";
  const char* p = text.data();
  size_t left = text.size();
  // write may accept only part of the line.
  while (left > 0) {
    const ssize_t n = write(out_, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace window
