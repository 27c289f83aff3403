// The app's program until the phone shell runs it: the app's entry on a
// 16 MiB host thread, then standard output and error are flushed and the
// process ends with its result, without static destructors (other builds'
// threads may still be running).
#include <cstdio>
#include <cstdlib>

#include "app/lu_main.h"
#include "host/host.h"

namespace {

struct lu_run {
  int argc;
  char** argv;
  int result;
  host_mutex m;
  host_cond c;
  int done;
};

void* lu_thread(void* arg) {
  auto* run = static_cast<lu_run*>(arg);
  const int rc = lu_main(run->argc, run->argv);
  host_mutex_lock(run->m);
  run->result = rc;
  run->done = 1;
  host_cond_broadcast(run->c);
  host_mutex_unlock(run->m);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  lu_run run{argc, argv, 1, host_mutex_new(), host_cond_new(), 0};
  if (!run.m || !run.c || !host_thread_start_stack(lu_thread, &run, 0x1000000)) {
    fputs("lustra: could not start the game thread\n", stderr);
    return 1;
  }
  host_mutex_lock(run.m);
  while (!run.done) host_cond_wait(run.c, run.m, HOST_WAIT_FOREVER);
  host_mutex_unlock(run.m);
  fflush(stdout);
  fflush(stderr);
  _Exit(run.result);
}
