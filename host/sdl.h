// What the two SDL hosts (the desktop and the phone shell) share: SDL
// start-up, the program's folder and the per-user data folder, and the list
// of game controllers. Audio output and audio-file streams (sdl_audio.cpp,
// sdl_streams.cpp) are the host interface's own functions, the same on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "host/host.h"

struct _SDL_GameController;
typedef struct _SDL_GameController SDL_GameController;

// ---- start-up and folders (sdl.cpp) ---------------------------------------
// Starts the SDL subsystems in flags once (later calls only report); 1 when
// they run. Thread-safe.
int sdl_start(uint32_t flags);
// The folder of the running program, "." when it cannot be found.
const char* sdl_program_dir(void);
// The per-user data folder: $XDG_DATA_HOME when absolute, else
// ~/.local/share, created when missing; null without a home folder.
const char* sdl_data_home(char* buf, size_t cap);

// ---- game controllers (sdl_pads.cpp) --------------------------------------
// Held around every call below; reads come from the game threads, connects
// from the event pump.
extern std::mutex sdl_pad_lock;
// Opens controller device i once (closing the ones that went away); null
// when it cannot.
SDL_GameController* sdl_pad_open(int device);
// Closes the opened controller with this instance id.
void sdl_pad_forget(int32_t instance_id);
// The extended layout: two sticks, two triggers and four face buttons.
int sdl_pad_extended(SDL_GameController* gc);
// The n-th (from 0) extended controller in SDL's device order, or null.
SDL_GameController* sdl_pad_nth(int n);
// Sticks (y down positive, as SDL reports it), the trigger difference and the
// buttons with the d-pad as bits 12 to 15; direction -1.
void sdl_pad_fill(SDL_GameController* gc, host_pad* pad);
