// Prints what the running executable's location tells about its package.
#include <iostream>

#include "core/bundle.hpp"

int main() {
  std::cout << qev::core::running_bundled() << "\n" << qev::core::dest_app() << "\n";
}
