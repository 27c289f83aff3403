// The host's side of the input: key tables, the per-retrace player states in
// the desktop programs, the app builds and scripted runs, and the console's
// pad status, read and sample calls.
#include "gamea/console/hlv_input.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/lu_input.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_keys.h"
#include "gamea/console/hlv_savefile.h"
#include "gamea/console/hlv_script.h"
#include "gamea/console/hlv_touch.h"
#include "host/host.h"

// Gathers keys, pads, touch and scripts into two player states and hands them to the console as
// four ports. Host events fill two key tables through hlv_input_key and hlv_input_scan;
// hlv_input_frame then builds the players from the source that fits the run, and hlv_pad_get
// copies them out under the OS lock. Desktop programs use the virtual-key table, through the
// cached s_keyboard, while the app builds use the scan-code table.
HLV_BEGIN

namespace {

enum : u32 {
  SCANS_MAX = 1024,     // the part of "LU_SCANS" that is read
  POKE_MAX = 1 << 20,   // a poked pak file larger than this is not copied
  EXIT_RETRACES = 5,
};

u8 s_vk[256];   // key down, by virtual-key code
u8 s_dik[256];  // key down, by scan code
hlv_player_state s_player[2];
s32 s_npads = 1;  // live runs
hlv_player_state s_keyboard;
std::atomic<u32> s_exit_frame;
std::atomic<bool> s_exit_seen;
// The added 1 keeps 0 free to mean that no poke has happened, so a poke at retrace 0 still works.
u32 s_poked;  // retrace + 1 of the last pak poke

struct scan_item {
  s32 at;
  s32 code;
  s32 dur;
};
std::vector<scan_item> s_scans;
bool s_scans_read, s_scans_set;

void keyboard() { s_keyboard.buttons = hlv_keys_keyboard(s_vk, &s_keyboard.x, &s_keyboard.y); }

bool any_key_down() {
  for (u8 k : s_vk)
    if (k) return true;
  return false;
}

u16 right_stick(const host_pad& p) {
  u16 b = 0;
  if (p.rx > 0.5f) b |= HLV_BTN_CR;
  if (p.rx < -0.5f) b |= HLV_BTN_CL;
  if (p.ry > 0.5f) b |= HLV_BTN_CD;
  if (p.ry < -0.5f) b |= HLV_BTN_CU;
  return b;
}

// The left stick of a host pad as a console stick: a dead zone, then the
// square of the pad's travel pressed into the console's octagon.
void pad_stick(f32 lx, f32 ly, s8* x, s8* y) {
  // The larger axis reaches 80 / (1 + t/7), where t is the smaller axis over the larger. Full
  // right (1, 0) has t = 0 and gives x = 80; a full diagonal has t = 1 and gives 70 on both axes.
  // Beyond the dead zone the larger axis cannot be 0, so the division for t is sound.
  const f32 m = std::sqrt(lx * lx + ly * ly);
  *x = *y = 0;
  if (m <= 0.12f) return;
  const f32 ax = std::fabs(lx), ay = std::fabs(ly);
  const f32 t = (ax < ay ? ax : ay) / (ax < ay ? ay : ax);
  const f32 travel = (m - 0.12f) / 0.88f;
  const f32 scale = 80.0f / (t / 7.0f + 1.0f) * std::sqrt(t * t + 1.0f) * (travel < 1.0f ? travel : 1.0f) / m;
  *x = s8(std::lround(lx * scale));
  *y = s8(std::lround(-ly * scale));
}

// Runs once. Items are retrace:hexcode with an optional /duration, 4 retraces by default:
// "120:1c/10" presses scan code 28 at retrace 120 and releases it at 130. Malformed items are
// skipped.
void read_scans() {
  s_scans_read = true;
  const char* env = std::getenv("LU_SCANS");
  if (!env) return;
  s_scans_set = true;
  char buf[SCANS_MAX];
  std::snprintf(buf, sizeof buf, "%s", env);
  char* save = nullptr;
  for (char* item = strtok_r(buf, ",", &save); item; item = strtok_r(nullptr, ",", &save)) {
    scan_item s{0, 0, 4};
    unsigned code = 0;
    if (std::sscanf(item, "%d:%x", &s.at, &code) != 2 || code < 1 || code > 255) continue;
    s.code = s32(code);
    if (const char* slash = std::strchr(item, '/')) s.dur = std::atoi(slash + 1);
    s_scans.push_back(s);
  }
}

void play_scans(u32 retrace) {
  if (!s_scans_read) read_scans();
  for (const scan_item& s : s_scans) {
    // Compared in 64 bits so that at + dur cannot overflow. Testing for equality makes a repeated
    // call for the same retrace harmless.
    if (s64(retrace) == s64(s.at)) s_dik[s.code] = 1;
    if (s64(retrace) == s64(s.at) + s.dur) s_dik[s.code] = 0;
  }
}

// "HLV_PAK_POKE" = F:path copies the file over the pak file at retrace F.
void pak_poke(u32 retrace) {
  const char* env = std::getenv("HLV_PAK_POKE");
  const char* pak = std::getenv("HLV_PAK_FILE");
  char from[1024];
  int at;
  if (!env || !pak || !*pak || std::sscanf(env, "%d:%1023s", &at, from) != 2 || u32(at) != retrace) return;
  // hlv_pad_get can run the scripted frame again within one retrace; this keeps the file from
  // being copied twice.
  if (s_poked == retrace + 1) return;
  s_poked = retrace + 1;
  FILE* f = std::fopen(from, "rb");
  if (!f) return;
  // The one extra byte shows up a file over the limit: n then exceeds POKE_MAX and nothing is
  // written, rather than a cut-off copy.
  std::vector<u8> data(POKE_MAX + 1);
  const size_t n = std::fread(data.data(), 1, data.size(), f);
  std::fclose(f);
  if (n <= POKE_MAX) hlv_save_whole(pak, data.data(), n);
}

void scripted_frame(u32 retrace) {
  if (hlv_app) {
    pak_poke(retrace);
    play_scans(retrace);
  }
  s_player[0] = hlv_script_at(0, retrace);
  s_player[1] = hlv_script_at(1, retrace);
  // Scan keys are laid over the script: buttons add up, but an axis replaces the script's only
  // when it is not 0.
  if (hlv_app && s_scans_set) {
    hlv_player_state k{0, 0, 0};
    lu_player_menu(0, s_dik, nullptr, &k.buttons, &k.x, &k.y);
    s_player[0].buttons |= k.buttons;
    if (k.x) s_player[0].x = k.x;
    if (k.y) s_player[0].y = k.y;
  }
}

void app_frame() {
  host_pad pad;
  hlv_player_state p{0, 0, 0};
  const bool ok = host_pad_read(&pad);
  lu_player_menu(0, s_dik, ok ? &pad : nullptr, &p.buttons, &p.x, &p.y);
  if (ok) p.buttons |= right_stick(pad);
  s32 x = p.x, y = p.y;
  hlv_touch_input(&p.buttons, &x, &y);
  p.x = s8(x);
  p.y = s8(y);
  s_player[0] = p;

  host_pad pad2;
  hlv_player_state q{0, 0, 0};
  const bool ok2 = host_pad_read_n(1, &pad2);
  // The second player's state is built even without a second pad, but hlv_pad_get delivers it only
  // when this count is 2.
  s_npads = ok2 ? 2 : 1;
  lu_player_menu(1, s_dik, ok2 ? &pad2 : nullptr, &q.buttons, &q.x, &q.y);
  s_player[1] = q;
}

void desktop_frame() {
  hlv_player_state p = s_keyboard;
  host_pad pad;
  u32 held = 0;
  if (host_pad_read(&pad)) {
    held = pad.buttons & 0xFFFF;
    s8 x, y;
    pad_stick(pad.lx, pad.ly, &x, &y);
    // Inside the dead zone the stick gives 0, 0 and the keyboard's direction stays.
    if (x || y) {
      p.x = x;
      p.y = y;
    }
    p.buttons |= right_stick(pad);
    hlv_keys_pad_buttons(held, &p.buttons, &p.x, &p.y);
  }
  hlv_keys_capture_pad(held);
  // Tested after the capture call, so the capture still sees the held buttons when the player is
  // given a neutral state.
  if (hlv_keys_hold(held || any_key_down())) p = hlv_player_state{0, 0, 0};
  s_player[0] = p;
  s_player[1] = hlv_player_state{0, 0, 0};
  s_npads = 1;
}

}  // namespace

