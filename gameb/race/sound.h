// Sound effects: a bank of loaded WAV voices, one row per effect and one
// voice per effect source that may play the row; fifteen effect sources
// (each car's engine, car 0's surface sound, the shared beep and ambient
// source) whose wanted pitch step and gain word the race writes and the
// source update pushes to their voices; the car sound step with Doppler and
// pan, and the nearest ambient sound.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/race/race.h"

VX_NS_BEGIN

struct VxCar;
struct VxSndBuffer;

enum : int32_t {
  VX_SFX_SOURCES = 15,
  VX_SFX_ROWS = 26,
  VX_SFX_COLS = 17,  // sources 0..14; column 15 holds the row's base-rate voice
  VX_SFX_BASE_COL = 15,
  VX_SFX_DESC = 25,
  VX_SND_CARS = 7,  // cars 0..6: both their sources (2c, 2c + 1) exist
  VX_SND_PATH = 260,
};

// One loaded sound (in the list g_VxSndPrimary).
struct VxSndVoice {
  uint8_t* pcm;
  uint32_t size;
  uint8_t* format;  // the format block, its u16 extra size and the extra bytes
  uint32_t rate;    // current playback rate in Hz
  int32_t pan;      // 0..800, 400 centre
  int32_t volume;   // 0..400
  int32_t loop;
  int32_t playing;
  VxSndBuffer* buf;
  int32_t base_pos;  // offset of the base name in path
  char path[VX_SND_PATH];
  VxSndVoice* next;
};

// An effect source: its row, pitch step in 32.32 fixed point (0 silent), a
// zero word and the gain word (left gain 0..32 in the high half, right in
// the low half).
struct VxSfxSource {
  int32_t row;
  uint64_t step;
  int32_t zero;
  uint32_t gain;
};
static_assert(sizeof(VxSfxSource) == 24, "VxSfxSource");

// The effect description table (lifted but for the row id, which the race
// start sets to the entry's index): row, three words, loop flag, one word.
struct VxSfxDesc {
  uint32_t row;
  uint32_t w[3];
  uint32_t loop;
  uint32_t w5;
};
static_assert(sizeof(VxSfxDesc) == 24, "VxSfxDesc");

extern VxSndVoice* g_VxSndPrimary;
extern VxSndVoice* g_aVxSndRow[VX_SFX_ROWS][VX_SFX_COLS];
// Which sources get a voice of each row (lifted); for the engine rows 0, 24
// and 25 the flag of source 2c is car c's engine file index + 1.
extern int32_t g_0B6540[VX_SFX_ROWS][18];
extern VxSfxSource g_aVxSfxSource[VX_SFX_SOURCES];
extern VxSfxSource g_aVxSfxShadow[VX_SFX_SOURCES];
extern double g_aVxSfxBase[VX_SFX_SOURCES];
extern VxSndVoice* g_apVxSfxChanVoice[VX_SFX_SOURCES];
extern VxSfxDesc g_aVxSfxDesc[VX_SFX_DESC];
extern int32_t VxSndG18290FC;  // device use count
extern void* VxSndPDS;         // the sound device
extern int32_t g_vxSfxRows;    // rows of the loaded bank: 25 race, 9 menus
extern int32_t g_vxSfxLastUi;  // last UI sound number, -1 none
extern int32_t g_vxSndTunnel;  // 11000 while car 0 is in a tunnel, else 0
extern int32_t g_vxSndCars;    // cars with sound in this race (at most VX_SND_CARS)

// Lifted: the race and menu file lists (rows 1..23 and 1..7), the engine
// file names by file index, the three engine-row suffixes, the rate scale.
extern char g_aVxSfxRaceFile[23][32];
extern char g_aVxSfxMenuFile[7][32];
extern char g_aVxSfxEngineFile[32][32];
extern char g_aVxSfxEngineSuffix[3][16];
extern float g_vxSfxRateScale;

// 1 when effects are on and the device is open.
int32_t vx_sfx_live(void);

// Device and bank (with the opening, bank load, free, mute, table clear,
// release, UI sound and one-shot routines of race.h).
int32_t VxSndDevRelease(void);
int32_t VxSfxCarBankLoad(int32_t car);
void VxSndBankSetCar(int32_t car, int32_t file_index);
void VxSfxCarBankInit(int32_t car, int32_t file_index);
void VxSfxRaceStart(void);
void VxSndBankClear(void);
VxSndVoice* VxSndVoiceLoad(const char* path);

// Voices.
int32_t VxSndVoiceSetLR(VxSndVoice* v, uint32_t gain);
void VxSndVoiceApplyVolume(VxSndVoice* v);
// The device values of a voice's volume (master 0..255) and pan.
int32_t vx_snd_device_volume(int32_t master, int32_t volume);
int32_t vx_snd_device_pan(int32_t pan);

// Sources.
int32_t VxSndChanBind(int32_t source, int32_t row);
int32_t VxSfxSrcStart(int32_t source, int32_t row, int32_t loop, uint32_t gain);
int32_t VxSfxSrcPlay(int32_t source, int32_t row, int32_t loop);
int32_t VxSfxSrcPlaySilent(int32_t source, int32_t row, int32_t loop);
void VxSfxSrcBeep(void);
void VxSfxSrcBeep2(void);
void VxWrap_10072A70(int32_t row, uint32_t gain, int32_t loop);
void VxSndVoiceConfigure(int32_t row, int32_t column, uint32_t gain, int32_t loop);
void VxWrap_10072B10(int32_t row, int32_t car, uint32_t gain);
void VxWrap_10072B80(int32_t row, int32_t car, uint32_t gain);
void VxSndRowSetLR(int32_t row, int32_t column, uint32_t gain);
void VxSndSetVolumePairF(int32_t row, int32_t car, float rate);
void VxSndRowSetRate(int32_t row, int32_t column, float rate);
void VxSndBufSetVolume(VxSndVoice* v, float rate);
void VxSndRowStop(int32_t row, int32_t car);
void VxX10072580(int32_t source);
void VxSndChanSetRatio(int32_t source, float ratio);
void VxSndVoiceSetFreq(int32_t source, uint32_t gain);
int32_t VxSfxChanStart(int32_t row, int32_t source, int32_t loop);
int32_t VxSndVoiceIsPlaying(int32_t source);
int32_t VxSndVoiceBufIsPlaying(VxSndVoice* v);

// Per race step.
float VxSndDoppler(const float* src_now, const float* src_before, const float* lis_now, const float* lis_before);
// The listener is a camera view: its matrix's row 0 is the lateral axis,
// row 3 the position.
void VxSndPan(const float* pos, const void* listener, float* first, float* second, int32_t* dist_gain, int32_t reversed);
// The gain word of a volume and the pan's two gains.
uint32_t vx_snd_gain_word(int32_t volume, float first, float second);
// The pitch step of a rate against the 11,000 Hz reference.
uint64_t vx_snd_step(float rate);
void VxSndCarStep(VxCar* car);
void VxSndNearestInvalidate(void);
void VxSndNearestOffer(int32_t key, int32_t row, int32_t volume, const float* pos, const void* listener, float base);
void VxSndNearestOfferDefault(int32_t key, const float* pos, const void* listener);
void VxSndNearestOfferTrack(const float* pos, const void* listener);
void VxSndNearestCommit(void);
// The race's offers of one step: for each view whose followed car has a
// camera, the flying airplane and every sound emitter of the track.
void VxSndNearestOfferViews(void);
void VxSndNearestReset(void);
void VxSndSourceUpdate(void);

VX_NS_END
