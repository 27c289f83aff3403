// The race's car and driver records. Their offsets are those the scene code,
// the season and ghost files and the snapshots read; every fixed offset is
// pinned below. Bytes named r<offset> are not used by any routine yet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/race/rigidbody.h"

VX_NS_BEGIN

struct VxSeasonBlock;
struct VxCarCtl;
struct VxCarModel;
struct VxPathNode;
struct Driver_623E0;

// A HUD message: text and seconds left.
struct VxCarMsg {
  const char* text;
  float left;
};

// The lap data after the twelve lap times.
enum {
  VX_LAP_TIMES = 12,
  VX_LAP_BEST = 12,   // best lap
  VX_LAP_BESTN = 13,  // lap count at the best lap
  VX_LAP_TOTAL = 14,  // total time
  VX_LAP_BONUS = 15,  // time bonus sum
  VX_LAP_DIST = 16,   // path distance
  VX_LAP_PLACE = 17,  // finishing place
};

// The car record (11,552 bytes, 16 in g_aVxRaceCar).
struct VxCar {
  float mat[16];             // +0: car matrix, row 3 the position (+48)
  float wheelMat[4][16];     // +64: wheel display matrices (translation rows +112, +176, +240, +304)
  int32_t index;             // +320
  int32_t netSlot;           // +324
  float aiAim[3];            // +328: the computer's aim point
  float aiOffset;            // +340: the computer's effective offset from the path
  int32_t mouseSens;         // +344: mouse sensitivity 0..7 (the first car's)
  uint8_t r348[12];
  VxRigidBody body;          // +360: wheel pointers +368..+392, state +508, matrix +576,
                             //       previous and integrated states +664 and +732, collision box +872
  VxRigidBody wheel[4];      // +920, +1480, +2040, +2600 (0, 1 rear; 2, 3 front)
  uint8_t wheelContact[4];   // +3160: per-wheel contact flags
  float impactDir[2];        // +3164
  uint8_t impactLevel;       // +3172: 0 none; above 9 deforms the body
  uint8_t r3173[3];
  void* selection;           // +3176: the player's selection record (cars 0 and 1)
  int32_t tyreType, suspension, handling, automatic;  // +3184
  int32_t respawnWords[3];   // +3200: the computer's forward and reverse timers and reverse ticks
  int32_t respawnHold;       // +3212: the computer's stuck ticks
  Driver_623E0* driver;      // +3216: owning driver, null in the pool
  int32_t poolCooldown;      // +3224
  int32_t ctlSetting;        // +3228: the control setting kept with the car settings (race-begin byte 6)
  VxForceNode springNode[4]; // +3232: body, first pass
  VxForceNode weightNode;    // +3392: body weight
  VxForceNode damperNode[4]; // +3432: body, second pass
  VxForceNode dragNode;      // +3592
  VxForceNode tyreNode[4];   // +3632: each wheel's own
  VxForceNode wheelWeight[2];// +3792: rear, front (shared by the pair)
  float driveSum[2];         // +3872: rear, front axle
  uint8_t slide[2];          // +3880: rear, front
  uint8_t steerDir;          // +3882: digital steering direction
  uint8_t r3883;
  int32_t skipTyres;         // +3884
  float steer;               // +3888: radians
  float uprightRef[3];       // +3892: reference position of the upside-down check
  int32_t gear;              // +3904: 0 neutral, 1..maximum gear
  float r3908;
  int32_t fly;               // +3912: fly mode; non-zero suspends the wrong-way warning
  float flyRate[4];          // +3916: yaw, pitch, speed, roll
  float rpm;                 // +3932: engine rpm
  float gearRatio[7];        // +3936: engine and gearbox parameters from the car model:
  float torque[4];           //        gear ratios, torque curve c3, c2, c1, c0,
  float finalDrive;          // +3980: final drive ratio,
  int32_t maxGear;           // +3984: highest gear (at most 6)
  int32_t engineW3988[3];
  float driveReq;            // +4000: requested drive torque (its sign selects the brake lights)
  float brakeReq;            // +4004
  int32_t groundHits;        // +4008: hits below of the last ground probe
  float groundHeight;        // +4012
  float groundNormal[3];     // +4016
  int32_t groundSurface;     // +4028
  uint8_t carHitByte;        // +4032: car-hit sound byte
  uint8_t carContactAge;     // +4033: substeps since the last contact with another car
  uint8_t effectBytes[5];    // +4034: effect trigger bytes
  uint8_t r4039;
  VxSeasonBlock* season;     // +4040
  int32_t settings[6];       // +4048: the five season-file words, then the ghost file's sixth
  int32_t raceWords[3];      // +4072: per-race words (VxCarClear29C8)
  uint8_t r4084[12];
  uint8_t tail[128];         // +4096: the 128-byte tail block
  void* carType;             // +4224
  uint8_t r4232[8];
  void (*control)(VxCar*);   // +4240: control function, null for no active entrant
  float pathPt[3];           // +4248: path evaluation: spline point,
  float pathTan[3];          // +4260: tangent,
  float pathSide[3];         // +4272: side axis,
  float sideVec[3];          // +4284: side-offset vector,
  float sideOffset;          // +4296: signed side offset
  float startPos[3];         // +4300
  int32_t startSlotBack;     // +4312: drivers - 1 - car index at the start
  int32_t startWords[2];
  float startOne;            // +4324
  int32_t tickFlag;          // +4328
  float prevPos[3];          // +4332
  const VxPathNode* pathNode;// +4344
  int32_t pathSeg;           // +4352
  int32_t camSwitch;         // +4356
  int32_t camFixed;          // +4360
  float pathDir[3];          // +4364
  int32_t gatesPassed;       // +4376
  int32_t gateCounter;       // +4380
  int32_t lapsDone;          // +4384
  int32_t pathLap;           // +4388: lap on the path
  float lapTime;             // +4392
  float lapData[18];         // +4396
  float raceTime;            // +4468
  float timeBudget;          // +4472
  float pathDist;            // +4476
  int32_t rank;              // +4480
  uint8_t r4484[4];
  VxCarMsg msg[2];           // +4488
  char name[24];             // +4520: the network player's name
  uint8_t r4544[4];
  float velCopy[3];          // +4548
  float speed;               // +4560
  float odometer;            // +4564
  int32_t wrongWay;          // +4568: ticks driven against the path
  uint8_t r4572[32];
  uint8_t scene4604[10344 - 4604];  // +4604: particles, spray and ribbons (scene)
  float posCopy[3];          // +10344
  float ribbonMat[16];       // +10356
  int32_t covered;           // +10420
  float heading;             // +10424
  uint8_t r10428[20];
  float fog;                 // +10448
  uint8_t r10452[4];
  void* camCur;              // +10456: current camera view (one of cam)
  void* camSecond;           // +10464: second camera view
  uint8_t cam[6][68];        // +10472: camera views (the sixth, +10812, the mirror view)
  uint8_t chase[48];         // +10880
  uint8_t r10928[8];
  uint16_t trackNode;        // +10936
  uint8_t r10938[62];
  uint32_t trackNodeRef;     // +11000: 32-bit handle of that node
  uint16_t groundList[32];   // +11004: track nodes under the car (from the ground probe)
  int32_t groundCount;       // +11068
  float heightOffset;        // +11072
  uint8_t r11076[4];
  int16_t screenBox[4];      // +11080
  uint8_t r11088[4];
  int32_t modelIndex;        // +11092
  uint8_t rgb[3];            // +11096
  uint8_t ctlByte;           // +11099: 0 normal, 2 ghost or fading in
  float alpha;               // +11100
  uint32_t altSet;           // +11104
  uint8_t cellX, cellY;      // +11108: grid cell (0..63)
  uint8_t modelLoaded;       // +11110: the car's model is in its slot
  uint8_t r11111[9];
  VxCarCtl* ctl;             // +11120
  VxCarModel* modelSlot;     // +11128
  uint8_t zoneDamage[16];    // +11136
  int32_t damageJitter;      // +11152
  uint8_t shadowFound[4];    // +11156
  uint8_t r11160[16];
  uint8_t shadowCorner[4][32];  // +11176
  uint32_t texTable[8];      // +11304: the model's 8-word texture table (damage textures)
  uint8_t texState[32];      // +11336: damage-texture state, cleared with the table
  char msgText[64];          // +11368: lap and gap texts
  float wheelPos[4][3];      // +11432: wheels' world positions
  char msgText2[64];         // +11480: copy of the first message
  uint8_t r11544[8];
};
static_assert(sizeof(VxCar) == 11552, "VxCar keeps the release size");
static_assert(offsetof(VxCar, wheelMat) == 64 && offsetof(VxCar, index) == 320 &&
                  offsetof(VxCar, body.child) == 368 && offsetof(VxCar, body.state) == 508 &&
                  offsetof(VxCar, body.state.omega) == 548 && offsetof(VxCar, body.matrix) == 576 &&
                  offsetof(VxCar, body.prev) == 664 && offsetof(VxCar, body.integ) == 732 &&
                  offsetof(VxCar, body.collBox) == 872 && offsetof(VxCar, wheel) == 920 &&
                  offsetof(VxCar, wheel[1]) == 1480 && offsetof(VxCar, wheel[3]) == 2600,
              "VxCar body offsets");
