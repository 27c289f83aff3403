// Window input as host_event records: the key table, the key-down table,
// repeats, modifier pairs, mouse scaling, focus and close, and the event ring.
// Free of SDL: the pump (desktop_events.cpp) hands in Mac key codes.
#include "host/desktop.h"

#include <cstring>

// Mac virtual key code -> DirectInput scan code, Windows virtual-key code.
// Searched from the first row; left and right modifiers share one vk.
static const desk_key_row key_table[DESK_KEY_ROWS] = {
    {53, 0x01, 0x1B},  {36, 0x1C, 0x0D},  {76, 0x9C, 0x0D},  {49, 0x39, 0x20},  {48, 0x0F, 0x09},
    {51, 0x0E, 0x08},  {123, 0xCB, 0x25}, {124, 0xCD, 0x27}, {126, 0xC8, 0x26}, {125, 0xD0, 0x28},
    {56, 0x2A, 0x10},  {60, 0x36, 0x10},  {59, 0x1D, 0x11},  {62, 0x9D, 0x11},  {58, 0x38, 0x12},
    {61, 0xB8, 0x12},  {0, 0x1E, 0x41},   {11, 0x30, 0x42},  {8, 0x2E, 0x43},   {2, 0x20, 0x44},
    {14, 0x12, 0x45},  {3, 0x21, 0x46},   {5, 0x22, 0x47},   {4, 0x23, 0x48},   {34, 0x17, 0x49},
    {38, 0x24, 0x4A},  {40, 0x25, 0x4B},  {37, 0x26, 0x4C},  {46, 0x32, 0x4D},  {45, 0x31, 0x4E},
    {31, 0x18, 0x4F},  {35, 0x19, 0x50},  {12, 0x10, 0x51},  {15, 0x13, 0x52},  {1, 0x1F, 0x53},
    {17, 0x14, 0x54},  {32, 0x16, 0x55},  {9, 0x2F, 0x56},   {13, 0x11, 0x57},  {7, 0x2D, 0x58},
    {16, 0x15, 0x59},  {6, 0x2C, 0x5A},   {18, 0x02, 0x31},  {19, 0x03, 0x32},  {20, 0x04, 0x33},
    {21, 0x05, 0x34},  {23, 0x06, 0x35},  {22, 0x07, 0x36},  {26, 0x08, 0x37},  {28, 0x09, 0x38},
    {25, 0x0A, 0x39},  {29, 0x0B, 0x30},  {122, 0x3B, 0x70}, {120, 0x3C, 0x71}, {99, 0x3D, 0x72},
    {118, 0x3E, 0x73}, {96, 0x3F, 0x74},  {97, 0x40, 0x75},  {98, 0x41, 0x76},  {100, 0x42, 0x77},
    {101, 0x43, 0x78}, {109, 0x44, 0x79}, {103, 0x57, 0x7A}, {111, 0x58, 0x7B}, {50, 0x29, 0xC0},
    {27, 0x0C, 0xBD},  {24, 0x0D, 0xBB},  {33, 0x1A, 0xDB},  {30, 0x1B, 0xDD},  {42, 0x2B, 0xDC},
    {41, 0x27, 0xBA},  {39, 0x28, 0xDE},  {43, 0x33, 0xBC},  {47, 0x34, 0xBE},  {44, 0x35, 0xBF},
    {115, 0xC7, 0x24}, {116, 0xC9, 0x21}, {119, 0xCF, 0x23}, {121, 0xD1, 0x22}, {114, 0xD2, 0x2D},
    {117, 0xD3, 0x2E}, {82, 0x52, 0x60},  {83, 0x4F, 0x61},  {84, 0x50, 0x62},  {85, 0x51, 0x63},
    {86, 0x4B, 0x64},  {87, 0x4C, 0x65},  {88, 0x4D, 0x66},  {89, 0x47, 0x67},  {91, 0x48, 0x68},
    {92, 0x49, 0x69},  {65, 0x53, 0x6E},  {67, 0x37, 0x6A},  {69, 0x4E, 0x6B},  {78, 0x4A, 0x6D},
    {75, 0xB5, 0x6F},
};

// Bit of the modifier flags for Mac key codes 56..62; 0 for Caps Lock (57).
static const uint32_t modifier_bit[7] = {
    DESK_FLAG_SHIFT, 0, DESK_FLAG_OPTION, DESK_FLAG_CONTROL,
    DESK_FLAG_SHIFT, DESK_FLAG_OPTION, DESK_FLAG_CONTROL,
};

static host_event ring[DESK_RING];
static int ring_rd, ring_wr;
static uint8_t key_down[128];
static int last_auto_repeat;  // the last key press was the system's repeat

