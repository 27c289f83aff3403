// The ini file, the command line and the cfg file of the control configuration.
#include "gameb/platform/config.h"

#include "gameb/net/net.h"
#include "gameb/platform/chkfile.h"
#include "gameb/platform/dospath.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/runtime.h"
#include "gameb/platform/shell.h"
#include "gameb/race/race.h"

#include <climits>
#include <cstdio>
#include <cstring>

// Fills the game's start-up settings from text and moves the control configuration between memory
// and its binary file. Ini lines and command line words both end in apply, which converts the
// value and stores it in the global of its key; the command line is handled second and so
// overrides the ini file. The binary reader and writer share one field table and one magic, which
// keeps the two in step. Both routes write g_VxCtrlCfg or a record like it, whose active table
// must be set again whenever the device changes.
VX_NS_BEGIN

char g_aVxCfgBaseDir[260];
char g_aVxCfgIniPath[1024];
char g_navArg[1024];
char g_aVxCfgTrackDir[VX_CFG_DIR];
char g_aVxCfgCarDir[VX_CFG_DIR];
char g_aVxCfgSfxDir[VX_CFG_DIR];
int32_t DAT_100a5eac;
int32_t DAT_100b2e6c;
int32_t DAT_10396eb0;
int32_t DAT_1007b074;
int32_t g_vxCfgPlayers;
// The car set-up words of the ini file and the command line (handling,
// transmission, suspension, tyres) and the command line's car, tyre and
// suspension values.
int32_t g_7b320, g_7b324, g_7b328, g_7b32c;
int32_t DAT_1021ce50, DAT_10226a40, DAT_10226a3c;
int32_t DAT_100b51e4[260];

// A byte offset: 1036 / 4 is 259, the last of the block's 260 words.
enum { kPlaySfxAt = 1036 };

int32_t vx_cfg_play_sfx(void) { return DAT_100b51e4[kPlaySfxAt / 4]; }

void VxBaseDirInit(void) { memcpy(g_aVxCfgBaseDir, "c:\\", 4); }

// ---- ini file and command line ----------------------------------------------------