static_assert(offsetof(VxCar, rpm) == 3932 && offsetof(VxCar, gearRatio) == 3936 &&
                  offsetof(VxCar, finalDrive) == 3980 && offsetof(VxCar, maxGear) == 3984 &&
                  offsetof(VxCar, driveReq) == 4000 && offsetof(VxCar, season) == 4040 &&
                  offsetof(VxCar, carType) == 4224 && offsetof(VxCar, control) == 4240 &&
                  offsetof(VxCar, camSwitch) == 4356 && offsetof(VxCar, camFixed) == 4360 &&
                  offsetof(VxCar, velCopy) == 4548 && offsetof(VxCar, speed) == 4560 &&
                  offsetof(VxCar, posCopy) == 10344 && offsetof(VxCar, ribbonMat) == 10356 &&
                  offsetof(VxCar, covered) == 10420 && offsetof(VxCar, heading) == 10424 &&
                  offsetof(VxCar, fog) == 10448,
              "VxCar offsets");
static_assert(offsetof(VxCar, camCur) == 10456 && offsetof(VxCar, camSecond) == 10464 &&
                  offsetof(VxCar, cam) == 10472 && offsetof(VxCar, cam[5]) == 10812 &&
                  offsetof(VxCar, chase) == 10880 && offsetof(VxCar, trackNode) == 10936 &&
                  offsetof(VxCar, trackNodeRef) == 11000 && offsetof(VxCar, groundList) == 11004 &&
                  offsetof(VxCar, groundCount) == 11068 && offsetof(VxCar, heightOffset) == 11072 &&
                  offsetof(VxCar, screenBox) == 11080 && offsetof(VxCar, modelIndex) == 11092 &&
                  offsetof(VxCar, rgb) == 11096 && offsetof(VxCar, ctlByte) == 11099 &&
                  offsetof(VxCar, alpha) == 11100 && offsetof(VxCar, altSet) == 11104 &&
                  offsetof(VxCar, ctl) == 11120 && offsetof(VxCar, modelSlot) == 11128 &&
                  offsetof(VxCar, zoneDamage) == 11136 && offsetof(VxCar, damageJitter) == 11152 &&
                  offsetof(VxCar, shadowFound) == 11156 && offsetof(VxCar, shadowCorner) == 11176 &&
                  offsetof(VxCar, texTable) == 11304 && offsetof(VxCar, texState) == 11336,
              "VxCar offsets the scene code reads");
