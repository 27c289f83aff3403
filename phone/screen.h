// The shell's shared screen state: the one layer every game build draws into
// and its drawable size, set by the view controller and read by the host.
#pragma once

#include <cstdint>

#include "host/host.h"

struct Screen {
  static void* layer;         // null until the game view is loaded; never cleared
  static int32_t w, h;        // drawable pixels, 0 until the first layout
  static host_mutex lock();   // guards w and h; made on first use
};
