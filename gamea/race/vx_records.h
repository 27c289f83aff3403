// The race's records in console RAM, in their console layout: the rigid
// bodies and their force records, the four cars, the twenty race entities,
// the two player records and the cameras. Byte offsets are part of the
// memory format (data image, race-state snapshots, saved notes), so each
// named field is pinned below. Console pointers (cp) are 32-bit console
// addresses, resolved at each use; 0 means none.
#pragma once

#include "gamea/console/hlv_addr.h"

#include <cstddef>

HLV_BEGIN

typedef u32 cp;  // a console address

// One rigid state: position, velocity, orientation (w, x, y, z), angular
// velocity and the orientation's derivative, all world frame.
struct VxRbState {
  f32 pos[3];
  f32 vel[3];
  f32 q[4];
  f32 angvel[3];
  f32 qdot[4];
};
static_assert(sizeof(VxRbState) == 68);

// One force on a body or wheel, linked in a list.
struct VxWheelMount {
  cp next;     // 0 ends the list
  s32 frame;   // 1 body coordinates, 0 world
  f32 force[3];
  f32 point[3];  // application point, body coordinates
};
static_assert(sizeof(VxWheelMount) == 32);

enum : s32 { VX_RB_BOX = 1, VX_RB_WHEEL = 2 };

// A box body or a wheel.
struct VxRbBody {
  u32 word0;
  cp wheel[4];     // body only: rear A, rear B, front A, front B
  u32 word20;
  cp forces;       // first force record
  s32 kind;
  f32 size[3];
  f32 mass;
  f32 inertia[9];
  f32 inv_inertia[9];  // diagonal only
  VxRbState state;
  f32 mat[16];       // matrix of the current state
  f32 force[3];      // accumulator; linear acceleration after the solve
  f32 torque[3];     // accumulator; angular acceleration after the solve
  VxRbState state2;  // start of a collision substep
  VxRbState state3;  // trial or end of a substep
  // Wheel fields.
  cp ground_tri;     // cached triangle record under the wheel
  u8 surface;
  u8 pad417[3];
  f32 ground_n[3];
  f32 ground_k;
  s32 contact;       // ticks on the ground, 0 while off it, at most 100
  f32 spring_rate;   // body
  f32 damper_rate;   // body
  f32 steer;         // radians
  f32 spin;          // radians per second, negative rolls forward
  f32 radius;
  f32 drive;         // drive torque
  f32 brake;
  f32 roll;          // wheel: roll angle in degrees; body: slide lean
  f32 depth;         // suspension depth
  // Body fields.
  f32 box[4];        // collision box length, width, height, centre z offset
  f32 impact_pt[3];  // body frame
  s32 upright;       // countdown while tipped
  u8 impact;         // strength of the last hard impact, 10..27, else 0
  u8 tyre_setting;
  u8 car_impact;     // car-to-car level
  u8 land_impact;    // landing level
  u8 no_contact;     // substeps without a triangle, at most 40
  u8 since_car;      // ticks since the last car contact, at most 255
  u8 pad514;
  u8 touch_down;     // 0x80 when a wheel touched down
  u8 rear_slide;     // 0x80 while the rear axle slides
  u8 pad517[3];
};
static_assert(sizeof(VxRbBody) == 520);
static_assert(offsetof(VxRbBody, forces) == 24 && offsetof(VxRbBody, kind) == 28 &&
              offsetof(VxRbBody, mass) == 44 && offsetof(VxRbBody, inv_inertia) == 84 &&
              offsetof(VxRbBody, state) == 120 && offsetof(VxRbBody, mat) == 188 &&
              offsetof(VxRbBody, force) == 252 && offsetof(VxRbBody, torque) == 264 &&
              offsetof(VxRbBody, state2) == 276 && offsetof(VxRbBody, state3) == 344 &&
              offsetof(VxRbBody, ground_tri) == 412 && offsetof(VxRbBody, surface) == 416 &&
              offsetof(VxRbBody, ground_n) == 420 && offsetof(VxRbBody, ground_k) == 432 &&
              offsetof(VxRbBody, contact) == 436 && offsetof(VxRbBody, spring_rate) == 440 &&
              offsetof(VxRbBody, steer) == 448 && offsetof(VxRbBody, radius) == 456 &&
              offsetof(VxRbBody, roll) == 468 && offsetof(VxRbBody, depth) == 472 &&
              offsetof(VxRbBody, box) == 476 && offsetof(VxRbBody, impact_pt) == 492 &&
              offsetof(VxRbBody, upright) == 504 && offsetof(VxRbBody, impact) == 508 &&
              offsetof(VxRbBody, no_contact) == 512 && offsetof(VxRbBody, since_car) == 513 &&
              offsetof(VxRbBody, touch_down) == 515 && offsetof(VxRbBody, rear_slide) == 516);

