// Fixture for the check's self-test: pipe2 is Linux-only, and the check must
// name it.
#include <fcntl.h>
#include <unistd.h>

int open_pipe(int fds[2]) {
  return pipe2(fds, O_CLOEXEC);
}
