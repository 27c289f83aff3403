// The pre-scan of display lists: follows each texture load run with a small
// state machine, registers one texture record per complete run and rewrites
// the run's first command into a texture-record command that skips the run.
#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/render/glide.h"
#include "gameb/render/tex.h"

// Walks a display list and keeps tile settings, colours and texture sources in file-wide state. A
// source command opens a run, load and tile commands move the state on, and a closing command
// makes vx_tex3d_seam call VxTex3dRegister. That builds a descriptor from the shared state,
// without arguments, and returns a record id, which goes into the run's first command.
VX_NS_BEGIN

int32_t g_vxTexScanState;
const uint8_t* g_vxTexScanTimgAddr;
int32_t g_vxTexScanTimgSiz;
const uint8_t* g_vxTexScanSrcSeen;
const uint8_t* DAT_105d17f0;
VxGbiCmd* g_vxTexScanRunStart;
VxGbiCmd* g_vxTexScanRunEnd;
VxTexTile g_vxTexScanTiles[8];
int32_t g_vxTexScanMaxTile;
int32_t DAT_106b7ab0;
uint8_t g_aVxTexScanPrim[4], g_aVxTexScanEnv[4];
int32_t g_vxTexScanSpecial;

namespace {
// A block was loaded in the current run: only then is there a texel source to register.
bool s_block_seen;

void vx_tex3d_end(VxGbiCmd* cmd) {
  // The first end found is kept, so commands that follow an unrecognised one stay outside the run
  // even if the seam comes later.
  if (!g_vxTexScanRunEnd) g_vxTexScanRunEnd = cmd;
}

void vx_tex3d_seam(VxGbiCmd* cmd) {
  if (g_vxTexScanState == 0) return;
  vx_tex3d_end(cmd);
  // Tile commands alone also move the state off 0, so the state does not prove that a texture was
  // loaded; the block flag does.
  if (s_block_seen && DAT_105d17f0 && g_vxTexScanRunStart && g_vxTexScanRunEnd > g_vxTexScanRunStart) {
    const int32_t r = VxTex3dRegister();
    if (r >= 0) {
      // Record 18 for a run from command 10 up to, not including, command 17 writes 0xDC000012 and
      // a count of 7.
      g_vxTexScanRunStart->w0 = 0xDC000000u | (uint32_t(r) & 0xFFFFFF);
      g_vxTexScanRunStart->w1 = uint32_t(g_vxTexScanRunEnd - g_vxTexScanRunStart);
    }
  }
  g_vxTexScanState = 0;
  s_block_seen = false;
}

void VxTexTileUnpack(const VxGbiCmd* cmd) {
  VxTexTile& t = g_vxTexScanTiles[cmd->w1 >> 24 & 7];
  const uint32_t a = cmd->w0, b = cmd->w1;
  t.fmt = int32_t(a >> 21 & 7);
  t.siz = int32_t(a >> 19 & 3);
  t.line = int32_t(a >> 9 & 0x1FF) * 8;
  t.addr = int32_t(a & 0x1FF);
  t.mirror_s = int32_t(b >> 8 & 1);
  t.clamp_s = int32_t(b >> 9 & 1);
  t.mirror_t = int32_t(b >> 18 & 1);
  t.clamp_t = int32_t(b >> 19 & 1);
  t.mask_s = int32_t(b >> 4 & 15);
  t.mask_t = int32_t(b >> 14 & 15);
  t.shift_s = int32_t(b & 15);
  t.shift_t = int32_t(b >> 10 & 15);
}

void colours(uint8_t out[4], uint32_t w) {
  out[0] = uint8_t(w >> 24), out[1] = uint8_t(w >> 16), out[2] = uint8_t(w >> 8), out[3] = uint8_t(w);
}

void codes(VxTex3dDesc& d, int32_t levels) {
  VxTexShiftFromSize(&d.large_lod, d.width, d.height);
  FUN_100275c0(&d.aspect, d.width, d.height);
  // Each further level adds one to the code, and 8 is the highest code allowed.
  d.small_lod = d.large_lod + levels > 8 ? 8 : d.large_lod + levels;
}

bool exact(const VxTex3dDesc& d) {
  int32_t a, l;
  return FUN_100275c0(&a, d.width, d.height) && VxTexShiftFromSize(&l, d.width, d.height);
}
}  // namespace

