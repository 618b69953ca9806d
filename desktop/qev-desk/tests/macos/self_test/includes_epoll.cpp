// Fixture for the check's self-test: Darwin has no <sys/epoll.h>, and the
// check must say so.
#include <sys/epoll.h>
