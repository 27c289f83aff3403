// The app's process: the phone shell runs until its window closes (or, with
// no display, until the app's entry returns); standard output and error are
// flushed and the process ends without static destructors, since the other
// builds' threads may still be running.
#include <cstdio>
#include <cstdlib>

#include "phone/app.h"

int main(int argc, char** argv) {
  const int rc = phone_run(argc, argv, nullptr);
  fflush(stdout);
  fflush(stderr);
  _Exit(rc);
}
