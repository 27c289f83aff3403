// Lifted globals of the file layer: texts, magics and tables that the data
// image fills at start-up (zero before). Where the image does not carry a
// value (no image, or a variable whose release address is not known) the
// file layer uses the fallback next to it, through vx_lifted_text and
// vx_lifted_format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// The lifted text when it is not empty and ends inside its variable, else the fallback.
template <size_t N>
const char* vx_lifted_text(const char (&lifted)[N], const char* fallback) {
  size_t n = strnlen(lifted, N);
  return n && n < N ? lifted : fallback;
}

// 1 when a format's conversions are exactly those of want ("s" for one text,
// "d" for one int: d, i, u, x, X or o), without width, precision or length
// arguments that would take more.
int32_t vx_format_takes(const char* format, const char* want);

// A lifted printf format, or the fallback when it is missing or takes other arguments.
template <size_t N>
const char* vx_lifted_format(const char (&lifted)[N], const char* fallback, const char* want) {
  const char* text = vx_lifted_text(lifted, fallback);
  return text == fallback || vx_format_takes(text, want) ? text : fallback;
}

// Checked file I/O.
extern int32_t VxChkVerbose;
extern char s_File__s_missing_100aa318[64];          // one %s: the path

// POD archive: not found (one %s: the name), member out of range (one number),
// not an archive (one %s: the path).
extern char s_VxPodNotFound[64];
extern char s_VxPodBadIndex[64];
extern char s__s_is_not_a_valid_POD_file_1007b5a0[48];

// Configuration: the ini file name, the cfg magic and version.
extern char s_Vexmoor_ini_1007b4dc[16];
extern char d_5639[4];
extern int32_t VxGlCfgVersion;

// The ini and command-line keys, each the key name and its separator.
enum VxIniKey {
  VX_KEY_NetworkPlay, VX_KEY_chosenTrack, VX_KEY_chosenCar, VX_KEY_chosenWeather, VX_KEY_gameMode,
  VX_KEY_ReadJoystick, VX_KEY_HandlingType, VX_KEY_SuspensionType, VX_KEY_TireType,
  VX_KEY_TransmissionType, VX_KEY_TrackDir, VX_KEY_CarDir, VX_KEY_SFXDir, VX_KEY_Interpolate,
  VX_KEY_SpeedSensitive, VX_KEY_D3DDrawCarShadow, VX_KEY_RunBenchmark, VX_KEY_PlayMusic,
  VX_KEY_PlaySFX, VX_KEY_szPlayerName, VX_KEY_cPlayers, VX_KEY_bcar, VX_KEY_btire,
  VX_KEY_bsuspension, VX_KEY_COUNT
};
extern char s_NetworkPlay__1007b4cc[16];
const char* vx_ini_key(int32_t key);

// The settings block DAT_100b51e4 (config.h) holds the season magic at byte
// 952, the 30 Hz ghost magic at 960 and the option-save file name at 1012.
extern uint32_t DAT_10077be4;  // ghost format word
// Modes the season and ghost files are written and read with.
extern char s_VxSaveWriteMode[4];
extern char s_VxSaveReadMode[4];

// Season course table (track and weather bytes at 16 + season x 24 + stage x 2,
// six seasons).
extern uint8_t g_aVx0B3820[16 + 6 * 24];

VX_NS_END
