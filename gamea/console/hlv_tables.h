// How the address-model tables are assembled: manifest rows (see
// hlv_manifest.inc) and the function rows that the engine's folders register.
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

struct hlv_manifest_row {
  char kind;  // 'S' object, 'B' zero-area object, 'N' pointer array, 'R' run of the row above
  u32 addr;   // S, B, N: console address; R: offset
  u32 a;      // S, B: size; N: count; R: width
  u32 b;      // N: lift flag; R: count
  u32 c;      // R: stride
  void** host;  // N: the host array
};

// Adds function rows (any order); call before hlv_addr_init.
void hlv_fns_add(const hlv_fn_entry* rows, u32 n);

// Tables for the given rows and the registered functions (kept for the process).
const hlv_tables* hlv_tables_from_rows(const hlv_manifest_row* rows, u32 n);

HLV_END
