// Sound effects: the device, the bank of voices and the effect sources.
#include "gameb/race/sound.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gameb/frontend/model.h"
#include "gameb/platform/config.h"
#include "gameb/platform/sound.h"
#include "gameb/race/car.h"
#include "gameb/race/input.h"
#include "gameb/race/wav.h"

// Loads WAV voices into one owning list, indexes them in a bank by row and source, and plays them
// either straight from a bank cell or through a source bound to the voice in its own column.
// Control runs from naming files in the bank table, through loading and binding, to the source
// update, which pushes the wanted pitch and gain only where they differ from the shadow records.
// The device has to be open before the bank loads, and a row has to be loaded before a bind can
// find its voice.
VX_NS_BEGIN

VxSndVoice* g_VxSndPrimary;
VxSndVoice* g_aVxSndRow[VX_SFX_ROWS][VX_SFX_COLS];
int32_t g_0B6540[VX_SFX_ROWS][18];
VxSfxSource g_aVxSfxSource[VX_SFX_SOURCES];
// Step and gain last pushed to the device; a start copies the whole source here so that the next
// update does not push the same values again.
VxSfxSource g_aVxSfxShadow[VX_SFX_SOURCES];
// Rate of the base voice of the row each source is bound to, in Hz; 0 when the row has none, which
// also makes every ratio give rate 0.
double g_aVxSfxBase[VX_SFX_SOURCES];
// Borrowed pointers into the voice list, so freeing the bank must clear them too.
VxSndVoice* g_apVxSfxChanVoice[VX_SFX_SOURCES];
VxSfxDesc g_aVxSfxDesc[VX_SFX_DESC];
int32_t VxSndG18290FC;
void* VxSndPDS;
int32_t g_vxSfxRows;
int32_t g_vxSfxLastUi = -1;
int32_t g_vxSndTunnel;
int32_t g_vxSndCars;
char g_aVxSfxRaceFile[23][32];
char g_aVxSfxMenuFile[7][32];
char g_aVxSfxEngineFile[32][32];
char g_aVxSfxEngineSuffix[3][16];
float g_vxSfxRateScale;

namespace {
// The position in this list also picks the file suffix, so one engine file index names three
// different sounds.
constexpr int32_t kEngineRows[3] = {0, 24, 25};

bool source_ok(int32_t s) { return s >= 0 && s < VX_SFX_SOURCES; }
bool cell_ok(int32_t row, int32_t col) { return row >= 0 && row < VX_SFX_ROWS && col >= 0 && col < VX_SFX_COLS; }
VxSndVoice* cell(int32_t row, int32_t col) { return cell_ok(row, col) ? g_aVxSndRow[row][col] : nullptr; }
float rate_scale() { return g_vxSfxRateScale > 0.0f ? g_vxSfxRateScale : 1.0f; }
int32_t master() {
  const int32_t m = g_vxSfxLevel;
  return m < 0 ? 0 : m > 255 ? 255 : m;
}

// False for a name that fills its array without a terminator, as well as for an empty one, so "%s"
// never reads past the end.
template <size_t N>
bool has_text(const char (&t)[N]) {
  const size_t n = strnlen(t, N);
  return n && n < N;
}

void apply_pan(VxSndVoice* v) { vx_snd_pan(v->buf, vx_snd_device_pan(v->pan)); }
void apply_rate(VxSndVoice* v) { vx_snd_rate(v->buf, v->rate); }

// Starts a voice from its beginning.
void voice_start(VxSndVoice* v, int32_t loop) {
  v->loop = loop;
  if (vx_snd_playing(v->buf)) vx_snd_seek(v->buf, 0);
  vx_snd_play(v->buf, loop);
  v->playing = 1;
}
void voice_stop(VxSndVoice* v) {
  if (!v) return;
  vx_snd_stop(v->buf);
  v->playing = 0;
}

// Loads the voice of a bank cell from the effects folder; 1 on success.
bool load_cell(int32_t row, int32_t col, const char* name, const char* suffix) {
  char path[VX_SND_PATH];
  const int n = snprintf(path, sizeof path, "%s%s%s", g_aVxCfgSfxDir, name, suffix);
  // snprintf returns the length it wanted, so a path that would be cut short is refused here.
  if (n < 0 || n >= int(sizeof path)) return false;
  VxSndVoice* v = VxSndVoiceLoad(path);
  // A failed load stores null, leaving the cell open to another try at the next bank load.
  g_aVxSndRow[row][col] = v;
  return v != nullptr;
}

// The pitch step of a voice's rate against a base rate; 0 without a base.
uint64_t step_of(double rate, double base) {
  if (!(base > 0.0) || !(rate > 0.0)) return 0;
  const double s = rate * 4294967296.0 / base;
  return s < 1.8e19 ? uint64_t(s) : 0;
}
}  // namespace

