#error "Darwin has no <sys/signalfd.h>: use kqueue EVFILT_SIGNAL or a dispatch signal source."
