// The race and menus hand-off, game B's side: the entries the app's hand-off
// threads and the phone call (extern "C"), and what game B's own frame and
// race pads ask of it. plat_race_frame (app/vx_hooks.h) runs the hand-off's
// state machine at the start of every game B frame.
#pragma once

#include <cstdint>

#include "gamea/race/race_records.h"
#include "gameb/platform/vx_ns.h"

extern "C" {
// Hands a race to game B and waits for its result (two records when the
// request has two players). 1 with the result; 0 when game B's thread is not
// running (never started, or ended while the race waited) or the request's
// track, car or weather cannot index game B's tables: game A then races
// itself.
int32_t vx_race_run(const race_request* request, race_result* result);
// Hands the menus to game B until vx_menus_leave; 0 when game B's thread is
// not running (or ends meanwhile).
int32_t vx_menus_run(void);
void vx_menus_leave(void);
// Game B's thread is about to start and will serve requests; it has ended
// (or could not start): every waiter returns 0, and so does every later
// request.
void vx_race_serve(void);
void vx_race_gone(void);
// True while a handed or own race is being driven (not paused, lights not
// past the finish).
int32_t vx_race_driving(void);
// Touch input: a key of the key table (0 up, 1 down, 2 left, 3 right, 4
// return, 5 escape), a tap or a click at fractions 0..1 of the view, and the
// pause menu's "Quit Race".
void vx_race_key(int32_t k);
void vx_race_tap(float x, float y);
void vx_race_click(float x, float y);
void vx_race_quit(void);
}

VX_NS_BEGIN

struct VxAutoWant;
// The autopilot's want for car 0 while it drives a handed race, else null.
const VxAutoWant* vx_handoff_autopilot_want(void);
// Switches the race pads on or off (clearing both reset requests).
void vx_race_pads_on(int32_t on);

VX_NS_END