int32_t vx_sfx_live(void) { return vx_cfg_play_sfx() != 0 && VxSndPDS != nullptr; }

// At full master 255, volume 400 gives 0, 200 gives -2000 and 0 gives -4000. A master of 0 skips
// the formula and goes down to -10000. Multiplying before dividing keeps small master levels from
// rounding away.
int32_t vx_snd_device_volume(int32_t m, int32_t volume) {
  if (m <= 0) return -10000;
  return m * volume / 255 * 10 - 4000;
}
// Maps 0..800 to -4000..4000, with the centre 400 at 0.
int32_t vx_snd_device_pan(int32_t pan) { return pan * 10 - 4000; }

// ---- Device and bank ----------------------------------------------------------

int32_t VxSndDevOpen(void) {
  // Only the opening that finds the count at zero creates the device and clears the bindings;
  // later ones just report whether it exists.
  if (VxSndG18290FC++ > 0) return VxSndPDS != nullptr;
  memset(g_apVxSfxChanVoice, 0, sizeof g_apVxSfxChanVoice);
  VxSndBankClear();
  VxSndPDS = vx_snd_open();
  return VxSndPDS != nullptr;
}

int32_t VxSndDevRelease(void) {
  if (VxSndG18290FC > 0) --VxSndG18290FC;
  return 1;
}
int32_t FUN_1006c6a0(void) { return VxSndDevRelease(); }

int32_t VxSfxCarBankLoad(int32_t car) {
  const int32_t col = 2 * car;
  if (car < 0 || car >= VX_SND_CARS) return 0;
  int32_t ok = 1;
  for (int32_t k = 0; k < 3; ++k) {
    const int32_t row = kEngineRows[k];
    // Cells hold the file index plus 1, so an empty cell becomes -1 and fails the range test. Car
    // 2 with file 5 has 6 in column 4.
    const int32_t file = g_0B6540[row][col] - 1;
    if (file < 0 || file >= 32 || !has_text(g_aVxSfxEngineFile[file]) || !has_text(g_aVxSfxEngineSuffix[k])) {
      ok = 0;
      continue;
    }
    // A filled cell keeps its voice whatever file index it now names, so repeated loads do not
    // duplicate voices.
    if (!g_aVxSndRow[row][col] && !load_cell(row, col, g_aVxSfxEngineFile[file], g_aVxSfxEngineSuffix[k])) ok = 0;
    // The row's base-rate voice, when the bank names one.
    const int32_t base = g_0B6540[row][VX_SFX_BASE_COL] - 1;
    // The base voice is shared by the cars; the first car to reach an empty base cell loads it.
    if (base >= 0 && base < 32 && has_text(g_aVxSfxEngineFile[base]) && !g_aVxSndRow[row][VX_SFX_BASE_COL] &&
        !load_cell(row, VX_SFX_BASE_COL, g_aVxSfxEngineFile[base], g_aVxSfxEngineSuffix[k]))
      ok = 0;
  }
  return ok;
}

int32_t VxSfxBankLoad(int32_t mode) {
  if (!vx_sfx_live()) return 1;
  int32_t ok = 1;
  if (mode == 1) {
    g_vxSfxRows = 25;
    for (int32_t i = 0; i < VX_SFX_SOURCES; i += 2)
      if (g_0B6540[0][i] && !VxSfxCarBankLoad(i / 2)) ok = 0;
  } else {
    g_vxSfxRows = 9;
  }
  // The remaining engine rows 0, 24 and 25 have no entry in the name lists and come from the car
  // banks instead.
  const int32_t last = mode == 1 ? 23 : 7;
  for (int32_t row = 1; row <= last; ++row) {
    const char* name = mode == 1 ? g_aVxSfxRaceFile[row - 1] : g_aVxSfxMenuFile[row - 1];
    // An empty or unterminated name skips the row without counting as a failure.
    if (!memchr(name, 0, 32) || !*name) continue;
    // Each flagged column loads its own copy of the file, so that sources can play one row at
    // different pitches and gains.
    for (int32_t col = 0; col < VX_SFX_COLS; ++col)
      if (g_0B6540[row][col] && !g_aVxSndRow[row][col] && !load_cell(row, col, name, "")) ok = 0;
  }
  return ok;
}

