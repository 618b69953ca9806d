#error "Darwin has no <malloc.h>: use malloc_size from <malloc/malloc.h>."