void hlv_input_key(s32 vk, s32 down) {
  if (vk < 1 || vk > 255) return;
  hlv_keys_load();
  // Escape quits only within 5 retraces of the last hlv_exit_menu_frame: noted at 100, it quits up
  // to 105 and is an ordinary key from 106. Without s_exit_seen, the initial 0 would count as a
  // noted frame during the first retraces.
  if (vk == HLV_KEY_ESCAPE && down && !hlv_app && !hlv_scripted() && hlv_keys_capturing() < 0 && s_exit_seen &&
      hlv_frame() - s_exit_frame <= EXIT_RETRACES) {
    hlv_quit = 1;
    return;
  }
  s_vk[vk] = down ? 1 : 0;
  if (down) hlv_keys_capture_key(vk);
  keyboard();
}

void hlv_input_scan(s32 scan, s32 down) {
  if (scan >= 1 && scan <= 255) s_dik[scan] = down ? 1 : 0;
}

void hlv_input_release() {
  std::memset(s_vk, 0, sizeof s_vk);
  std::memset(s_dik, 0, sizeof s_dik);
  // s_keyboard is only recomputed on key events, so without this call it would go on reporting the
  // cleared keys as held.
  keyboard();
}

const u8* hlv_input_dik() { return s_dik; }

void hlv_input_frame(u32 retrace) {
  if (hlv_scripted()) scripted_frame(retrace);
  else if (hlv_app) app_frame();
  else desktop_frame();
}