void VxSndBankSetCar(int32_t car, int32_t file_index) {
  if (car < 0 || car >= VX_SND_CARS) return;
  for (int32_t row : kEngineRows) g_0B6540[row][2 * car] = file_index + 1;
}

// The index must be stored before the load reads it, and the voice loaded before the silent loop
// can bind to it. After that only pitch and gain need changing.
void VxSfxCarBankInit(int32_t car, int32_t file_index) {
  VxSndBankSetCar(car, file_index);
  VxSfxCarBankLoad(car);
  VxSfxSrcPlaySilent(2 * car, 0, 1);
}

void VxSfxRaceStart(void) {
  VxCtrlCfg& cfg = g_VxCtrlCfg;
  if (cfg.device == 1 || cfg.device == 2) {
    VxFfbInit();
    cfg.active = VxCtrlTableFor(&cfg, cfg.device);
  }
  for (int32_t i = 0; i < VX_SFX_DESC; ++i) g_aVxSfxDesc[i].row = uint32_t(i);
  // Drops the engine files of the previous race's cars before the new ones are named; the load
  // below then reads the result.
  VxSndBankClear();
  g_vxSndCars = g_VxCarCount < VX_SND_CARS ? (g_VxCarCount > 0 ? g_VxCarCount : 0) : VX_SND_CARS;
  for (int32_t c = 0; c < g_vxSndCars; ++c) {
    const int32_t model = g_aVxRaceCar[c].modelIndex;
    if (model >= 0 && model < 32) VxSndBankSetCar(c, model);
  }
  VxSfxBankLoad(1);
  // The silent start binds sources 0, 2 and 4 to engine row 0, since the update passes over a
  // source without a voice.
  for (int32_t c = 0; c < g_vxSndCars && c < 3; ++c) VxSfxSrcPlaySilent(2 * c, 0, 1);
}

// Clears only the file indices of columns 0..14. Column 15 keeps its base file, and voices already
// loaded are not freed.
void VxSndBankClear(void) {
  for (int32_t row : kEngineRows)
    for (int32_t col = 0; col < VX_SFX_SOURCES; ++col) g_0B6540[row][col] = 0;
}

int32_t VxSndBankFree(void) {
  for (VxSndVoice* v = g_VxSndPrimary; v;) {
    VxSndVoice* next = v->next;
    voice_stop(v);
    vx_snd_free(v->buf);
    free(v->pcm);
    free(v->format);
    free(v);
    v = next;
  }
  // The list, the bank and the bindings all point at the same voices, so all three are emptied
  // together.
  g_VxSndPrimary = nullptr;
  memset(g_aVxSndRow, 0, sizeof g_aVxSndRow);
  memset(g_apVxSfxChanVoice, 0, sizeof g_apVxSfxChanVoice);
  return 1;
}

VxSndVoice* VxSndVoiceLoad(const char* path) {
  VxSndVoice* v = static_cast<VxSndVoice*>(calloc(1, sizeof(VxSndVoice)));
  if (!v) return nullptr;
  // The buffer is created only after the file has loaded. Either failure frees the record before
  // it is linked, so each voice in the list has a device buffer.
  if (VxWavLoad(path, &v->size, &v->format, &v->pcm) != 0 ||
      !(v->buf = vx_snd_new(reinterpret_cast<const VxWaveFormat*>(v->format), v->pcm, v->size))) {
    free(v->pcm);
    free(v->format);
    free(v);
    return nullptr;
  }
  snprintf(v->path, sizeof v->path, "%s", path);
  // Only backslashes separate folders here: "sfx\horn.wav" gives 4, and a path without one gives
  // 0.
  const char* slash = strrchr(v->path, '\\');
  v->base_pos = slash ? int32_t(slash - v->path + 1) : 0;
  VxSndVoice** tail = &g_VxSndPrimary;
  while (*tail) tail = &(*tail)->next;
  *tail = v;
  // In a WAV format block the sample rate is the 32-bit value at byte 4; copying it avoids an
  // unaligned read.
  uint32_t rate;
  memcpy(&rate, v->format + 4, 4);
  v->rate = rate ? rate : 22050;
  v->pan = 400;
  v->volume = 400;
  VxSndVoiceApplyVolume(v);
  apply_rate(v);
  apply_pan(v);
  return v;
}

// ---- Voices -------------------------------------------------------------------

void VxSndVoiceApplyVolume(VxSndVoice* v) {
  if (v) vx_snd_volume(v->buf, vx_snd_device_volume(master(), v->volume));
}

