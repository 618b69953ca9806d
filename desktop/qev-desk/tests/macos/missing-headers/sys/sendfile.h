#error "Darwin has no <sys/sendfile.h>: Darwin's sendfile lives in <sys/socket.h> and only sends a file to a socket."
