#error "Darwin has no <sys/inotify.h>: use FSEvents, or kqueue EVFILT_VNODE."
