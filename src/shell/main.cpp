/*
 * Hands the command line to quorvelMain() and returns its exit code.
 */
#include "shell/app_main.h"

int main(int argc, char** argv) {
  return quorvel::quorvelMain(argc, argv);
}
