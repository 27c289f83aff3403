// The host calls of the app layer's suites that run without a host: the save
// folder, two pads and their names.
#include <cstdio>

#include "tests/app/app_host.h"

extern "C" const char* host_save_dir(void) { return g_app_host.save.c_str(); }
extern "C" int host_pad_read_n(int n, host_pad* pad) {
  if (n < 0 || n > 1 || !g_app_host.pad_on[n]) return 0;
  *pad = g_app_host.pad[n];
  return 1;
}
extern "C" int host_pad_read(host_pad* pad) { return host_pad_read_n(0, pad); }
extern "C" int host_pad_name_n(int n, char* buf, int len) {
  if (n < 0 || n > 1 || len <= 0) return 0;
  std::snprintf(buf, size_t(len), "%s", g_app_host.name[n].c_str());
  return g_app_host.name[n].empty() ? 0 : 1;
}
