// The effects' WAV reader: the PCM data and the format block of a RIFF WAVE
// file, or an error code.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

enum : int32_t {
  VX_WAV_NO_FILE = 57600,   // missing or unreadable
  VX_WAV_BAD_FORM = 57601,  // not RIFF WAVE, or a short or cut format chunk
  VX_WAV_SHORT_DATA = 57603,
  VX_WAV_NO_CHUNK = 265,    // too short, or a chunk walk past the RIFF size
  VX_WAV_NO_MEMORY = 0xE000,
};

// Parses a whole file image. On success (0) *pcm holds a copy of the data
// chunk (*size bytes) and *format the 16-byte format block followed by its
// u16 extra size and the extra bytes (none for PCM); both are malloc'ed and
// the caller frees them. Nothing is returned on an error.
int32_t vx_wav_parse(const uint8_t* file, uint32_t n, uint8_t** pcm, uint32_t* size, uint8_t** format);
// Reads the file (a DOS path) whole and parses it.
int32_t VxWavLoad(const char* path, uint32_t* size, uint8_t** format, uint8_t** pcm);

VX_NS_END
