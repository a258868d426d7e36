/*
 * Passes the command line to start_program and returns its exit status.
 */
#include "shell/startup.h"

int main(int argc, char** argv) {
  return tovek::start_program(argc, argv);
}
