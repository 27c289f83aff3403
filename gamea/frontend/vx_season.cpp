// The season screens: the overview drawn in place of the course carousel,
// course select's row hook (the points rule, the points still needed and a
// pending load from the controller pak), and the repair of player 1's
// season position.
#include "gamea/frontend/vx_season.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_fog.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_text.h"
#include "gamea/engine/vx_view.h"
#include "gamea/engine/vx_model.h"
#include "gamea/frontend/vx_carselect.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/frontend/vx_timefmt.h"
#include "gamea/race/vx_grid.h"
#include "gamea/race/vx_player.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_racetick.h"
#include "gamea/race/vx_reset.h"
#include "gamea/race/vx_results.h"

// Draws the season overview and runs the per-frame hook under course select. Both read player 1's
// record and the season table at D_8028B944, where a season's entry holds its name, rounds, car
// kinds and points target. VxSeasonDrawHelp also polls a pending pak load; when it completes,
// load_done starts the time attack, or repairs the season position, starts the championship and
// streams the season's two cars. VxSeasonDraw shows each car only when its slot holds the right
// kind, so it can run before streaming has caught up.
HLV_BEGIN

s32 loadPending = 0;

namespace {

constexpr bool kUsa = HLV_BY_BUILD(true, false);
constexpr s32 W = 320, H = 240;
constexpr s32 kSeasonKindsAt = 16;  // car kinds of season cars 1 and 2

VxPlayerRecord* player1() { return vx_front_player1(); }
s32 courses() { return vx_front_courses(); }
const u8* season_rec(s32 s) { return D_8028B944 + VX_SEASON_SIZE * s; }
// Odd years swap the two halves of the course list: course 2 becomes 7 and 7 becomes 2. Even years
// keep the numbers, so the first year, 0, runs them as stored.
s32 mirrored(s32 course, s32 year) {
  if (!(year & 1)) return course;
  return course < 5 ? course + 5 : course - 5;
}
// A string of the data image at a console address, cut to the buffer.
void image_text(u32 addr, char* out, u32 size) {
  out[0] = 0;
  // Each byte is looked up on its own, so a string that runs off the end of memory is cut there.
  // The terminator follows every byte, and address 0 gives an empty string.
  for (u32 i = 0; addr && i + 1 < size; i++) {
    const char* c = static_cast<const char*>(hlv_rdram_span(addr + i, 1));
    if (!c || !*c) break;
    out[i] = *c;
    out[i + 1] = 0;
  }
}
void record_time(char* out, f32 t) {
  // A time of 0 stands for no record. The buffer must hold at least 16 bytes.
  if (t == 0) snprintf(out, 16, "--    ");
  else VxTimeFormat(out, t);
}

// The points the race awards for 1st to 6th, as the results count them.
void points_rule(char* out, size_t size) {
  const u8* p = D_802707AC;
  if (kUsa)
    snprintf(out, size, "%%wwFirst=%d, Second=%d, Third=%d, Fourth=%d, Fifth=%d, Sixth=%d", p[0], p[1], p[2], p[3],
             p[4], p[5]);
  else
    snprintf(out, size, "%%ww1st=%d, 2nd=%d, 3rd=%d, 4th=%d, 5th=%d, 6th=%d", p[0], p[1], p[2], p[3], p[4], p[5]);
}

void load_done() {
  if (D_8026FF18 == 2) {
    VxTimeAttackStart();
    // The ghost's course is a bit index into the unlock word and a
    // carousel row: a course outside the list keeps the current one.
    const u8* ghost = static_cast<const u8*>(hlv_rdram_span(VX_GHOST_STORE, 1));
    const VxPlayerRecord* p = player1();
    if (ghost && p && ghost[0] < courses() && ((p->course_unlock >> ghost[0]) & 1)) D_8028B940 = ghost[0];
  } else {
    // The position is repaired first, so the championship and the car streaming start from a
    // season and round that exist.
    VxSeasonValidate();
    VxChampionshipStart();
    vx_season_cars_stream();
    D_80315EE0 = 1;
  }
  D_80271FD0 = D_8028B940;
}

}  // namespace