void VxGbiTexScanRun(VxGbiCmd* list) {
  if (!list) return;
  DAT_106b7ab0 = 0;
  g_vxTexScanMaxTile = 0;
  g_vxTexScanSpecial = 0;
  g_vxTexScanState = 0;
  g_vxTexScanRunEnd = nullptr;
  s_block_seen = false;
  // The scan ends at an end command or at the end of the list's block.
  for (VxGbiCmd* cmd = list; vx_dl_room(cmd, sizeof *cmd); ++cmd) {
    const uint32_t op = cmd->w0 >> 24;
    int32_t& st = g_vxTexScanState;
    switch (op) {
      case 0x04:
      case 0xB1:
      case 0xBF:
        vx_tex3d_seam(cmd);
        break;
      case 0xB8:
        // Leaves at once: a run still open here is not registered, and its commands stay as they
        // were.
        return;
      case 0xBA:
        if ((cmd->w0 >> 8 & 0xFF) == 17) DAT_106b7ab0 = cmd->w1 == 0x40000u ? 1 : 0;
        break;
      case 0xBB:
        break;
      case 0xE6:
        if (st == 1) st = 2;
        break;
      case 0xE7:
        if (st == 7) st = 8;
        break;
      case 0xE8:
        if (st == 3 || st == 7) st = 4;
        break;
      case 0xF0:
        if (st == 1) {
          g_vxTexScanSrcSeen = g_vxTexScanTimgAddr;
          st = 7;
        }
        break;
      case 0xF2: {
        VxTexTile& t = g_vxTexScanTiles[cmd->w1 >> 24 & 7];
        // The tile's corners are kept with their two fraction bits; VxTex3dRegister divides them
        // by 4.
        t.uls = int32_t(cmd->w0 >> 12 & 0xFFF), t.ult = int32_t(cmd->w0 & 0xFFF);
        t.lrs = int32_t(cmd->w1 >> 12 & 0xFFF), t.lrt = int32_t(cmd->w1 & 0xFFF);
        st = 6;
        break;
      }
      case 0xF3:
        if (st == 2) {
          DAT_105d17f0 = g_vxTexScanTimgAddr;
          s_block_seen = true;
          st = 3;
        }
        break;
      case 0xF5: {
        const int32_t tile = int32_t(cmd->w1 >> 24 & 7);
        VxTexTileUnpack(cmd);
        // The first tile set after a load restarts the highest tile number, and those after it can
        // raise it. Tiles 0, 1, 2 after a load give 2, whatever tile the load used.
        if (st == 3 || st == 4 || st == 7)
          g_vxTexScanMaxTile = tile;
        else if (tile > g_vxTexScanMaxTile)
          g_vxTexScanMaxTile = tile;
        st = 5;
        break;
      }
      case 0xFA:
        colours(g_aVxTexScanPrim, cmd->w1);
        break;
      case 0xFB:
        colours(g_aVxTexScanEnv, cmd->w1);
        break;
      case 0xFC:
        g_vxTexScanSpecial = cmd->w0 == 0xFC50FE04u && cmd->w1 == 0x3FFDF3F8u;
        break;
      case 0xFD:
        if (st == 0 || st == 3 || st == 6) {
          g_vxTexScanTimgAddr = static_cast<const uint8_t*>(vx_ptr32(cmd->w1));
          g_vxTexScanTimgSiz = int32_t(cmd->w0 >> 19 & 3);
          // Forgets the palette, so the one registered is a palette loaded after the run's last
          // source command.
          g_vxTexScanSrcSeen = nullptr;
          // A second source command in the same run, as for a palette, keeps the start so that the
          // whole sequence is covered by one record.
          if (st == 0) {
            g_vxTexScanRunStart = cmd;
            g_vxTexScanRunEnd = nullptr;
            s_block_seen = false;
          }
          st = 1;
        }
        break;
      default:
        vx_tex3d_end(cmd);
        break;
    }
  }
}

