// Writes game B's development disc into the folder given (made when missing), for the app's
// whole-program runs in the phone shell.
#include <sys/stat.h>

#include <cstdio>

#include "tests/gameb/platform/dev_image.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: phone_dev_disc FOLDER\n", stderr);
    return 2;
  }
  mkdir(argv[1], 0755);
  write_dev_disc(argv[1]);
  return 0;
}