// Returns -1 for a missing player, a season past the table, a car other than 0 or 1, or a kind the
// car table does not hold. Callers test for a negative value before they use it as an index.
s32 vx_season_car_kind(s32 car) {
  const VxPlayerRecord* p = player1();
  if (!p || p->season >= VX_SEASONS || car < 0 || car > 1) return -1;
  const s32 kind = season_rec(p->season)[kSeasonKindsAt + car];
  const s32 table = D_8028AE08 < s32(VX_KINDS) ? D_8028AE08 : s32(VX_KINDS);
  return kind < table ? kind : -1;
}

void vx_season_cars_setup() {
  f32 cam[16];
  vx_car_view_camera(10.0f, cam);
  for (s32 i = 0; i < 2; i++) {
    VxVehicle& car = D_8031B760[i];
    VxCarDefaultColour(&car);
    car.controller = hlv_fnaddr_of(&VxCarCamStep);
    const s32 kind = vx_season_car_kind(i);
    // Without a valid kind the car keeps its present record, but it still gets its colour, matrix
    // and camera.
    if (kind >= 0) VxEntLoadRecord(&car, i, kind);
    car.found = 0;
    car.code_count = 0;
    const f32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.254f, 1};
    memcpy(car.mat, m, sizeof m);
    memcpy(&car.cams[0], cam, offsetof(VxCamera, pad60));  // forward, side, up, position
  }
}

void vx_season_cars_stream() {
  for (s32 slot = 0; slot < 2; slot++) {
    const s32 kind = vx_season_car_kind(slot);
    if (kind < 0) continue;
    vx_car_stream_start(slot, slot, kind);
    vx_car_stream_finish(slot);
  }
}

void VxSeasonValidate() {
  VxPlayerRecord* p = player1();
  if (!p) return;
  // Loops until a pass changes nothing. In a season of 6 races, round 6 is set to 0 and the points
  // are cleared; the second pass finds round 0 and ends. As changed is set only when the round or
  // points were not already 0, a season without races ends the loop too.
  for (bool changed = true; changed;) {
    changed = false;
    bool reset = false;
    if (p->year < 0) p->year = 0, p->season = 0, reset = true;
    if (p->season >= VX_SEASONS) p->season = 0, reset = true;
    if (reset || p->round >= vx_season_races(p->season)) {
      changed = p->round != 0 || p->points[p->season] != 0;
      p->round = 0;
      p->points[p->season] = 0;
    }
  }
}

void VxSeasonDrawHelp(s32 row) {
  const s32 kind = D_8026FF18;
  if (kUsa && kind == 1) {
    VxTextSetFont(10);
    VxTextAlignCentre();
    VxTextPrint(lu_ptext("%wwPush {UP} or {DOWN} to adjust number of laps"), 160, 90);
  }
  const VxPlayerRecord* p = player1();
  if (kind == 0 && row >= 0 && row < courses() && p && p->season < VX_SEASONS) {
    VxTextSetFont(10);
    VxTextHighlightOff();
    VxTextAlignCentre();
    // The points still missing: a target of 60 with 45 scored gives 15. Zero or less means the
    // season is already won through, so the points rule is left out.
    const s32 needed = vx_season_word(p->season, VX_SEASON_POINTS_AT) - s32(p->points[p->season]);
    if (needed <= 0) {
      VxTextPrint(kUsa ? "%wwYou have enough points to advance to next season" : "%wwYOU ARE READY TO NEXT SEASON",
                  160, 90);
    } else {
      points_rule(D_80315EE8, 80);
      VxTextPrint(D_80315EE8, 160, 100);
      snprintf(D_80315F38, 80, "%%ww%d point%s needed to advance to next season", needed, needed == 1 ? "" : "s");
      VxTextPrint(D_80315F38, 160, 90);
    }
  }
  if (loadPending == 1) {
    // While the load is unfinished, pad 0 loses its presses and its sideways stick, so the player
    // can't move the menu under it. The flag is cleared before load_done, which makes that run
    // once per load.
    if (!VxCpakCheck(kind == 2 ? 1 : 0, 0)) {
      VxPadState* pad = hlv_pad_rec(0);
      pad->pressed = 0;
      pad->x = 0;
    } else {
      loadPending = 0;
      load_done();
    }
  }
}

