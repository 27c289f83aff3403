// Whole-file saves of the save media: written to "<path>.tmp", flushed and
// renamed over the old file; a file that fails its checks on load is kept
// aside under another name.
#pragma once

#include <cstddef>

#include "gamea/console/hlv.h"

HLV_BEGIN

// 1 when the file now holds the n bytes. On failure the old file is untouched,
// the temporary file is removed, and one line with the path and the reason
// goes to standard error.
s32 hlv_save_whole(const char* path, const void* data, size_t n);
// Renames a damaged file to "<path>.bad" (or "<path>.bad2", ... when taken)
// and reports it on standard error with the reason; 0 when it could not be
// moved (the caller must then not save over it).
s32 hlv_set_aside(const char* path, const char* why);

HLV_END