// A decimal value: blanks skipped, an optional sign, digits up to the first other character.
static int32_t read_int(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  bool neg = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long long v = 0;
  // Digits stop being added once the value passes INT_MAX, so a long run of them cannot overflow
  // v. For 99999999999 the sum halts at 9999999999 and the return clamps it to 2147483647.
  for (; *p >= '0' && *p <= '9'; ++p)
    if (v <= INT_MAX) v = v * 10 + (*p - '0');
  if (neg) v = -v;
  return int32_t(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
}

// A folder text: the rest of the line without its line feed.
static void set_dir(char* dir, const char* rest) {
  // Cuts off the line feed that ends an ini line, then shortens the text to leave room for the
  // terminator. Blanks are kept, so folder names may contain them.
  size_t n = strlen(rest);
  if (n && rest[n - 1] == '\n') --n;
  if (n >= VX_CFG_DIR) n = VX_CFG_DIR - 1;
  memcpy(dir, rest, n);
  dir[n] = 0;
}

static void set_device(int32_t device) {
  g_VxCtrlCfg.device = device;
  // The device number and the active table are set together; changing one alone would leave the
  // game reading another device's table.
  g_VxCtrlCfg.active = VxCtrlTableFor(&g_VxCtrlCfg, device);
}

static void set_play_sfx(int32_t v) { DAT_100b51e4[kPlaySfxAt / 4] = v; }

// The value of a key in the ini file or on the command line.
static void apply(int key, const char* rest) {
  // Worked out for text keys as well, which then ignore it.
  int32_t v = read_int(rest);
  switch (key) {
    case VX_KEY_NetworkPlay: g_vxRaceNet = v; break;
    case VX_KEY_chosenTrack: g_Vx0B380C = v; break;
    case VX_KEY_chosenCar: g_226e7c = v; break;
    case VX_KEY_chosenWeather: g_226e80 = v; break;
    case VX_KEY_gameMode: g_vxRaceRules[3] = v; break;
    case VX_KEY_ReadJoystick: set_device(v); break;
    case VX_KEY_HandlingType: g_7b320 = v; break;
    case VX_KEY_SuspensionType: g_7b328 = v; break;
    case VX_KEY_TireType: g_7b32c = v; break;
    case VX_KEY_TransmissionType: g_7b324 = v; break;
    case VX_KEY_TrackDir: set_dir(g_aVxCfgTrackDir, rest); break;
    case VX_KEY_CarDir: set_dir(g_aVxCfgCarDir, rest); break;
    case VX_KEY_SFXDir: set_dir(g_aVxCfgSfxDir, rest); break;
    case VX_KEY_Interpolate: DAT_100a5eac = v; break;
    case VX_KEY_SpeedSensitive: DAT_100b2e6c = v; break;
    // Stored inverted, because the global means shadows off: an ini value of 0 sets it to 1.
    case VX_KEY_D3DDrawCarShadow: DAT_10396eb0 = v == 0; break;
    case VX_KEY_RunBenchmark: g_demoFlag = v; break;
    case VX_KEY_PlayMusic: DAT_1007b074 = v; break;
    case VX_KEY_PlaySFX: set_play_sfx(v); break;
    case VX_KEY_szPlayerName: {
      // The name ends at a blank, since on the command line other words may follow it. It is then
      // cut to fit its field with a terminator.
      size_t n = strcspn(rest, " \n");
      if (n >= sizeof g_VxCtrlCfg.net_name) n = sizeof g_VxCtrlCfg.net_name - 1;
      memcpy(g_VxCtrlCfg.net_name, rest, n);
      g_VxCtrlCfg.net_name[n] = 0;
      break;
    }
    case VX_KEY_cPlayers: g_vxCfgPlayers = v; break;
    case VX_KEY_bcar: DAT_1021ce50 = v; break;
    case VX_KEY_btire: DAT_10226a40 = v; break;
    case VX_KEY_bsuspension: DAT_10226a3c = v; break;
  }
}

static void ini_line(const char* line) {
  // Runs through the key numbers in order and stops at the first key the line starts with, so the
  // ini keys must stay contiguous between these two ends. Lines that match none are ignored.
  for (int key = VX_KEY_NetworkPlay; key <= VX_KEY_PlaySFX; ++key) {
    const char* k = vx_ini_key(key);
    size_t n = strlen(k);
    if (strncmp(line, k, n) == 0) {
      apply(key, line + n);
      return;
    }
  }
}

// The folder keys are left out, so set_dir, which takes the whole rest of its text, only ever sees
// single ini lines.
static const int k_cmdline_keys[] = {
    VX_KEY_NetworkPlay,      VX_KEY_szPlayerName, VX_KEY_chosenTrack,    VX_KEY_chosenCar,
    VX_KEY_chosenWeather,    VX_KEY_gameMode,     VX_KEY_ReadJoystick,   VX_KEY_HandlingType,
    VX_KEY_SuspensionType,   VX_KEY_TireType,     VX_KEY_TransmissionType, VX_KEY_cPlayers,
    VX_KEY_bcar,             VX_KEY_btire,        VX_KEY_bsuspension,
};

int32_t FUN_10007f40(const char* command_line) {
  snprintf(g_aVxCfgIniPath, sizeof g_aVxCfgIniPath, "%s%s", g_aVxCfgBaseDir,
           vx_lifted_text(s_Vexmoor_ini_1007b4dc, "Vexmoor.ini"));
  // The ini file is optional, and this test keeps its absence from being fatal in VxChkFReadOpen.
  if (VxChkFileExists(g_aVxCfgIniPath)) {
    VxChkFile* f = VxChkFReadOpen(g_aVxCfgIniPath);
    char line[256];
    while (VxChkFReadLine(line, sizeof line, f)) ini_line(line);
    VxChkFClose(f);
  }
  if (command_line && *command_line)
    for (int key : k_cmdline_keys) {
      const char* k = vx_ini_key(key);
      // Looks for the key anywhere in the text, so the order of the words does not matter, but
      // only the first occurrence of a key counts.
      if (const char* at = strstr(command_line, k)) apply(key, at + strlen(k));
    }
  return 1;
}

// ---- the cfg file -------------------------------------------------------------------

// The record's bytes the file carries, in file order after magic and version.
struct CfgField {
  uint16_t at, size;
};
// The sizes add up to 2160 bytes; with 4 for the magic and 4 for the version that makes
// VX_CFG_FILE_SIZE, 2168. Reader and writer both walk this table, so changing an entry or the
// order makes existing files unreadable. The four runs of 168 bytes at the start of the record
// come last in the file.
static const CfgField k_cfg_fields[] = {
    {688, 12}, {700, 260}, {960, 1024}, {1984, 16}, {2000, 16}, {2016, 56}, {2072, 32},
    {2104, 64}, {2168, 4}, {672, 4},   {0, 168},   {168, 168}, {336, 168}, {504, 168},
};

// The cfg magic: the lifted four characters, or the fallback.
static const char* cfg_magic(size_t* len) {
  if (d_5639[0]) {
    *len = strnlen(d_5639, sizeof d_5639);
    return d_5639;
  }
  *len = 4;
  return "VXCF";
}

static uint8_t* rec_bytes(VxCtrlCfg* r) { return reinterpret_cast<uint8_t*>(r); }

static bool read_cfg(FILE* f, VxCtrlCfg* r) {
  size_t mlen;
  const char* magic = cfg_magic(&mlen);
  char m[4];
  int32_t version;
  if (fread(m, 1, 4, f) != 4 || memcmp(m, magic, mlen) != 0) return false;
  if (fread(&version, 1, 4, f) != 4 || version != 2) return false;
  // Fields go straight into the record, so a file that ends early leaves it partly overwritten;
  // the caller must then initialise it again.
  for (const CfgField& c : k_cfg_fields)
    if (fread(rec_bytes(r) + c.at, 1, c.size, f) != c.size) return false;
  return true;
}

int32_t VxCtrlCfg_10062B00_10008D60::m_10063060(VxCtrlCfg* r, const char* path) {
  FILE* f = vx_fopen(path, "rb");
  // A file that cannot be opened leaves the record as it was, whereas one with bad content resets
  // it below. Both return 0.
  if (!f) return 0;
  bool ok = read_cfg(f, r);
  fclose(f);
  if (!ok) {
    VxCtrlCfgInit(r);
    vx_keep_aside(path, "its magic, version or size is wrong");
    return 0;
  }
  // Texts from the file end inside their fields; the active table follows the selector.
  r->player_name[sizeof r->player_name - 1] = 0;
  r->net_name[sizeof r->net_name - 1] = 0;
  r->conn_a[sizeof r->conn_a - 1] = 0;
  r->conn_b[sizeof r->conn_b - 1] = 0;
  r->active = VxCtrlTableFor(r, r->device);
  return 1;
}

int32_t VxCtrlCfgReadFile(VxCtrlCfg* r, const char* path) {
  return VxCtrlCfg_10062B00_10008D60::m_10063060(r, path);
}

int32_t VxGlCfgSave(VxCtrlCfg* r, const char* path) {
  VxNewFile nf;
  FILE* f = vx_fopen_new(path, "wb", &nf);
  if (!f) return 0;
  size_t mlen;
  const char* lifted = cfg_magic(&mlen);
  char magic[4] = {};
  memcpy(magic, lifted, mlen);
  // Falls back to 2, the one version that read_cfg accepts.
  int32_t version = VxGlCfgVersion ? VxGlCfgVersion : 2;
  // After the first failed write ok stays false and the remaining fields are skipped;
  // vx_fclose_new receives the outcome together with the stream.
  bool ok = fwrite(magic, 1, 4, f) == 4 && fwrite(&version, 1, 4, f) == 4;
  for (const CfgField& c : k_cfg_fields)
    ok = ok && fwrite(rec_bytes(r) + c.at, 1, c.size, f) == c.size;
  return vx_fclose_new(f, &nf, ok);
}

void VxCtrlCfgLoadDefaults(VxCtrlCfg* r, int device) {
  // Devices 1 to 3 have tables of their own; any other number, such as 5 or -1, selects table 0.
  int t = device >= 1 && device <= 3 ? device : 0;
  memcpy(r->tables[t], g_VxCtrlDefaults[t], sizeof r->tables[t]);
}

VxCtrlCfg* VxCtrlCfgInitGlobal(void) {
  VxCtrlCfgInit(&g_VxCtrlCfg);
  return &g_VxCtrlCfg;
}

void VxCtrlCfgCtor(VxCtrlCfg* r) { VxCtrlCfgInit(r); }

VX_NS_END