static_assert(offsetof(VxCar, aiAim) == 328 && offsetof(VxCar, aiOffset) == 340 && offsetof(VxCar, mouseSens) == 344,
              "VxCar control offsets");
static_assert(offsetof(VxCar, selection) == 3176 && offsetof(VxCar, respawnWords) == 3200 &&
                  offsetof(VxCar, respawnHold) == 3212 && offsetof(VxCar, driver) == 3216 &&
                  offsetof(VxCar, poolCooldown) == 3224 && offsetof(VxCar, ctlSetting) == 3228 && offsetof(VxCar, raceWords) == 4072 &&
                  offsetof(VxCar, tail) == 4096 && offsetof(VxCar, startPos) == 4300 &&
                  offsetof(VxCar, tickFlag) == 4328 && offsetof(VxCar, prevPos) == 4332 &&
                  offsetof(VxCar, pathNode) == 4344 && offsetof(VxCar, pathDir) == 4364 &&
                  offsetof(VxCar, gatesPassed) == 4376 && offsetof(VxCar, lapData) == 4396 &&
                  offsetof(VxCar, raceTime) == 4468 && offsetof(VxCar, rank) == 4480 &&
                  offsetof(VxCar, msg) == 4488 && offsetof(VxCar, name) == 4520 &&
                  offsetof(VxCar, odometer) == 4564 && offsetof(VxCar, wrongWay) == 4568 &&
                  offsetof(VxCar, modelLoaded) == 11110 && offsetof(VxCar, msgText) == 11368 &&
                  offsetof(VxCar, wheelPos) == 11432 && offsetof(VxCar, msgText2) == 11480,
              "VxCar race offsets");

