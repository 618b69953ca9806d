#error "Darwin has no <sys/eventfd.h>: use a pipe, or kqueue EVFILT_USER."
