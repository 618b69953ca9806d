#pragma once

#include <sys/types.h>

#include <cstddef>

// The socket calls the tests need, in the form every POSIX system
// has: Darwin lacks accept4, pipe2, SOCK_CLOEXEC, SOCK_NONBLOCK and
// MSG_NOSIGNAL, so descriptors get their flags from fcntl afterwards.
namespace qev::testing {

// A TCP socket that is not inherited by child processes; -1 on failure.
int stream_socket();
// The next connection on the listener, not inherited; -1 on failure.
int accept_connection(int listener);
void set_nonblocking(int fd);
// Sends without the process dying of SIGPIPE when the peer has gone.
ssize_t send_quietly(int fd, const void* data, std::size_t size);

}  // namespace qev::testing
