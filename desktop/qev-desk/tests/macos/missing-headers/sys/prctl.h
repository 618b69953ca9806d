#error "Darwin has no <sys/prctl.h>: use pthread_setname_np for thread names."
