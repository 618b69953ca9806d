#error "Darwin has no <pty.h>: use openpty from <util.h>."
