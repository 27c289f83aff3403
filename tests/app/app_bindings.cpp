// The options layer as the app layer's suites see it: the shared bindings'
// defaults, and no text override.
#include "app/lu_option.h"
#include "tests/app/app_host.h"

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

// No text of game B's is overridden.
const char* lu_vx_string(int) { return nullptr; }