int32_t VxTex3dRegister(void) {
  VxTex3dDesc d{};
  d.texels = DAT_105d17f0;
  d.palette = g_vxTexScanSrcSeen;
  d.special = g_vxTexScanSpecial;
  memcpy(d.env, g_aVxTexScanEnv, 4);
  memcpy(d.prim, g_aVxTexScanPrim, 4);
  // The lookup comes before the size work, so it can go by just the sources, colours and special
  // flag filled in so far. A reused record also skips the hand-over at the end.
  if (!g_18ED1B4) {
    const int32_t same = FUN_10027a70(&d);
    if (same >= 0) return same;
  }
  const int32_t first = DAT_106b7ab0 & 7;
  if (g_vxTexScanMaxTile < first) g_vxTexScanMaxTile = first;
  int32_t high = g_vxTexScanMaxTile & 7;
  d.unit = g_vxTmuCount > 1 ? 1 : 0;
  d.level_mask = 3;
  const VxTexTile& t0 = g_vxTexScanTiles[first];
  for (int32_t i = first; i + 1 <= high; ++i) {
    const VxTexTile &a = g_vxTexScanTiles[i], &b = g_vxTexScanTiles[i + 1];
    // Each level must halve both sides of the one before. Masks 5/5, 4/4, 3/3 form three levels;
    // the chain is cut at the first tile that breaks this.
    if (b.mask_s != a.mask_s - 1 || b.mask_t != a.mask_t - 1) {
      high = i;
      break;
    }
  }
  // Tiles larger than the conversion buffers hold are refused.
  if (t0.mask_s > int32_t(VX_TEX_MAX_MASK) || t0.mask_t > int32_t(VX_TEX_MAX_MASK)) return DAT_10697a4c;
  d.width = 1 << t0.mask_s, d.height = 1 << t0.mask_t;
  d.used_w = d.width, d.used_h = d.height;
  d.mirror_s = t0.mirror_s, d.mirror_t = t0.mirror_t;
  if (d.mirror_s) d.width *= 2;
  if (d.mirror_t) d.height *= 2;
  d.format = VxTexFormatCode(t0.siz, t0.fmt, d.special);
  d.clamp_s = t0.clamp_s, d.clamp_t = t0.clamp_t;
  // Corners are inclusive and in quarter texels: 0 to 124 gives 32. With a 32-wide unmirrored
  // tile, 0 to 252 gives 64, a whole multiple, so clamping is switched off to let the texture
  // repeat.
  const int32_t cover_s = (t0.lrs - t0.uls + 4) / 4, cover_t = (t0.lrt - t0.ult + 4) / 4;
  if (cover_s != d.used_w) {
    if (cover_s == d.width)
      d.used_w = cover_s;
    else if (d.width < cover_s && cover_s % d.width == 0)
      d.clamp_s = 0;
  }
  if (cover_t != d.used_h) {
    if (cover_t == d.height)
      d.used_h = cover_t;
    else if (d.height < cover_t && cover_t % d.height == 0)
      d.clamp_t = 0;
  }
  d.mip_mode = 2;
  const int32_t levels = high - first;
  VxTexShiftFromSize(&d.large_lod, d.width, d.height);
  FUN_100275c0(&d.aspect, d.width, d.height);
  VxTexShiftFromSize(&d.small_lod, d.width >> levels > 0 ? d.width >> levels : 1,
                     d.height >> levels > 0 ? d.height >> levels : 1);
  // The lowest detail level keeps a single level, so high drops to first and tile_end below covers
  // one tile.
  if (s_level == 2) {
    d.small_lod = d.large_lod;
    high = first;
  }
  d.min_filter = d.mag_filter = 1;
  d.lod_bias = -2.0f;
  const uint32_t bytes = vx_gfx_tex_bytes(d.small_lod, d.large_lod, d.aspect, d.format);
  d.bytes = int32_t(bytes > 0x80000u ? 0x80000u : bytes);
  memcpy(d.tiles, g_vxTexScanTiles, sizeof d.tiles);
  d.first_tile = first;
  d.tile_end = high + 1;
  d.conv_switch = 1;
  // The source size is saved before the steps below shrink the texture; the livery code doubles
  // this size, not the reduced one.
  d.src_w = d.width, d.src_h = d.height;
  d.used_w = d.used_h = d.used_w > d.used_h ? d.used_w : d.used_h;
  if (d.mirror_s || d.mirror_t || !exact(d)) {
    if (s_level == 2) {
      if (d.mirror_s) d.width /= 2;
      if (d.mirror_t) d.height /= 2;
      codes(d, high - first);
    }
    // When the size has no exact codes, the longer side is halved, then the size is read back from
    // the codes so that the two agree.
    if (!exact(d)) {
      if (d.width >= d.height) {
        if (d.width > 1) d.width /= 2;
      } else if (d.height > 1) {
        d.height /= 2;
      }
      codes(d, high - first);
      VxTexSizeFromShiftAspect(&d.width, &d.height, d.large_lod, d.aspect);
    }
  }
  if (s_level == 2) {
    int32_t w = d.width, h = d.height;
    if (VxKeyTableFind(d.texels, &w, &h)) {
      VxTex3dDesc o = d;
      o.width = w, o.height = h;
      // An override from the track's list is taken just when both sides have exact codes;
      // otherwise the computed size stands.
      if (w >= 1 && h >= 1 && exact(o)) {
        d = o;
        codes(d, 0);
      }
    }
  }
  d.flags = vx_blockdata_118ED1A0;
  d.conv_bytes = d.bytes;
  if (vx_blockdata_118ED1A0 == 2 && high - first + 1 == 2) d.flags |= VX_TEXF_MODULATE;
  d.texel_room = vx_tex_room(d.texels, 0);
  d.pal_room = vx_tex_room(d.palette, 0);
  const int32_t id = FUN_10027710(&d);
  VxTexRegisterHandOver(id);
  return id;
}

VX_NS_END
