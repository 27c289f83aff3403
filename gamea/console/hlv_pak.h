// The controller pak, the rumble pak and the EEPROM, emulated with files in
// the save folder: "controller-pak-1.bin" holds up to 16 notes behind the
// magic "HLVPAK1\n" and is rewritten whole after every change;
// "eeprom.bin" is the 512-byte EEPROM image.
#pragma once

#include "gamea/console/hlv_os.h"

HLV_BEGIN

enum : s32 {
  HLV_PAK_NOTES = 16,
  HLV_PAK_BYTES = 31488,  // note data a pak holds
  HLV_EEPROM_SIZE = 512,
  HLV_EEPROM_BLOCKS = 64,
  // Result codes of the pak calls.
  HLV_PAK_OK = 0,
  HLV_PAK_NONE = 1,
  HLV_PAK_NO_NOTE = 5,
  HLV_PAK_FULL = 8,
  HLV_PAK_RUMBLE = 10,
  // A change that could not be written to the pak file: the front end shows
  // this code on its save paths as a failed write. The change stays in memory.
  HLV_PAK_NOT_SAVED = HLV_PAK_NO_NOTE,
  // Game A's codes and those of the Japanese release.
  HLV_PAK_COMPANY = 0x394B,
  HLV_PAK_GAME = 0x4E515745,  // "NQWE"
  HLV_PAK_COMPANY_JP = 0x3651,
  HLV_PAK_GAME_JP = 0x4E56574A,  // "NVWJ"
};

// The switches of an input script's "pak" and "rumble" lines; a live run
// inserts the pak itself when it has a save folder.
extern s32 hlv_pak_inserted;
extern s32 hlv_rumble_inserted;

// Sets up the controller-pak file; once, before the console side starts.
void hlv_pak_init();
// bits = 1 when a controller or rumble pak is in port 1.
s32 hlv_pak_present(hlv_mq* q, u8* bits);
// Handles are the console's 0x68-byte records: +0 status, +4 queue, +8 port,
// +12 the pak's 32-byte identity.
s32 hlv_pak_open(hlv_mq* q, void* handle, s32 port);
s32 hlv_pak_open_new(hlv_mq* q, void* handle, s32 port);
s32 hlv_pak_repair(void* handle);
s32 hlv_pak_check(void* handle);
s32 hlv_pak_free(void* handle, s32* bytes);
s32 hlv_pak_count(void* handle, s32* max, s32* used);
// Names are 16 bytes, extensions 4, in the console's pak character code.
s32 hlv_pak_find(void* handle, u16 company, u32 game, const u8* name, const u8* ext, s32* note);
s32 hlv_pak_create(void* handle, u16 company, u32 game, const u8* name, const u8* ext, s32 size, s32* note);
s32 hlv_pak_delete(void* handle, u16 company, u32 game, const u8* name, const u8* ext);
// Create, delete and a write save the pak file and return HLV_PAK_NOT_SAVED
// when that fails.
// dir 1 writes buf into the note (and saves the file), 0 reads.
s32 hlv_pak_io(void* handle, s32 note, s32 dir, s32 off, s32 len, u8* buf);
// The 32-byte note state: +0 size, +4 game code, +8 company, +10 extension,
// +14 name.
s32 hlv_pak_stat(void* handle, s32 note, void* state);

s32 hlv_rumble_open(hlv_mq* q, void* handle, s32 port);
s32 hlv_rumble_on(void* handle);
s32 hlv_rumble_off(void* handle);

// 1: a 4 Kbit EEPROM is present; loads the image on first use.
s32 hlv_eeprom_probe(hlv_mq* q);
// 8-byte blocks from the first one on, 12 ms of console time per block; -1
// when the first block is above 64, or after a write that did not reach the
// file (the image keeps the new bytes).
s32 hlv_eeprom_long_read(hlv_mq* q, s32 block, u8* dst, s32 n);
s32 hlv_eeprom_long_write(hlv_mq* q, s32 block, const u8* src, s32 n);

HLV_END
