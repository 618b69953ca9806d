// compiler-rt's Darwin builtins are not packaged for Debian. The one the code
// calls (the version check behind @available) is defined here so that the
// cross build links; its executables never run, and on a Mac clang links its
// own builtins instead.
#include <stdint.h>
#include <stdlib.h>

int32_t __isPlatformVersionAtLeast(uint32_t platform, uint32_t major, uint32_t minor,
                                   uint32_t subminor) {
  (void)platform, (void)major, (void)minor, (void)subminor;
  abort();
}
