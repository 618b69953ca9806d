#include "startup/startup.hpp"

int main(int argc, char** argv) {
  return qev::app::run(argc, argv);
}
