#error "Darwin has no <sys/epoll.h>: use kqueue and kevent from <sys/event.h>."
