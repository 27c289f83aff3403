// Storage of the file layer's lifted globals and the key fallbacks.
#include "gameb/platform/files_lifted.h"

#include <cstring>


// Holds the zero-filled variables that receive the lifted values, plus two helpers:
// vx_format_takes decides whether a format fits its arguments, and vx_ini_key hands out key texts.
VX_NS_BEGIN

int32_t VxChkVerbose;
char s_File__s_missing_100aa318[64];
char s_VxPodNotFound[64];
char s_VxPodBadIndex[64];
char s__s_is_not_a_valid_POD_file_1007b5a0[48];
char s_Vexmoor_ini_1007b4dc[16];
char d_5639[4];
int32_t VxGlCfgVersion;
char s_NetworkPlay__1007b4cc[16];
uint32_t DAT_10077be4;
char s_VxSaveWriteMode[4];
char s_VxSaveReadMode[4];
uint8_t g_aVx0B3820[16 + 6 * 24];

// Key texts whose release addresses are not known come from this table.
static const char* const k_keys[VX_KEY_COUNT] = {
    "NetworkPlay=", "chosenTrack=", "chosenCar=", "chosenWeather=", "gameMode=",
    "ReadJoystick=", "HandlingType=", "SuspensionType=", "TireType=",
    "TransmissionType=", "TrackDir=", "CarDir=", "SFXDir=", "Interpolate=",
    "SpeedSensitive=", "D3DDrawCarShadow=", "RunBenchmark=", "PlayMusic=",
    "PlaySFX=", "szPlayerName=", "cPlayers=", "bcar=", "btire=",
    "bsuspension=",
};

// Compares the conversions with want in order: "%5d" and "%d%%" pass for "d", while "%ld", "%s"
// and "%d %d" do not. Too few conversions fail as well as too many.
int32_t vx_format_takes(const char* format, const char* want) {
  for (const char* f = format; *f; ++f) {
    if (*f != '%') continue;
    if (*++f == '%') continue;
    while (*f && strchr("-+ #0", *f)) ++f;
    while (*f >= '0' && *f <= '9') ++f;
    if (*f == '.')
      for (++f; *f >= '0' && *f <= '9';) ++f;
    char c = *f;
    if (!c || !*want) return 0;
    bool number = *want == 'd' && strchr("diuxXo", c);
    if (c != *want && !number) return 0;  // a star, a length modifier or another type
    ++want;
  }
  return *want == 0;
}

const char* vx_ini_key(int32_t key) {
  if (key < 0 || key >= VX_KEY_COUNT) return "";
  if (key == VX_KEY_NetworkPlay) return vx_lifted_text(s_NetworkPlay__1007b4cc, k_keys[key]);
  // k_keys is indexed by VxIniKey, so both have to keep the same order: key 1 is "chosenTrack=".
  return k_keys[key];
}

VX_NS_END
