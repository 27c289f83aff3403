// The app layer's option setter and bindings for game A's builds until the
// app's core is built: nothing changes, nothing is bound, every label reads
// "-". Weak, so that the app layer's own definitions take their place.
#include <cstdio>

#include "app/lu_option.h"

__attribute__((weak)) void lu_option_set(unsigned, int) {}
// The multiplexer's active game A build (0 USA, 2 PAL/Japan), for game B's
// menus where no multiplexer is linked.
__attribute__((weak)) int mux_hlv_active_game(void) { return 0; }
__attribute__((weak)) const char* lu_action_name(unsigned) { return ""; }
__attribute__((weak)) int lu_bind(unsigned, unsigned, int pad) { return pad ? -1 : 0; }
__attribute__((weak)) void lu_bind_set(unsigned, unsigned, int, int) {}
__attribute__((weak)) void lu_bind_reset(unsigned) {}
__attribute__((weak)) char* lu_bind_label(int, int, char* buffer, int size) {
  if (buffer && size > 0) std::snprintf(buffer, size_t(size), "-");
  return buffer;
}
