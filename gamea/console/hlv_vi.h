// The video interface, cartridge reads and task dispatch: the control word
// and the shown frame buffer, reads of the game data served from the data
// file (every read completes at once), the signal processor's task queue, and
// the retrace work.
#pragma once

#include "gamea/console/hlv_os.h"

HLV_BEGIN

// Takes the control word (+4) of a console video mode record.
void hlv_video_mode(const void* mode);
// Gamma, dither and filter switches (bits 0x01 .. 0x80); returns flags.
u32 hlv_video_features(u32 flags);
u32 hlv_vi_ctrl();
void hlv_video_show(void* fb);
void* hlv_video_shown();

// Zeros, then the part of [off, off + len) that the data file holds.
void hlv_rom_read(u32 off, void* buf, u32 len);
// The cartridge DMA: a read at the low 28 bits of off, then the I/O
// message's console address (0 for none) posted to q. A write is fatal.
void hlv_rom_load(hlv_io_mesg* m, s32 pri, s32 dir, u32 off, void* buf, u32 len, hlv_mq* q);
// The big-endian cartridge word at off (low 28 bits) in host order; 0.
s32 hlv_rom_word(u32 off, u32* dst);

// A 64-byte task record: word 0 the type (1 graphics), word 12 the console
// address of the display list.
void hlv_task_load(const void* task);
void hlv_task_run(const void* task);

// The retrace work: input frame, then present.
void hlv_vi_retrace();

HLV_END
