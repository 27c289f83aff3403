// The app's orchestration: the three builds' threads, the turn between the
// two game A builds, and the engine hooks through which a game A build hands
// a race or its menus to game B.
#pragma once

#include "gamea/race/race_records.h"

// The app's entry on its game thread: registers the hooks and runs game A's
// USA build for the rest of the app's life; its result.
int lu_main(int argc, char** argv);
// Starts game B's thread once; 1 while it runs (started and not ended).
int lu_vx_start(void);

// The hooks the game A builds call (exposed for the suites).
void other_from_usa(int32_t value);
void other_from_jpn(int32_t value);
int32_t race_engine(race_request* request, race_result* result);
void menus_engine(void);

// The hand-off's entries on game B's side, which the hooks call: the server
// is ready before game B's thread exists; a race (one result per player) or
// the menus run on game B until they hand back; a press of the mouse while
// game B is front (fractions of game A's window); game B's thread has ended,
// so nothing waits for it any longer; the pause menu quits the handed race.
extern "C" {
void vx_race_serve(void);
int32_t vx_race_run(const race_request* request, race_result* result);
int32_t vx_menus_run(void);
void vx_race_click(float x, float y);
void vx_race_gone(void);
void vx_race_quit(void);
}