// A camera: forward, side and up axes in 16-byte rows, position, half angle.
struct VxCamera {
  f32 fwd[4];
  f32 side[4];
  f32 up[4];
  f32 pos[3];
  f32 pad60;
  f32 half_fov;  // radians, pi/6 after a reset
};
static_assert(sizeof(VxCamera) == 68 && offsetof(VxCamera, pos) == 48 && offsetof(VxCamera, half_fov) == 64);

// Force records of a car, in VxVehicle::mount.
enum : s32 {
  VX_MNT_SPRING = 0,   // rear A, front A, rear B, front B (2928 ...)
  VX_MNT_DAMPER = 4,   // 3056 ...
  VX_MNT_WEIGHT = 8,   // body weight 3184
  VX_MNT_WWEIGHT = 9,  // wheel weights 3216, 3248
  VX_MNT_DRAG = 11,    // 3280
  VX_MNT_TYRE = 12,    // 3312 ...
};
// Wheels of a car, in VxVehicle::wheel (rear A, front A, rear B, front B).
enum : s32 { VX_WHL_RA = 0, VX_WHL_FA = 1, VX_WHL_RB = 2, VX_WHL_FB = 3 };

// A car of the race, 8,336 bytes.
struct VxVehicle {
  f32 mat[16];            // body matrix
  f32 wheel_mat[4][16];   // front B, front A, rear A, rear B
  s32 index;              // 320
  u8 pad324[4];
  VxRbBody body;          // 328
  VxRbBody wheel[4];      // 848: rear A, front A, rear B, front B
  VxWheelMount mount[16]; // 2928
  u8 pad3440[128];
  f32 steer;              // 3568, radians
  f32 rpm;
  f32 gear_ratio[7];      // 3576
  f32 torque_poly[4];     // 3604: cubic, square, linear, constant
  f32 final_drive;
  s32 top_gear;
  s32 drive_layout;       // 0 all wheels, else rear
  s32 auto_box;           // 3632
  s32 class_index;
  f32 drive_demand;       // 3640
  f32 brake_demand;
  s32 gear;               // 3648
  f32 front_sum;          // 3652
  u8 front_flag;
  u8 pad3657[3];
  f32 rear_sum;           // 3660
  u8 rear_flag;
  s8 steer_latch;
  u8 pad3666[2];
  s32 phys_fresh;         // 3668: the next step skips the tyres
  s32 keep_model;         // 3672: model not reloaded at race start (front end: own decal)
  cp player;              // 3676
  s32 tyre_setting;       // 3680
  s32 susp_setting;
  s32 steer_setting;
  s32 auto_setting;       // 3692
  s32 ai_fwd_timer;
  s32 ai_rev_timer;
  s32 ai_rev_count;
  s32 ai_fwd_count;
  cp near_ents[20];       // 3712
  cp entity;              // 3792
  s32 hold_off;
  u32 controller;         // 3800
  f32 ai_target[3];
  f32 road_point[3];      // 3816
  f32 road_dir[3];
  f32 road_side[3];
  f32 road_up[3];
  f32 road_dist;          // 3864
  f32 road_off[3];
  f32 road_lat;           // 3880
  f32 grid_pos[3];
  s32 word3896;
  s32 word3900;
  f32 word3904;
  f32 word3908;
  s32 cam_cut;            // 3912 (front end: trackside camera)
  s32 word3916;
  f32 prev_pos[3];        // 3920
  cp path;                // 3932
  s32 node;
  f32 track_dir[3];       // 3940
  s32 gate_max;           // 3952
  s32 gate;
  s32 laps;               // 3960
  s32 lap_count;
  f32 lap_time;           // 3968
  f32 lapTimeFinal[5];
  f32 best_lap;           // 3992
  s32 word3996;
  f32 race_time;          // 4000
  f32 time_left;
  f32 progress;           // 4008
  s32 place;
  cp msg1;                // 4016
  f32 msg1_time;
  cp msg2;
  f32 msg2_time;
  char msg_buf[20];       // 4032: ends where the ground count begins
  s32 ground_count;       // 4052
  f32 vel[3];             // 4056
  f32 hud_speed;          // 4068
  f32 distance;
  f32 shake_pt[3];        // 4076
  f32 shake_vel[3];
  f32 shake_off[3];
  u8 pad4112[16];
  f32 lane_weight[4];     // 4128
  u8 pad4144[48];
  u8 lane_state[64];      // 4192
  u8 pad4256[48];
  u8 ring16[144][16];     // 4304
  u8 ring6[144][6];       // 6608
  u16 lane_pick[36];      // 7472
  f32 skid_pt[3];         // 7544
  u8 pad7556[4];
  s32 fixed_ident[16];    // 7560, s15.16
  s32 shaded;             // 7624: the car stands in shade (car drawing)
  f32 heading;            // 7628
  u8 pad7632[4];
  f32 word7636;
  f32 word7640;
  f32 ai_cos;             // 7644
  f32 word7648;
  f32 fog;                // 7652
  cp cam;                 // 7656
  cp cam_last;
  VxCamera cams[6];       // 7664: driver's eye, chase, bumper, trackside, spare, rear view
  f32 chase_turn;         // 8072
  f32 chase_speed;
  f32 chase_lift;
  f32 chase_target[3];    // 8084
  f32 near_cam[3];        // 8096
  f32 chase_bump;         // 8108
  u8 pad8112[4];
  f32 chase_start[3];     // 8116
  u16 zones[32];          // 8128
  s32 found;              // 8192
  s16 codes[32];          // 8196
  s32 code_count;         // 8260
  f32 height;             // 8264
  s32 face;               // 8268
  s16 extent[4];          // 8272: x left, y bottom, x right, y top
  s32 kind_shown;         // 8280
  s32 kind;               // 8284
  u8 rgb[3];
  u8 fade;                // 8291: 0 solid, 2 fading
  f32 opacity;
  s32 variant;            // 8296
  s32 wrong_way;
  u8 grid_col;            // 8304
  u8 grid_row;
  u8 pad8306[2];
  cp pad;                 // 8308
  cp model;               // 8312
  s16 damage[8];          // 8316
  s16 jitter;             // 8332
  u8 pad8334[2];
};
static_assert(sizeof(VxVehicle) == 8336);
static_assert(offsetof(VxVehicle, index) == 320 && offsetof(VxVehicle, body) == 328 &&
              offsetof(VxVehicle, wheel) == 848 && offsetof(VxVehicle, mount) == 2928 &&
              offsetof(VxVehicle, steer) == 3568 && offsetof(VxVehicle, gear_ratio) == 3576 &&
              offsetof(VxVehicle, torque_poly) == 3604 && offsetof(VxVehicle, class_index) == 3636 &&
              offsetof(VxVehicle, gear) == 3648 && offsetof(VxVehicle, front_flag) == 3656 &&
              offsetof(VxVehicle, rear_sum) == 3660 && offsetof(VxVehicle, steer_latch) == 3665 &&
              offsetof(VxVehicle, phys_fresh) == 3668 && offsetof(VxVehicle, keep_model) == 3672 &&
              offsetof(VxVehicle, auto_setting) == 3692 && offsetof(VxVehicle, near_ents) == 3712 &&
              offsetof(VxVehicle, entity) == 3792 && offsetof(VxVehicle, controller) == 3800 &&
              offsetof(VxVehicle, road_dist) == 3864 && offsetof(VxVehicle, road_lat) == 3880 &&
              offsetof(VxVehicle, cam_cut) == 3912 && offsetof(VxVehicle, prev_pos) == 3920 &&
              offsetof(VxVehicle, track_dir) == 3940 && offsetof(VxVehicle, lap_time) == 3968 &&
              offsetof(VxVehicle, best_lap) == 3992 && offsetof(VxVehicle, word3996) == 3996 &&
              offsetof(VxVehicle, progress) == 4008 && offsetof(VxVehicle, msg1) == 4016 &&
              offsetof(VxVehicle, msg_buf) == 4032 && offsetof(VxVehicle, ground_count) == 4052 &&
              offsetof(VxVehicle, vel) == 4056 && offsetof(VxVehicle, hud_speed) == 4068 &&
              offsetof(VxVehicle, shake_pt) == 4076 && offsetof(VxVehicle, shake_off) == 4100 &&
              offsetof(VxVehicle, lane_weight) == 4128 && offsetof(VxVehicle, lane_state) == 4192 &&
              offsetof(VxVehicle, ring16) == 4304 && offsetof(VxVehicle, ring6) == 6608 &&
              offsetof(VxVehicle, lane_pick) == 7472 && offsetof(VxVehicle, skid_pt) == 7544 &&
              offsetof(VxVehicle, fixed_ident) == 7560 && offsetof(VxVehicle, heading) == 7628 &&
              offsetof(VxVehicle, word7636) == 7636 && offsetof(VxVehicle, ai_cos) == 7644 &&
              offsetof(VxVehicle, fog) == 7652 && offsetof(VxVehicle, cam) == 7656 &&
              offsetof(VxVehicle, cams) == 7664 && offsetof(VxVehicle, chase_turn) == 8072 &&
              offsetof(VxVehicle, chase_target) == 8084 && offsetof(VxVehicle, near_cam) == 8096 &&
              offsetof(VxVehicle, chase_bump) == 8108 && offsetof(VxVehicle, chase_start) == 8116 &&
              offsetof(VxVehicle, zones) == 8128 && offsetof(VxVehicle, found) == 8192 &&
              offsetof(VxVehicle, codes) == 8196 && offsetof(VxVehicle, code_count) == 8260 &&
              offsetof(VxVehicle, height) == 8264 && offsetof(VxVehicle, face) == 8268 &&
              offsetof(VxVehicle, extent) == 8272 && offsetof(VxVehicle, kind_shown) == 8280 &&
              offsetof(VxVehicle, kind) == 8284 && offsetof(VxVehicle, rgb) == 8288 &&
              offsetof(VxVehicle, fade) == 8291 && offsetof(VxVehicle, opacity) == 8292 &&
              offsetof(VxVehicle, variant) == 8296 && offsetof(VxVehicle, wrong_way) == 8300 &&
              offsetof(VxVehicle, grid_col) == 8304 && offsetof(VxVehicle, pad) == 8308 &&
              offsetof(VxVehicle, model) == 8312 && offsetof(VxVehicle, damage) == 8316 &&
              offsetof(VxVehicle, jitter) == 8332);
