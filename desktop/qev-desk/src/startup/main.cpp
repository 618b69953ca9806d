/*
 * Passes the command line to startup::run, whose result becomes the process exit status.
 */
#include "startup/startup.hpp"

int main(int argc, char** argv) {
  return qev::startup::run(argc, argv);
}
