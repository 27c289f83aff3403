// A phone host for the app's suites: the routed host calls answered from a
// record the test fills and reads (no window, device or files of its own).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "host/host.h"

struct fake_phone_state {
  std::deque<host_event> events;  // what host_poll_event hands out, in order
  std::string save_dir = "/tmp";
  void* layer = nullptr;  // host_macos_metal_layer
  int visible = 1;
  int window_ok = 1;  // host_window_open's answer
  uint32_t open_w = 0, open_h = 0;  // what it was asked
  host_pad pad{};     // every pad read gives this, result 1
  std::string pad_names[2];  // host_pad_name_n of pads 0 and 1
  std::vector<int> pads_read;  // pad numbers read
  int audio_ok = 1;
  int audio_opens = 0, audio_closes = 0;
  int audio_rate = 0;
  host_audio_fn audio_fn = nullptr;
  int fullscreen = -1;
  int inits = 0;
};
extern fake_phone_state g_phone;