// The rigid state of the body as the race sees it (position 448, velocity
// 460, quaternion 472, matrix 516, the saved and predicted states 604, 672),
// the collision box (804), the upright counter (832) and front A's contact.
static_assert(offsetof(VxVehicle, body.state.pos) == 448 && offsetof(VxVehicle, body.state.vel) == 460 &&
              offsetof(VxVehicle, body.state.q) == 472 && offsetof(VxVehicle, body.state.angvel) == 488 &&
              offsetof(VxVehicle, body.state.qdot) == 500 && offsetof(VxVehicle, body.mat) == 516 &&
              offsetof(VxVehicle, body.state2) == 604 && offsetof(VxVehicle, body.state3) == 672 &&
              offsetof(VxVehicle, body.box) == 804 && offsetof(VxVehicle, body.upright) == 832 &&
              offsetof(VxVehicle, wheel[VX_WHL_FA].contact) == 1804 &&
              offsetof(VxVehicle, mount[VX_MNT_DRAG]) == 3280 && offsetof(VxVehicle, mount[VX_MNT_TYRE]) == 3312);

// A race participant: a car or a moving track object, 120 bytes.
struct VxEntity {
  f32 pos[3];
  f32 prev_pos[3];
  f32 vel[3];
  f32 speed;        // 36
  cp path;          // 40
  s32 node;
  f32 lap_time;     // 48
  f32 best_lap;
  f32 race_time;
  f32 time_left;    // 60
  s32 laps;
  s32 lap_count;
  s32 gate_max;     // 72
  s32 gate;
  f32 distance;     // 80
  s32 place;
  u8 pad88[4];
  u8 rgb[3];        // 92
  u8 pad95;
  cp car;           // 96
  s32 index;
  u32 flags;        // 104: bit 0 held, bit 1 finished or not ranked
  u8 pad108[8];
  s32 ref_group;    // 116
};
static_assert(sizeof(VxEntity) == 120 && offsetof(VxEntity, path) == 40 && offsetof(VxEntity, distance) == 80 &&
              offsetof(VxEntity, rgb) == 92 && offsetof(VxEntity, car) == 96 && offsetof(VxEntity, flags) == 104 &&
              offsetof(VxEntity, ref_group) == 116);
