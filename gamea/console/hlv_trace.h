// The trace file of test runs, the SHA-1 of its fingerprints, and the
// environment helpers of the app's checks.
#pragma once

#include <cstddef>

#include "gamea/console/hlv.h"

HLV_BEGIN

// With "--trace": one line "<retrace> <name> <text>" per call, under the OS
// lock. The file is written as "<path>.tmp" and takes the path's name when
// it is closed: by hlv_trace_close at the end of the run, or when the process
// exits. A run that dies leaves the previous trace in place.
void hlv_trace(const char* name, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void hlv_trace_close();

struct sha1_ctx {
  u32 h[5];
  u64 bytes;
  u8 block[64];
  u32 used;
};
void sha1_init(sha1_ctx* c);
void sha1_update(sha1_ctx* c, const void* data, size_t len);
// Finishes the digest; its first 8 bytes as 16 lowercase hex digits and a NUL.
void sha1_hex16(sha1_ctx* c, char* out);

// The atoi value of an environment variable, or def when it is unset.
s32 hlv_check_env(const char* name, s32 def);
// A line to standard error, always.
void hlv_check_print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

HLV_END
