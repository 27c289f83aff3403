// The app layer's hooks that game B calls: the per-frame hook with the test
// rig, the test fixtures copied at start, the peer sync of the virtual
// clock, the frame-trace switch, the end-of-frame text hook and the position
// of the game's cursor. They are part of game B's build and live in its
// namespace.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "host/host.h"

VX_NS_BEGIN

void plat_app_frame(void);
void plat_script_files(void);
// Peer sync: keeps the virtual clocks of two copies within 20 ms of each
// other over UDP on this machine. plat_peersync takes the virtual time in
// microseconds whenever it advances; the first copy listens (the port, 0
// when it cannot) before it starts the second, which reports to the port in
// VX_PEERSYNC; plat_peersync_end tells the other copy that this one ends.
void plat_peersync(int64_t now_us);
uint16_t plat_peersync_listen(void);
void plat_peersync_end(void);
// One datagram heard from the other copy: 1 when it counted ('T' or 'X', 9
// bytes, from 127.0.0.1 and, once the peer is known, from its address).
int32_t plat_peersync_heard(const void* data, int32_t size, const host_addr* from);
// The test rig's peer start, for the first "peer" line of script: starts a
// second copy of the program running the script arg beside it, as a network
// peer in lockstep on the virtual clock, and stops it at exit. 1 when started;
// a copy that is itself a peer (VX_PEER) starts none.
int32_t plat_peer_start(const char* script, const char* arg, const char* shots);
// The app's race and menus hand-off, run first by the frame hook in the
// app's build.
void plat_race_frame(void);
// 1 and game B's cursor position in game pixels when its cursor object exists, else 0.
int32_t plat_game_cursor(int32_t* x, int32_t* y);

// Nonzero inside the test rig's frame-trace window (set per frame by
// plat_app_frame); gates the Glide call log and the texture-upload hashes.
extern int32_t g_plat_tracing;
// The HUD marker of a display list (MOVEWORD index 8).
void vx_dl_marker(uint32_t value);
// Keeps the texts drawn this frame for the test script; called first by the
// Glide layer's present.
void plat_text_swap(void);
// Reports one text drawn this frame to the test script.
void plat_text_emit(const char* text);
// The race frame's app calls: the split-screen view pair, the HUD box
// marks, the frame counter and pad banner, the app's pause page, the phone.
struct VxScreenView;
VxScreenView* vx_split_views(int32_t slot, VxScreenView* view0);
void vx_hud_view_mark(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h);
void lu_fps_frame(int32_t x, int32_t y);
void lu_pads_race(void);
int32_t lu_pause_active(void);
void lu_pause_draw(int32_t x, int32_t y);
int32_t lu_phone(void);
// The menus' app calls: the offset of the 640-wide menu art in a widened menu
// surface, the widened backdrop in place of a full-width blit at (0, 0)
// (nonzero when drawn), app sprites (codes from 1000), the end of a menu
// present, the release of the app rows, the pad banner.
struct VxRect;
int32_t lu_menu_ox(void);
int32_t lu_menu_backdrop(int32_t x, int32_t y, int32_t image, const VxRect* r);
void lu_sprite_draw(int32_t code, int32_t x, int32_t y);
void lu_menu_frame(void);
void lu_menuopts_release(void);
// Refreshes the app rows of game B's option screens (while the menus are handed).
void lu_menuopts_refresh(void);
void lu_vx_version_release(void);
// The app's car-version row under the car row of a page (car selection and
// the race lobby), the relabel of such rows, and a control that is deleted
// forgotten by them; the desktop program has none.
struct VxPhase;
struct VxUiPage;
struct VxUiCtl;
void lu_vx_version_row(VxPhase* screen, VxUiPage* page);
void lu_vx_version_relabel(void);
void lu_vx_version_forget(VxUiCtl* ctl);
// The car row's helpers: the base car of an index, whether the row offers
// it, and the version the row shows (the desktop program's forms: the
// index, an allowed car, the index).
int32_t lu_vx_car_class(int32_t car);
int32_t lu_vx_car_offered(int32_t car);
int32_t lu_vx_car_version(int32_t car);
// The action of the options screen's "LUSTRA OPTIONS" row (the app's build
// only; the options builder asks lu_phone for the row).
int32_t lu_menuopts_fn(VxUiCtl* item);
void lu_pads_menu(void);
// The keyboard-navigation mode: on with the navigation keys, off when the
// pointer moves; while on the pointer is parked at the surface's top-left.
void lu_menu_nav(int32_t* x, int32_t* y);
int32_t lu_menu_pointer_hidden(void);

// The race step's app calls. The rumble lock around the car sound step.
void lu_rumble_lock(void);
void lu_rumble_unlock(void);
// Rumble pulse trains of pads 0 and 1, shared with the car sound step: on
// for on + 1 ticks of 10 ms, off for off + 1, until remaining runs out.
struct VxRumblePulse {
  int16_t active, phase, on, off, counter, remaining;
};
extern VxRumblePulse g_vxRumblePulse[2];
// Starts a train on pad 0 or 1 (other pads are ignored); the caller holds
// the rumble lock. The desktop program plays none.
void lu_rumble_start(int32_t pad, int32_t on, int32_t off, int32_t remaining);
// A car's knocks start pulses on its pad (human cars only), from the car
// sound step under the rumble lock.
struct VxCar;
void lu_rumble_knocks(VxCar* car);
// Once per frame in the app: the race, pause and live-pad state for the
// pulse thread, which the first call starts.
void lu_rumble_frame(void);
// The app's pause page: presses noted for it and taken by the race step
// (the desktop program has no page: take answers the input poll's word),
// open, a step with the presses, its rows.
void lu_pause_note(uint32_t bits);
uint32_t lu_pause_take(void);
void lu_pause_open(void);
void lu_pause_step(uint32_t bits);
int32_t lu_pause_rows(void);
// A tap at the normalised target position (u, v) on game B's pause screen
// (centre x and height of the game screen): nonzero when it hit a row; sets
// activate when the hit row of game B's menu is to act.
int32_t lu_pause_tap(int32_t cx, int32_t h, int32_t* activate, float u, float v);
// Clears the race's finish-beacon flag (the page's back press).
void vx_race_finish_clear(void);
// The human cars' pads: one race tick of the app's players (after car 0's
// own input), the number of human cars the input translates, and whether a
// reset was asked for the car (taking the request).
struct VxCar;
void vx_race_pads(void);
int32_t vx_race_humans(void);
int32_t vx_race_reset_take(VxCar* car);
// Keeps the second screen view for snapshot slot 0..7.
void vx_split_save(int32_t slot);
// The second player's car (or the default) and set-up of a handed race.
int32_t vx_race_car2(int32_t deflt);
void vx_race_setup2(int32_t* handling, int32_t* automatic, int32_t* tires, int32_t* suspension);
// The shared progress's best times of game B by track code 0..11 (best
// 3-lap race, best lap; 0 = none).
struct LuVxTimes {
  float total[12];
  float lap[12];
};
LuVxTimes* lu_progress_times_vx(void);
// The hand-off's calls of game B's menus: the app's front end handed the
// menus to game B (nonzero), and a season just saved.
int32_t vx_menus_own(void);
void lu_vx_season_saved(void);

VX_NS_END

// Game B's thread has ended or parked: the hand-off's waiters return (the
// desktop program has no hand-off).
extern "C" void vx_race_gone(void);