enum : u32 { VX_ENT_HELD = 1, VX_ENT_DONE = 2 };

// A player's progress and settings, 296 bytes.
struct VxPlayerRecord {
  s32 year;
  u8 season;
  u8 round;
  u8 places[6][4];       // 6
  u16 points[6];         // 30
  u8 pad42[2];           // front end and notes
  f32 times[6][4];       // 44
  f32 best_lap[16];      // 140
  u16 car_unlock;        // 204
  u16 course_unlock;
  u16 unlock3;
  u8 pad210[2];          // front end and notes
  s32 steer_setting;     // 212 (handling)
  s32 auto_box;          // 216
  s32 tyres;             // 220
  s32 suspension;        // 224
  s32 control_layout;    // 228
  f32 best_total[16];    // 232
};
static_assert(sizeof(VxPlayerRecord) == 296 && offsetof(VxPlayerRecord, points) == 30 &&
              offsetof(VxPlayerRecord, times) == 44 && offsetof(VxPlayerRecord, best_lap) == 140 &&
              offsetof(VxPlayerRecord, car_unlock) == 204 && offsetof(VxPlayerRecord, steer_setting) == 212 &&
              offsetof(VxPlayerRecord, control_layout) == 228 && offsetof(VxPlayerRecord, best_total) == 232);

