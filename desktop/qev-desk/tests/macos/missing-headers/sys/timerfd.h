#error "Darwin has no <sys/timerfd.h>: use kqueue EVFILT_TIMER or a dispatch timer source."