// The prefix of a car model slot record that the physics reads (file
// layout): gear ratios, torque curve, final drive, highest gear, drivetrain
// (0 four-wheel, 1 rear-wheel drive, else all four wheels with the negated
// torque), and the front and rear wheel mounts (x, y). The visual reset
// copies the engine values and the collision box into the car.
struct VxCarModel {
  uint8_t r0[152];
  float gearRatio[7];  // +152
  float torque[4];     // +180
  float finalDrive;    // +196
  float collBox[3];    // +200: collision box sizes and height offset
  float boxHeight;
  int8_t maxGear;      // +216
  uint8_t drive;       // +217
  uint8_t r218[33004 - 218];
  float frontMount[2]; // +33004
  uint8_t r33012[4];
  float rearMount[2];  // +33016
};
static_assert(offsetof(VxCarModel, torque) == 180 && offsetof(VxCarModel, maxGear) == 216 &&
                  offsetof(VxCarModel, frontMount) == 33004 && offsetof(VxCarModel, rearMount) == 33016,
              "VxCarModel file offsets");

// The driver record (152 bytes, 20 in g_aVxRaceDriver).
struct Driver_623E0 {
  float pos[3];
  float prevPos[3];
  float vel[3];
  float speed;                 // +36
  const VxPathNode* pathNode;  // +40
  int32_t pathSeg;             // +48
  float lapTime;               // +52
  float bestLap;               // +56: 0 none
  float timeValue, speedValue; // +60
  int32_t lapsDone;            // +68
  int32_t lap;                 // +72
  int32_t gatesPassed;         // +76
  int32_t gateCounter;         // +80
  float pathDist;              // +84
  int32_t rank;                // +88
  uint8_t rgb[3];              // +92
  uint8_t r95[9];
  VxCar* car;                  // +104: null for a path-only driver
  int32_t index;               // +112
  int32_t flags;               // +116: bit 0 held at the start, bit 1 finished
  int32_t group;               // +120
  uint8_t r124[4];
  const char** texts;          // +128
  int32_t textCount;           // +136
  uint8_t r140[12];
};
static_assert(sizeof(Driver_623E0) == 152 && offsetof(Driver_623E0, car) == 104, "Driver_623E0");

extern VxCar g_aVxRaceCar[16];  // records 0 and 1 are the player cars
extern Driver_623E0 g_aVxRaceDriver[20];
extern int32_t g_vxRaceNDriver;   // driver records in use
extern int32_t g_vxRaceNEntrant;  // human players
extern int32_t g_VxCarCount;      // car records in use

// The car's orientation as a quaternion (w first) and its position: fields
// 0..6 of a state record.
void VxRacePosCopy(VxCarState* out, const VxCar* car);
// Suspension heights, then the four wheel matrices from their bodies.
void VxCarBuildMatrices(VxCar* car);
// The per-race tables: the wheels' spray state and ribbons.
void VxCarInitTables(VxCar* car);
void VxCarClear29C8(VxCar* car);
// Recolours the model slot's paint panels with the car's colour and sets up
// its physics; the second binds the car to a model slot first.
void VxEntRefreshColour(VxCar* car);
void VxEntSetRecord(VxCar* car, VxCarModel* record, int32_t slot);

VX_NS_END
