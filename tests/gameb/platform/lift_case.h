// The natives of lift_case.manifest.
#pragma once

#include <cstdint>

#include "gameb/platform/datalift.h"

// Declares the variables, records and functions that a generated lift fills or points to, with the
// lift's entry point and its three address maps. The test defines the variables and functions, so
// both sides must agree on types and array sizes.
VX_NS_BEGIN
namespace liftcase {

struct LcRec {
  int32_t count;
  const char* text;
  int32_t (*handler)(void);
  uint16_t flags;
  uint8_t pad[2];
};
struct LcLink {
  int32_t id;
  int32_t* next;
};

extern int32_t lc_word;
extern uint8_t lc_bytes[6];
extern float lc_float;
extern int32_t lc_float_word;
extern uint8_t lc_zero[16];
extern int32_t (*lc_table[3])(void);
extern const char* lc_textp[1];
extern char lc_text[8];
extern LcRec lc_rec;
extern LcLink lc_recs[3];
int32_t lc_fn_a(void);
int32_t lc_fn_b(void);

void vx_data_lift_run(const uint8_t* img);
extern const VxDumpMapEntry g_vxDumpMap[];
extern const VxPtrMapEntry g_vxPtrMap[];
extern const VxFnMapEntry g_vxFnMap[];

}  // namespace liftcase
VX_NS_END