// The louder side sets the volume and the difference sets the pan. Left 32 and right 16 give
// volume 400 and pan (16 - 32) * 400 / 32 + 400 = 200; swapping the sides gives 600.
int32_t VxSndVoiceSetLR(VxSndVoice* v, uint32_t gain) {
  if (!vx_sfx_live() || !v) return 1;
  uint32_t left = gain >> 16, right = gain & 0xFFFF;
  if (left > 32) left = 32;
  if (right > 31) right = 32;
  const int32_t l = int32_t(left), r = int32_t(right);
  if (r < l) {
    v->volume = l * 400 / 32;
    v->pan = (r - l) * 400 / l + 400;
  } else {
    v->volume = r * 400 / 32;
    // Two zero sides land in this branch, so the divisor needs a check; above, l is greater than r
    // and cannot be 0.
    v->pan = r ? (r - l) * 400 / r + 400 : 400;
  }
  VxSndVoiceApplyVolume(v);
  apply_pan(v);
  return 1;
}

// Sets the playback rate in Hz, not the loudness. Values out of range, and NaN, become 0.
void VxSndBufSetVolume(VxSndVoice* v, float rate) {
  if (!vx_sfx_live() || !v) return;
  v->rate = rate > 0.0f && rate < 200000.0f ? uint32_t(rate) : 0;
  apply_rate(v);
}

int32_t VxSndVoiceBufIsPlaying(VxSndVoice* v) {
  if (!vx_sfx_live()) return 1;
  return v && vx_snd_playing(v->buf);
}

// ---- Sources ------------------------------------------------------------------

int32_t VxSndChanBind(int32_t source, int32_t row) {
  if (!source_ok(source)) return 0;
  VxSndVoice* v = cell(row, source);
  VxSndVoice* base = cell(row, VX_SFX_BASE_COL);
  g_aVxSfxBase[source] = base ? double(base->rate) : 0.0;
  // Rebinding to the same voice lets it play on; a different or missing voice stops the old one.
  if (g_apVxSfxChanVoice[source] && g_apVxSfxChanVoice[source] != v) voice_stop(g_apVxSfxChanVoice[source]);
  g_apVxSfxChanVoice[source] = v;
  return v != nullptr;
}

// Row and gain are recorded even when the bank has no voice, but the step is then 0. On success
// the step is the voice's own rate against the row's base, not the step the source had before.
int32_t VxSfxSrcStart(int32_t source, int32_t row, int32_t loop, uint32_t gain) {
  if (!vx_sfx_live()) return 1;
  if (!source_ok(source)) return 0;
  VxSfxSource& s = g_aVxSfxSource[source];
  s.row = row;
  s.gain = gain;
  if (!VxSndChanBind(source, row)) {
    s.step = 0;
    return 0;
  }
  VxSndVoice* v = g_apVxSfxChanVoice[source];
  VxSndVoiceSetLR(v, gain);
  voice_start(v, loop);
  s.step = step_of(v->rate, g_aVxSfxBase[source]);
  g_aVxSfxShadow[source] = s;
  return 1;
}

// 0x200020 is 32 for both sides: full volume, centred.
int32_t VxSfxSrcPlay(int32_t source, int32_t row, int32_t loop) { return VxSfxSrcStart(source, row, loop, 0x200020u); }
int32_t VxSfxSrcPlaySilent(int32_t source, int32_t row, int32_t loop) { return VxSfxSrcStart(source, row, loop, 0); }

void VxSfxBankPlay(int32_t n) {
  if (!vx_sfx_live() || n < 0 || n >= VX_SFX_DESC) return;
  VxSfxSrcStart(3, int32_t(g_aVxSfxDesc[n].row), int32_t(g_aVxSfxDesc[n].loop), 0x200020u);
  // Source 3 also carries the ambient sound; this number makes the ambient commit wait until the
  // UI sound has ended.
  g_vxSfxLastUi = n;
}
void VxSfxSrcBeep(void) { VxSfxBankPlay(13); }
void VxSfxSrcBeep2(void) { VxSfxBankPlay(14); }

