// The host calls and shared bindings of the app layer's suites that run
// without a host: the save folder, two pads and their names, the default
// bindings.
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

AppBindOverride g_app_bind_override;

int lu_bind(unsigned player, unsigned action, int pad) {
  static const int keys[2][16] = {{0x2C, 0x2D, 0x2E, 0xCB, 0xCD, 0x11, 0x10, 0x17, 0, 0, 0, 0, 0, 0, 0, 0x0E},
                                  {0x1E, 0x1F, 0x20, 0x21, 0x23, 0x13, 0x12, 0x2F, 0, 0, 0, 0, 0, 0, 0, 0x15}};
  static const int pads[16] = {0, 1, 2, 15, 13, 5, 4, 3, -1, -1, -1, -1, -1, -1, -1, 6};
  if (player > 1 || action > 15) return pad ? -1 : 0;
  if (pad) return pads[action];
  if (int(player) == g_app_bind_override.player && int(action) == g_app_bind_override.action)
    return g_app_bind_override.key;
  return keys[player][action];
}
