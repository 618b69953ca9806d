// Prints what the running executable's location tells about its package.
#include <iostream>

#include "core/bundle.hpp"

int main() {
  std::cout << qev::host::running_bundled() << "\n" << qev::host::dest_app() << "\n";
}
