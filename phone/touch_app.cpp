// The touch controls' calls in the app: game B's hand-off entries and the
// multiplexer's forwarding to the active game A build, on the media clock.
#include "app/mux.h"
#include "app/vx_handoff.h"
#include "phone/touch.h"

namespace {

int front_b(void) { return mux_front_game() == MUX_VX; }

}  // namespace

const TouchGame* touch_game_app(double (*media_now)(void)) {
  static TouchGame g{front_b, vx_race_driving, vx_race_key, vx_race_tap, lu_hlv_view_driving, lu_hlv_race_speed,
                     lu_hlv_touch_tap, lu_hlv_touch_swipe, lu_hlv_touch_press, lu_hlv_pointer, lu_hlv_pointer_wanted,
                     lu_hlv_audio_lowpass, nullptr};
  g.now = media_now;
  return &g;
}