enum : s32 { VX_CARS = 4, VX_ENTITIES = 20, VX_PLAYERS = 2 };

// The tables and their counts.
#define D_8031B760 (&HLV_GLOBAL(HLV_NS::VxVehicle, 0x8031B760, 0x8031B760))      // the four cars
#define D_803239A0 (&HLV_GLOBAL(HLV_NS::VxEntity, 0x803239A0, 0x803239A0))       // the entities
#define D_80324300 (&HLV_GLOBAL(HLV_NS::VxPlayerRecord, 0x80324300, 0x80324300))  // the players
#define D_8028B7F0 HLV_GLOBAL(HLV_NS::s32, 0x8028B7F0, 0x8028B7F0)  // entities in use
#define D_8028B7F4 HLV_GLOBAL(HLV_NS::s32, 0x8028B7F4, 0x8028B7F4)  // cars this race
#define D_8026FF08 HLV_GLOBAL(HLV_NS::s32, 0x8026FF08, 0x8026FF08)  // human players

// The race's counts, kept within their tables: human players, cars, entities.
s32 VxRaceHumans();
s32 VxRaceCars();
s32 VxRaceEntities();
// A record that a console address names, or null unless the address is the
// start of one of the table's records (a field of a record may hold anything).
VxVehicle* VxCarAt(cp addr);
VxEntity* VxEntAt(cp addr);
VxRbBody* VxRbAt(cp addr);          // any 4-aligned 520 bytes in the image
VxWheelMount* VxMountAt(cp addr);   // any 4-aligned 32 bytes in the image
// The index of a car from its address (as the reset and the pad binding do).
s32 VxCarIndexOf(const VxVehicle* car);

HLV_END
