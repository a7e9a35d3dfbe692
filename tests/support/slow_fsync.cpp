// Preloaded into a real program by the tests that end it while its report is being written:
// fsync first makes the file named by VEQ_FSYNC_BEGUN, so that the test knows the write has
// begun, and then waits 20 seconds before it flushes, signals or no signals, so that the test
// can end the program in the middle of the write.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

extern "C" int fsync(int fd) {
  if (const char* begun = getenv("VEQ_FSYNC_BEGUN")) {
    int note = open(begun, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (note >= 0) close(note);
    struct timespec left = {20, 0};
    while (nanosleep(&left, &left) != 0) {
    }
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}
