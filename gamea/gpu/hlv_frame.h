// Frame recording: a frame's draws kept as records, placed for a wider screen
// and drawn at the frame end; the opening and closing of a console frame, and
// the frame statistics the clock reads.
#pragma once

#include "gamea/gpu/rdr_state.h"

#include <atomic>
#include <vector>

HLV_BEGIN

enum { REC_TRIS, REC_RECT, REC_CLEAR_DEPTH };

struct hlv_draw_rec {
  s32 kind;        // REC_*
  s32 state;       // index into s_rst
  s32 proj;        // projection kind at record time (triangles)
  s32 first, count;  // range in s_rv (triangles)
  s32 rtype;       // RDR_RECT_* (rectangles)
  f32 xy[4];       // corners x0, y0, x1, y1 (rectangles)
  f32 st[4];       // s, t, dsdx, dtdy (textured rectangles)
  f32 col[4];      // fill colour
  f32 bounds[4];   // what the record covers on screen
  f32 clip[4];     // the snapshot's scissor cut to the frame
};

extern std::vector<hlv_draw_rec> s_recs;
extern std::vector<rdr_state> s_rst;  // consecutive equal snapshots stored once
extern std::vector<VIn> s_rv;
extern std::vector<s32> s_freed;      // texture ids to free after the flush
extern s32 s_frame_open;
extern s32 s_rec;                     // this frame is being recorded
extern s32 s_mirror_ok;
extern f32 s_mirror_clip[4];

extern std::atomic<u32> hlv_rcp_frames;      // graphics frames rendered
extern std::atomic<u64> hlv_rcp_end_ns;      // time spent in frame ends
extern std::atomic<u64> hlv_rcp_end_max_ns;  // the longest frame end

enum { HLV_PLACE_RECORDS = 6000 };  // frames with more records place each one alone

// Placement of a recorded frame: 4 doubles per record (sx, ox, sy, oy), so
// that x' = sx x + ox and y' = sy y + oy.
struct hlv_place {
  f64 sx, ox, sy, oy;
};

// Opens the frame at the first draw.
void frame_open();
// A new zeroed record with kind, snapshot index and scissor bounds; st may be
// null for a depth clear. The pointer lasts until the next record.
hlv_draw_rec* rec_new(s32 kind, const rdr_state* st);
// Closes the open frame: flushes, places, draws and presents.
void frame_end();
// Race placement of the frame's records (scissor widening, grouping of 2D
// pieces, the map) for the frame widened by s_kx, s_ky.
void place_frame(std::vector<hlv_place>& map);
// Menu placement of the frame's records.
void place_menu(std::vector<hlv_place>& map);
// Draws the frame's records, mapped when map is given (race: race 1).
void rec_flush(const std::vector<hlv_place>* map, s32 race);
// The HUD-state dump of HLV_HUDSTATE, once per frame end outside replays.
void hud_state_dump();

HLV_END
