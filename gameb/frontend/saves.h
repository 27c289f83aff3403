// Save slots: the season and time-attack file of each numbered slot, the
// auto-save, the name lists' scan, count and naming of the files, the season
// names file, and the slot callbacks that probe, begin and name a save.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxNameList;
struct VxTextList;

enum : int32_t {
  VX_SLOTS = 100,
  VX_TRAILER = 128,       // the name at the end of a save file
  VX_NAMES_RECORD = 100,  // a name of the names file, zero filled
  VX_CLASSES = 6,         // classes (the season record's byte 4)
  VX_CLASS_STAGES = 4,    // stage bytes a class starts (the record's byte 5 counts them)
  VX_GHOST_TRACKS = 15,   // track slots of a ghost's race-begin record
  VX_GHOST_CARS = 32,
};

// Lifted texts: the slot files' prefixes and extensions, the two scan
// patterns, the auto-save and names-file names, the default name and the
// number format of the display texts.
extern char g_szVxSeasonPrefix[16], g_szVxTaPrefix[16], g_szVxSeasonExt[8], g_szVxTaExt[8];
extern char g_szVxSeasonPattern[32], g_szVxTaPattern[32];
extern char g_szVxAutoSave[16], g_szVxNamesFile[32], g_szVxDefaultName[32], g_szVxNumberFmt[8];
// The class table (lifted): four u16 points per class, and each class's
// 4-byte start value of the stage bytes.
extern uint16_t g_aVxClassPoints[VX_CLASSES][4];
extern uint8_t g_aVxClassStart[VX_CLASSES][4];
extern uint16_t g_aVxClassCur[4];  // the current class's entry

// Save state: the selected slot (-1 none), season or run begun, season
// loaded, season saved, ghost saved, and the list and slot of the last probe.
extern int32_t g_AB94;
extern int32_t g_vxSeasonBegun, g_vxSeasonLoaded, g_vxSeasonSaved, g_vxGhostSaved;
extern VxTextList* g_vxProbeList;
extern int32_t g_vxProbeSlot;
// While 1 the root's lists show seasons (the season screens' scans).
extern int32_t g_vxGate5BA0;
// The last probe found the slot's file.
extern int32_t g_vxSlotOccupied;

// The file of slot n: "VarnSeason<n>.vxf", "TimeAttack<n>.grf"; 0 when n
// is outside 0..99 or the name does not fit.
int32_t vx_season_slot_file(int32_t n, char* out, int32_t size);
int32_t vx_ta_slot_file(int32_t n, char* out, int32_t size);

// Name-list operations (slots 1 to 6 of VxNameList).
int32_t VxFileScanTrailers_10055D40(VxNameList* list, const char* pattern);
int32_t VxFileCountMatching(const char* pattern);
// out (VX_NAME_LEN bytes) gets the next name of the pattern's kind; the
// pattern's x and X become 0.
int32_t VxSaveNextName_10055F40(VxNameList* list, char* pattern, char* out);
int32_t VxSeasonNamesWrite(int32_t value);
int32_t VxSeasonNameRead(int32_t n);
int32_t VxSaveSlotNameSet_10055C50(const char* file_name, const char* name);
struct Scan55D40 {
  static int32_t ScanTrailers(VxNameList* list, const char* pattern);
};
struct Save55F40 {
  static int32_t NextName(VxNameList* list, char* pattern, char* out);
};

// Slot callbacks of the save lists (list, slot or row).
int32_t VxSaveProbeVarnSeason(VxTextList* list, int32_t slot);
int32_t VxSaveProbeTimeAttack(VxTextList* list, int32_t slot);
int32_t VxSaveBeginVarnSeason(VxTextList* list, int32_t slot);
int32_t VxSaveResumeAutoSave(void);
int32_t VxSaveBeginTimeAttack(VxTextList* list, int32_t slot);
int32_t VxSaveNameCommitVarnSeason(VxTextList* list, int32_t row);
int32_t VxSaveNameCommitTimeAttack(VxTextList* list, int32_t row);

VX_NS_END
