// The physics advance: four collision substeps of a car body against the
// track's triangles (broad phase, exact box test, impulse response), the
// tipping kick, car-against-car contacts, the upright countdown and the
// impact levels that sound, damage and respawn read.
#pragma once

#include "gamea/console/hlv_pad.h"  // race kind D_8026FF18
#include "gamea/race/vx_coll.h"
#include "gamea/race/vx_records.h"

HLV_BEGIN

enum : u32 { VX_RESP_ENTRIES = 200 };

#define D_802A4A28 HLV_GLOBAL(HLV_NS::s32, 0x802A4A28, 0x802A4A28)  // contact case of the triangle
#define D_802A4A30 HLV_GLOBAL(HLV_NS::s32, 0x802A4A30, 0x802A4A30)  // broad-phase order, flipped per tick
#define D_8037EAA8 (&HLV_GLOBAL(HLV_NS::f32, 0x8037EAA8, 0x8037EAA8))  // contact point, body frame (+ spare)
#define D_8037EAC8 (&HLV_GLOBAL(HLV_NS::f32, 0x8037EAC8, 0x8037EAC8))  // plane correction
#define D_8026FF1C HLV_GLOBAL(HLV_NS::s32, 0x8026FF1C, 0x8026FF1C)  // demo variant
// Collision tuning of the data image.
#define D_802AB7E8 HLV_GLOBAL(HLV_NS::f32, 0x802AB7E8, 0x802AB7E8)  // contact kick: normal share removed
#define D_802AB7F0 HLV_GLOBAL(HLV_NS::f32, 0x802AB7F0, 0x802AB7F0)  // contact kick: resting factor
#define D_802AB7F4 HLV_GLOBAL(HLV_NS::f32, 0x802AB7F4, 0x802AB7F4)  // contact kick: landing factor
#define D_802AB7F8 HLV_GLOBAL(HLV_NS::f32, 0x802AB7F8, 0x802AB7F8)  // landing: restitution limit
#define D_802AB7FC HLV_GLOBAL(HLV_NS::f32, 0x802AB7FC, 0x802AB7FC)  // landing: velocity factor
#define D_802AB800 HLV_GLOBAL(HLV_NS::f32, 0x802AB800, 0x802AB800)  // tipped: tangential share
#define D_802AB804 HLV_GLOBAL(HLV_NS::f32, 0x802AB804, 0x802AB804)  // 1 + restitution

extern const VxTriRec* D_802A4A2C;  // triangle being resolved

void VxCarPhysAdvance(VxRbBody* body);
s32 VxCollRespBroadPhase(VxRbBody* body, const f32* m);
s32 VxCollRespTipKick(VxRbBody* body);
s32 VxCrRespWalk(VxRbBody* body, const f32* m);
void VxCrPlaneResolve(VxRbBody* body, const f32* n, const f32* c, const f32* v, f32 d);
s32 VxCrImpulseSolve(VxRbBody* body, const f32* p, const f32* n, s32 tipped, f32 e);
s32 VxCrContactKick(VxRbBody* body, const VxTriRec* t, s32 tipped, s32 twist);
void VxCarCarCollide();
s32 VxObbOverlap(const f32* r, const f32* t, const f32* a, const f32* b);
void VxCrListPush(const VxTriRec* t);
void VxCrListPrintCount();
// Entries on the response list now.
s32 VxCrListCount();

HLV_END
