// Holds the Escape key down in the window layer's key table, so that a fatal
// on-screen message gives way at once.
#pragma once

#include "gameb/platform/window.h"
#include "host/host.h"

inline void hold_escape() {
  host_event escape{};
  escape.type = HOST_EV_KEY;
  escape.vk = 27;
  escape.down = 1;
  VX_NS::plat_deliver(&escape);
}