void hlv_pad_init(hlv_mq*, u8* pattern, void* status) {
  // The pattern has one low bit per pad: for 2 pads, 0x3FC ^ 0xFF is 0x303, cut to 0x03.
  const s32 pads = hlv_pads();
  *pattern = u8((0xFF << pads) ^ 0xFF);
  struct cont_status {
    u16 type;
    u8 status;
    u8 error;
  };
  for (s32 port = 0; port < 4; port++) {
    const cont_status st = port < pads ? cont_status{0x0500, 0, 0} : cont_status{0, 0, 8};
    std::memcpy(static_cast<u8*>(status) + 4 * port, &st, sizeof st);
  }
}

void hlv_pad_read(hlv_mq*) { hlv_post_event(HLV_EV_SI); }

void hlv_pad_get(hlv_cont_pad* samples) {
  hlv_os_lock();
  // Scripted input is worked out again for the current retrace, so a sample follows the retrace
  // count and not the last frame update.
  if (hlv_scripted()) hlv_input_frame(hlv_frame());
  const hlv_cont_pad none{0, 0, 0, 8, 0};
  samples[0] = hlv_cont_pad{s_player[0].buttons, s_player[0].x, s_player[0].y, 0, 0};
  samples[1] = hlv_pads() == 2 ? hlv_cont_pad{s_player[1].buttons, s_player[1].x, s_player[1].y, 0, 0} : none;
  samples[2] = none;
  samples[3] = none;
  hlv_os_unlock();
}

s32 hlv_pads() { return hlv_scripted() ? hlv_script_pads() : s_npads; }

s32 hlv_exit_shown() { return hlv_app || hlv_scripted() ? 0 : 1; }

u32 hlv_exit_menu_frame() {
  const u32 f = hlv_frame();
  if (!hlv_app) {
    s_exit_frame = f;
    s_exit_seen = true;
  }
  return f;
}

void hlv_exit_game() { hlv_quit = 1; }

s32 hlv_input_prompt_mode() {
  const char* p = std::getenv("LU_PROMPT");
  if (!p || !std::strcmp(p, "touch")) return 2;
  return std::strcmp(p, "pad") ? 0 : 1;
}

HLV_END