const desk_key_row* desk_key_find(int k) {
  for (const desk_key_row& r : key_table)
    if (r.mac == k) return &r;
  return nullptr;
}

int desk_ring_count(void) { return (ring_wr - ring_rd) & (DESK_RING - 1); }

// Keys whose release is still owed to the game: a slot stays free for each,
// so a full ring never loses a release and no key stays held.
static int releases_owed(void) {
  int n = 0;
  for (int k = 0; k < 128; k++)
    if (key_down[k] && desk_key_find(k)) n++;
  return n;
}

// Queues ev when it fits beside the slots kept for releases; a press keeps
// one more for its own release. 1 when queued.
static int ring_push(const host_event& ev) {
  int free_slots = DESK_RING - 1 - desk_ring_count();
  int keep = releases_owed();
  if (ev.type == HOST_EV_KEY && ev.down) keep++;
  if (ev.type == HOST_EV_KEY && !ev.down) keep = 0;
  if (free_slots - 1 < keep) return 0;
  ring[ring_wr] = ev;
  ring_wr = (ring_wr + 1) & (DESK_RING - 1);
  return 1;
}

static int push_key(const desk_key_row* r, int down) {
  host_event ev{};
  ev.type = HOST_EV_KEY;
  ev.vk = r->vk;
  ev.scan = r->scan;
  ev.down = down;
  return ring_push(ev);
}

int desk_ring_pop(host_event* ev) {
  if (ring_rd == ring_wr) return 0;
  *ev = ring[ring_rd];
  ring_rd = (ring_rd + 1) & (DESK_RING - 1);
  return 1;
}

int desk_key_held(int k) { return k >= 0 && k < 128 && key_down[k]; }

// A press that finds no room is not marked held, so its release is not owed.
void desk_key_down(int k, int auto_repeat) {
  last_auto_repeat = auto_repeat;
  if (k >= 0 && k < 128 && key_down[k]) return;  // repeat
  const desk_key_row* r = desk_key_find(k);
  if (r && !push_key(r, 1)) return;
  if (k >= 0 && k < 128) key_down[k] = 1;
}

void desk_key_up(int k) {
  if (k >= 0 && k < 128) {
    if (!key_down[k]) return;  // no release without a press
    key_down[k] = 0;
  }
  if (const desk_key_row* r = desk_key_find(k)) push_key(r, 0);
}

void desk_key_chars(const uint16_t* units, int n, int command) {
  if (last_auto_repeat || n != 1 || command) return;
  int c = units[0];
  if ((c >= 32 && c <= 126) || c == 8 || c == 13 || c == 27) {
    host_event ev{};
    ev.type = HOST_EV_CHAR;
    ev.ch = c;
    ring_push(ev);
  }
}

static void set_modifier(int k, uint8_t state) {
  if (state == key_down[k]) return;
  const desk_key_row* r = desk_key_find(k);
  if (r && !push_key(r, state) && state) return;
  key_down[k] = state;
}

// The two keys of a pair share one bit: when it clears, both are up, so the
// one released first while its partner was held is released now too.
void desk_key_flags(int k, uint32_t flags) {
  if (k < 56 || k > 62 || !modifier_bit[k - 56]) return;
  uint32_t bit = modifier_bit[k - 56];
  uint8_t state = (flags & bit) ? 1 : 0;
  set_modifier(k, state);
  if (state) return;
  for (int other = 56; other <= 62; other++)
    if (other != k && modifier_bit[other - 56] == bit) set_modifier(other, 0);
}

void desk_mouse(double px, double py, double bw, double bh, uint32_t lw, uint32_t lh, int buttons) {
  if (bw <= 0 || bh <= 0) return;
  host_event ev{};
  ev.type = HOST_EV_MOUSE;
  ev.x = int32_t(px * lw / bw);
  ev.y = int32_t(py * lh / bh);
  ev.buttons = buttons ? 1 : 0;
  ring_push(ev);
}

void desk_focus(int gained) {
  if (!gained) {
    for (int k = 0; k < 128; k++) {
      if (!key_down[k]) continue;
      key_down[k] = 0;
      if (const desk_key_row* r = desk_key_find(k)) push_key(r, 0);
    }
  }
  host_event ev{};
  ev.type = HOST_EV_FOCUS;
  ev.down = gained ? 1 : 0;
  ring_push(ev);
}

void desk_close_request(void) {
  host_event ev{};
  ev.type = HOST_EV_CLOSE;
  ring_push(ev);
}

void desk_input_reset(void) {
  ring_rd = ring_wr = 0;
  memset(key_down, 0, sizeof key_down);
  last_auto_repeat = 0;
}
