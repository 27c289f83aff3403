// Game B's human cars' pads from the app's bindings, one race tick at a time:
// two players, reset requests, the change-view button and the autopilot's
// overrides; and the controller banner in game B's race and menus.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/lu_input.h"
#include "app/lu_option.h"
#include "app/vx_handoff.h"
#include "app/vx_hooks.h"
#include "app/vx_rig.h"
#include "gameb/frontend/surf.h"
#include "gameb/frontend/textbox.h"
#include "gameb/platform/input.h"
#include "gameb/race/car.h"
#include "gameb/race/input.h"
#include "gameb/race/race.h"
#include "gameb/scene/dlprim.h"
#include "gameb/scene/frame.h"
#include "gameb/scene/text.h"

// Turns the app's key and controller bindings into game B's pad records, one player_tick per human
// car and race tick. A tick reads the bound buttons and stick, remaps the view button, lets an
// autopilot replace the lot and writes the record. A reset press goes another way: it is latched
// in s_pads until vx_race_reset_take collects it for that car. No record is written until
// vx_race_pads_on switches the pads on. The two banner functions stand apart and draw the
// controller lines over the race and the menus.
VX_NS_BEGIN

namespace {

// Indexed by player. reset_req waits to be taken, reset_held is the button's state in the last
// tick, and view_bit stays nonzero while the view button is down.
struct {
  int32_t on;
  int32_t reset_req[2], reset_held[2], reset_log[2];
  uint16_t view_bit[2];
} s_pads;

bool lu_log() {
  static const bool on = std::getenv("LU_LOG") != nullptr;
  return on;
}

void reset_line(int32_t p, const char* when) {
  const VxCar& c = g_aVxRaceCar[p];
  const float* v = c.body.state.vel;
  std::fprintf(stderr, "race_pads: player %d reset car %s: at %.1f %.1f %.1f body speed %.2f\n", p + 1, when,
               c.mat[12], c.mat[13], c.mat[14], std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
}

// The view button's bit for this press, chosen from the camera the player's
// view follows when the press begins.
uint16_t view_bit(int32_t p) {
  const int32_t car = g_aVxView[p].car;
  if (car < 0 || car >= 16) return 0x0008;
  const VxCar& c = g_aVxRaceCar[car];
  if (c.camCur == c.cam[0]) return 0x0004;
  if (c.camCur == c.cam[1] && vx_race_humans() == 1) return 0x0002;
  return 0x0008;
}

void player_tick(int32_t p) {
  host_pad pad;
  const bool have = host_pad_read_n(p, &pad) != 0;
  uint16_t buttons;
  int8_t x, y;
  lu_player_drive(p, g_plat_dik, have ? &pad : nullptr, &buttons, &x, &y);
  if (s_pads.reset_log[p]) {
    reset_line(p, "after");
    s_pads.reset_log[p] = 0;
  }
  const bool reset = (lu_player_actions(p, g_plat_dik, have ? &pad : nullptr) & 1u << 15) != 0;
  const int32_t mode = g_vxRaceRules[3];
  // Only a fresh press counts. reset_held follows the button even while no race is being driven,
  // so a button already down when driving starts asks for nothing.
  if (reset && !s_pads.reset_held[p] && vx_race_driving() && mode != 4 && mode != 5) s_pads.reset_req[p] = 1;
  s_pads.reset_held[p] = reset;
  if (buttons & 0x0008) {
    // The bit is chosen once per press. If the camera goes from cam[0] to cam[1] during the press,
    // the bit stays 0x0004 until release; choosing again each tick would change it under a held
    // button.
    if (!s_pads.view_bit[p]) s_pads.view_bit[p] = view_bit(p);
    buttons = uint16_t((buttons & ~0x0008) | s_pads.view_bit[p]);
  } else {
    s_pads.view_bit[p] = 0;
  }
  VxAutoWant want{};
  const VxAutoWant* w = nullptr;
  if (p == 0) {
    w = vx_handoff_autopilot_want();
  } else if (std::getenv("VX_HANDOFF_AUTOPILOT2")) {
    plat_script_autopilot_want(1, &want);
    w = &want;
  }
  if (w) {
    // The player's own buttons are dropped, though a reset was already noted above. Accelerating
    // to the left gives 0x8A00 with x at -80; if left and right are both wanted, x goes left.
    buttons = uint16_t((w->accel ? 0x8800 : 0) | (w->reverse ? 0x8400 : 0) | (w->left ? 0x0200 : 0) |
                       (w->right ? 0x0100 : 0));
    y = w->reverse ? -80 : 0;
    x = w->left ? -80 : w->right ? 80 : 0;
  }
  VxPadRec& rec = reinterpret_cast<VxPadRec*>(g_aVxEntRecs)[p];
  rec.buttons[0] = uint8_t(buttons & 0xFF);
  rec.buttons[1] = uint8_t(buttons >> 8);
  rec.x = x;
  rec.y = y;
  rec.status = 0;
}

}  // namespace

void vx_race_pads(void) {
  static const bool off = std::getenv("VX_RACE_PADS_OFF") != nullptr;
  if (!s_pads.on || off) return;
  player_tick(0);
  if (vx_race_humans() == 2) player_tick(1);
}

void vx_race_pads_on(int32_t on) {
  s_pads.on = on;
  // A request left from before the switch must not reset a car after it.
  s_pads.reset_req[0] = s_pads.reset_req[1] = 0;
}

int32_t vx_race_reset_take(VxCar* car) {
  const int32_t p = car == &g_aVxRaceCar[0] ? 0 : car == &g_aVxRaceCar[1] ? 1 : -1;
  if (p < 0 || !s_pads.reset_req[p]) return 0;
  s_pads.reset_req[p] = 0;
  if (lu_log()) {
    reset_line(p, "asked");
    s_pads.reset_log[p] = 1;
  }
  return 1;
}

int32_t vx_race_humans(void) { return g_vxRaceNEntrant >= 2 ? 2 : 1; }

void lu_pads_race(void) {
  char lines[2][48];
  const int32_t n = lu_pad_banner(lines);
  if (n <= 0) return;
  VxSub_10019280();
  VxTextFlag358Clear();
  VxSetGlobal_ABB30(15);
  for (int32_t i = 0; i < n && i < 2; ++i) {
    lines[i][47] = 0;
    VxTextDraw(lines[i], 16, 44 + 18 * i);
  }
}

void lu_pads_menu(void) {
  char lines[2][48];
  const int32_t n = lu_pad_banner(lines);
  VxSurf* s = DAT_10ac5d84;
  if (n <= 0 || !s || !s->pixels || s->width <= 0 || s->height <= 0) return;
  static VxTextBox box;
  if (!box.vtbl) VxTextBoxInit(&box);
  int32_t w = 0;
  for (int32_t i = 0; i < n && i < 2; ++i) {
    lines[i][47] = 0;
    vx_text_set(&box, lines[i]);
    const int32_t m = box.vtbl->MeasureA(&box);
    if (m > w) w = m;
  }
  // The text starts at (8, 8), so the cleared box leaves 6 pixels on its left and right. One line
  // clears rows 4 to 25, two lines rows 4 to 41, cut at the surface's edge.
  const int32_t x1 = w + 13 > 2 ? w + 13 : 2, y1 = 16 * n + 9;
  for (int32_t y = 4; y <= y1 && y < s->height; ++y)
    for (int32_t x = 2; x <= x1 && x < s->width; ++x) s->pixels[size_t(y) * size_t(s->width) + size_t(x)] = 0;
  for (int32_t i = 0; i < n && i < 2; ++i) {
    vx_text_set(&box, lines[i]);
    box.vtbl->DrawAt(&box, 8, 16 * i + 8);
  }
}

VX_NS_END