// Plays a bank cell without binding it to a source, so the source update does not steer it.
void VxSndVoiceConfigure(int32_t row, int32_t column, uint32_t gain, int32_t loop) {
  if (!vx_sfx_live()) return;
  VxSndVoice* v = cell(row, column);
  if (!v) return;
  VxSndVoiceSetLR(v, gain);
  voice_start(v, loop);
}
void VxSub10072AF0(int32_t row, uint32_t gain) { VxSndVoiceConfigure(row, 0, gain, 0); }
void VxWrap_10072A70(int32_t row, uint32_t gain, int32_t loop) { VxSndVoiceConfigure(row, 0, gain, loop); }
void VxWrap_10072B10(int32_t row, int32_t car, uint32_t gain) { VxSndVoiceConfigure(row, 2 * car, gain, 1); }
void VxWrap_10072B80(int32_t row, int32_t car, uint32_t gain) { VxSndRowSetLR(row, 2 * car, gain); }
void VxSndRowSetLR(int32_t row, int32_t column, uint32_t gain) { VxSndVoiceSetLR(cell(row, column), gain); }
void VxSndSetVolumePairF(int32_t row, int32_t car, float rate) { VxSndRowSetRate(row, 2 * car, rate); }
void VxSndRowSetRate(int32_t row, int32_t column, float rate) { VxSndBufSetVolume(cell(row, column), rate); }
void VxSndRowStop(int32_t row, int32_t car) {
  if (vx_sfx_live()) voice_stop(cell(row, 2 * car));
}
void VxX10072580(int32_t source) {
  if (vx_sfx_live() && source_ok(source)) voice_stop(g_apVxSfxChanVoice[source]);
}

// A base of 11025 and ratio 1.5 at scale 1 give 16537 Hz after truncation.
void VxSndChanSetRatio(int32_t source, float ratio) {
  if (!vx_sfx_live() || !source_ok(source)) return;
  VxSndBufSetVolume(g_apVxSfxChanVoice[source], float(g_aVxSfxBase[source] * ratio * rate_scale()));
}
// Takes a gain word and changes volume and pan, not the frequency.
void VxSndVoiceSetFreq(int32_t source, uint32_t gain) {
  if (vx_sfx_live() && source_ok(source)) VxSndVoiceSetLR(g_apVxSfxChanVoice[source], gain);
}

// Unlike VxSfxSrcStart it keeps the source's present step and gain, so a source can change rows
// without a jump in pitch or loudness. Note the row comes first.
int32_t VxSfxChanStart(int32_t row, int32_t source, int32_t loop) {
  if (!vx_sfx_live()) return 1;
  if (!source_ok(source) || !VxSndChanBind(source, row)) return 0;
  VxSfxSource& s = g_aVxSfxSource[source];
  s.row = row;
  VxSndVoice* v = g_apVxSfxChanVoice[source];
  VxSndChanSetRatio(source, float(double(s.step) / 4294967296.0));
  VxSndVoiceSetLR(v, s.gain);
  voice_start(v, loop);
  g_aVxSfxShadow[source] = s;
  return 1;
}

int32_t VxSndVoiceIsPlaying(int32_t source) {
  if (!vx_sfx_live()) return 1;
  return source_ok(source) && VxSndVoiceBufIsPlaying(g_apVxSfxChanVoice[source]);
}

// Silences the bound voices on the device only; their stored volume and pan stay, and the next
// applied gain makes them audible again.
int32_t VxSndBankMute(void) {
  if (!vx_sfx_live()) return 1;
  for (VxSndVoice* v : g_apVxSfxChanVoice)
    if (v) vx_snd_volume(v->buf, -10000), vx_snd_pan(v->buf, 0);
  return 1;
}

void VxSndTableClear(void) {
  memset(g_aVxSfxSource, 0, sizeof g_aVxSfxSource);
  memset(g_aVxSfxShadow, 0, sizeof g_aVxSfxShadow);
}

// ---- The source update --------------------------------------------------------

void VxSndSourceUpdate(void) {
  if (!vx_sfx_live()) return;
  for (int32_t i = 0; i < VX_SFX_SOURCES; ++i) {
    VxSfxSource& s = g_aVxSfxSource[i];
    VxSfxSource& done = g_aVxSfxShadow[i];
    // Moves engine sources between row 0 and tunnel row 25. The start records the new row, so the
    // swap happens once; without a voice in the target row the source stays put.
    if (g_vxSndTunnel ? s.row == 0 : s.row == 25) {
      const int32_t to = g_vxSndTunnel ? 25 : 0;
      if (cell(to, i)) VxSfxChanStart(to, i, 1);
    }
    VxSndVoice* v = g_apVxSfxChanVoice[i];
    if (!v) continue;
    if (s.step != done.step) {
      VxSndChanSetRatio(i, float(double(s.step) / 4294967296.0));
      done.step = s.step;
    }
    if (s.gain != done.gain) {
      VxSndVoiceSetLR(v, s.gain);
      done.gain = s.gain;
    }
    // A voice that has ended reports back as step 0, which the car step reads as a stopped surface
    // sound. Clearing both copies avoids pushing a zero rate.
    if ((s.step || s.gain) && !vx_snd_playing(v->buf)) s.step = done.step = 0;
  }
}

VX_NS_END
