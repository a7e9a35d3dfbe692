// A program for the allocation counter's own test, to preload the counter into. Its own code
// allocates exactly kOwnBlocks blocks; a child made by fork allocates more, and so do the
// programs it starts (itself again, as "child"): one given the environment as it stands, one
// given the counter's variables back (NAME=VALUE arguments), as a program that hands on an
// environment of its own making would. Each child writes what it found in its environment.
// Only stdout's writes and no stdio: what the C library allocates for the program counts as
// the program's.
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kOwnBlocks = 5;
constexpr int kChildBlocks = 1000;

void Allocate(int blocks) {
  for (int i = 0; i < blocks; ++i) {
    void* volatile block = malloc(16);
    free(block);
  }
}

void Say(const char* text) {
  if (write(STDOUT_FILENO, text, strlen(text)) < 0) _exit(3);
}

void SayVariable(const char* name) {
  const char* value = getenv(name);
  Say(name);
  Say("=");
  Say(value ? value : "(none)");
  Say("\n");
}

bool Wait(pid_t child) {
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

pid_t Start(const char* self, char* const* environment) {
  const pid_t child = fork();
  if (child == 0) {
    char mode[] = "child";
    char* arguments[] = {const_cast<char*>(self), mode, nullptr};
    execve(self, arguments, environment);
    _exit(127);
  }
  return child;
}

}  // namespace

extern char** environ;

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "child") == 0) {
    const char* const names[] = {"LD_PRELOAD", "VEQ_ALLOCATION_COUNT", "VEQ_ALLOCATION_SITES"};
    for (const char* name : names) SayVariable(name);
    Allocate(kChildBlocks);
    return 0;
  }
  Allocate(kOwnBlocks);
  const pid_t forked = fork();
  if (forked == 0) {
    Allocate(kChildBlocks);
    _exit(0);
  }
  if (!Wait(forked)) return 1;
  if (!Wait(Start(argv[0], environ))) return 1;
  char* given[8] = {};
  for (int i = 1; i < argc && i < 8; ++i) given[i - 1] = argv[i];
  return Wait(Start(argv[0], given)) ? 0 : 1;
}
