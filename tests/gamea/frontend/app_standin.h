// A stand-in app layer for game A's app routines: options, bindings, shared
// progress, save slots and game B's logo kept in a table a test sets and
// reads, each change noted in a log ("option 1 2", "bind 0 3 key 42",
// "put", "save 4" ...). Linked into the app suites in place of the app
// layer's least bodies.
#pragma once

#include <string>
#include <vector>

struct app_standin {
  int options[9] = {1, 1, 0, 0, 1, 1, 10, 10, 1};
  int keys[2][16] = {};
  int pads[2][16] = {};
  unsigned gen = 0, ver = 0;
  // The shared season blocks, as game A's two player records.
  std::vector<unsigned char> season = std::vector<unsigned char>(2 * 296);
  unsigned short unlock[3] = {0, 0, 0};  // ORed into game A's words
  int slot_state[10] = {};
  int slot_year[10] = {}, slot_season[10] = {}, slot_race[10] = {};
  bool save_ok = false, load_ok = false;
  // Game B's logo: width, height (0: none), texel value.
  int logo_w = 0, logo_h = 0;
  std::string log;
  void reset_bindings();
};
extern app_standin g_app;
