// The script's key names and the key events it sends to game B.
#include "app/vx_rig.h"

#include <strings.h>

#include <cstring>

#include "gameb/platform/window.h"
#include "host/host.h"

// Looks up a key name as a virtual key and a scan code, and delivers key events built from such a
// pair. Names in the table are tried first, then a single letter or digit. A press of a key that
// has a character is followed by a character event.
VX_NS_BEGIN

namespace {

struct KeyName {
  const char* name;
  int32_t vk, scan;
};
const KeyName k_keys[] = {
    {"RETURN", 13, 28}, {"ENTER", 13, 28},   {"SPACE", 32, 57},   {"ESCAPE", 27, 1},   {"ESC", 27, 1},
    {"TAB", 9, 15},     {"BACK", 8, 14},     {"UP", 38, 200},     {"DOWN", 40, 208},   {"LEFT", 37, 203},
    {"RIGHT", 39, 205}, {"LSHIFT", 16, 42},  {"LCTRL", 17, 29},   {"LALT", 18, 56},    {"F1", 112, 59},
    {"F2", 113, 60},    {"F3", 114, 61},     {"F4", 115, 62},     {"F5", 116, 63},     {"F6", 117, 64},
    {"F7", 118, 65},    {"F8", 119, 66},     {"F9", 120, 67},     {"F10", 121, 68},    {"END", 35, 207},
    {"PGDN", 34, 209},  {"INSERT", 45, 210}, {"HOME", 36, 199},   {"PGUP", 33, 201},   {"DELETE", 46, 211},
    {"RSHIFT", 161, 54}, {"RCTRL", 163, 157},
};

// The scan code of a letter by its keyboard row.
int32_t letter_scan(char up) {
  static const char* const rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  // Scan codes run on along a row: D is third in the second row, so 30 + 2 = 32. The argument must
  // be A to Z, since strchr would match the string's end for a zero character.
  static const int32_t first[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r)
    if (const char* at = strchr(rows[r], up)) return first[r] + int32_t(at - rows[r]);
  return 0;
}

bool has_char(int32_t vk) {
  return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || vk == 8 || vk == 13 || vk == 27 || vk == 32;
}

}  // namespace

int32_t plat_script_key_code(const char* name, int32_t* vk, int32_t* scan) {
  if (!name) return 0;
  for (const KeyName& k : k_keys) {
    if (strcasecmp(name, k.name) == 0) {
      *vk = k.vk;
      *scan = k.scan;
      return 1;
    }
  }
  // What is left must be exactly one character. On failure vk and scan are not written.
  if (!name[0] || name[1]) return 0;
  char c = name[0];
  if (c >= 'a' && c <= 'z') c = char(c - 32);
  if (c >= 'A' && c <= 'Z') {
    *vk = c;
    *scan = letter_scan(c);
    return 1;
  }
  // Digits run from 1 to 0 as on the keyboard: '1' gives scan 2, '9' gives 10 and '0' gives 11.
  if (c >= '0' && c <= '9') {
    *vk = c;
    *scan = c == '0' ? 11 : c - '0' + 1;
    return 1;
  }
  return 0;
}

void plat_script_key(int32_t vk, int32_t scan, int32_t down) {
  host_event ev{HOST_EV_KEY, vk, scan, down ? 1 : 0, 0, 0, 0, 0};
  plat_deliver(&ev);
  if (!down || !has_char(vk)) return;
  // Letters go out in lower case: key 65 sends character 97. The other keys send their own code,
  // such as 13 for RETURN.
  host_event ch{HOST_EV_CHAR, 0, 0, 0, vk >= 'A' && vk <= 'Z' ? vk + 32 : vk, 0, 0, 0};
  plat_deliver(&ch);
}

VX_NS_END