void VxSeasonDraw() {
  D_80271D5C += D_8028AAD8;
  // Keeps the blink clock within 0.75, so 0.9 becomes 0.15. The current round is lit while the
  // clock is below 0.4.
  if (D_80271D5C > 0.75f) D_80271D5C = fmodf(D_80271D5C, 0.75f);
  const VxPlayerRecord* p = player1();
  if (!p) return;
  const s32 s = p->season < VX_SEASONS ? p->season : 0, round = p->round, year = p->year;
  const s32 races = vx_season_races(s);
  const u8* e = season_rec(s);
  char line[80];
  u32 name;
  memcpy(&name, e + 4, 4);
  char title[64];
  image_text(name, title, sizeof title);
  VxTextSetFont(20);
  VxTextAlignCentre();
  snprintf(line, sizeof line, "%%ry%s:", title);
  VxTextPrint(line, W / 2, 20 * H / 64);

  // If any round uses a course numbered 5 or higher, d becomes 15: the left columns move left and
  // the record columns move right by that much, which widens the space for the course name.
  s32 d = 0;
  for (s32 r = 0; r < races; r++)
    if (mirrored(e[VX_SEASON_ROUNDS_AT + 2 * r], year) >= 5) d = 3 * W / 64;
  VxTextSetFont(8);
  VxTextAlignRight();
  VxTextPrint("Race Record", d + 23 * W / 32, 86);
  VxTextPrint("Lap Record", d + 28 * W / 32 + 2, 86);

  const u32* list = &HLV_GLOBAL(u32, VX_COURSE_LIST, VX_COURSE_LIST);
  for (s32 r = 0; r < races; r++) {
    const s32 y = 95 + 10 * r;
    if (r == round && D_80271D5C < 0.4f) VxTextSetColours(255, 240, 80, 255, 240, 80);
    else VxTextSetColours(255, 255, 255, 255, 255, 255);
    VxTextSetFont(10);
    VxTextAlignLeft();
    snprintf(line, sizeof line, "Race %d", r + 1);
    VxTextPrint(line, 4 * W / 32 - d, y);
    VxTextSetFont(13);
    snprintf(line, sizeof line, "%%j%c", 41 + e[VX_SEASON_ROUNDS_AT + 2 * r + 1]);
    VxTextPrint(line, 8 * W / 32 - d + 4, y + 1);
    VxTextSetFont(10);
    const s32 course = mirrored(e[VX_SEASON_ROUNDS_AT + 2 * r], year);
    // A course outside the list gets an empty name and dashes for its times, and the record arrays
    // are not indexed with it.
    const bool listed = course >= 0 && course < courses();
    char cname[VX_MENU_NAME] = "";
    if (listed) vx_item_name(list, course, cname);
    VxTextPrint(cname, 8 * W / 32 - d + 16, y);
    VxTextAlignRight();
    record_time(line, listed ? p->best_total[course] : 0);
    VxTextPrint(line, d - 1 + 23 * W / 32, y);
    record_time(line, listed ? p->best_lap[course] : 0);
    VxTextPrint(line, d + 28 * W / 32, y);
  }
  VxTextSetColours(255, 255, 255, 255, 255, 255);
  VxTextAlignCentre();
  VxTextPrint("Cars For", W / 2, 148);
  VxTextPrint("This Season:", W / 2, 158);
  D_8028AA78 = D_8028AA80 = D_8028AA84 = D_8028AA8C = 0;
  VxFogSetup();
  VxFrameTintSetup();
  // A car is shown once its slot holds the season's kind.
  for (s32 i = 0; i < 2; i++) {
    // The two views are 200 wide at x 0 and x 120, so they overlap by 80 and together span the 320
    // width.
    const s32 kind = vx_season_car_kind(i);
    if (kind >= 0 && D_8031B238[i] == kind)
      VxCarViewDraw(0, 0, 0, 0, 0, i, i * 3 * W / 8, 7 * H / 16, 5 * W / 8, 5 * H / 8, 1, i);
  }
  VxScissorSet(D_8028B740, D_8028B748, D_8028B744 - D_8028B740, D_8028B74C - D_8028B748);
}

HLV_END
