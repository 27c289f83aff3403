// The cars of a view: visibility, the car with its lights, detail lists,
// reflections and wheels, the extra pass of the night weathers with the
// headlight glare, and the highlight angles of a look-at.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;

// Per car index: drawn for the extra pass, visible, the world and combined
// matrices, the detail class and the light record last written.
extern uint8_t g_aVxCarDrawn[16], g_VxCarVisAny[16];
extern float* g_aVxCarWorld[16];
extern float* g_aVxCarCombined[16];
extern int32_t g_VxDrawClass[16];
extern uint8_t g_VxDrawLights[16][24];
// Renderer switches: base detail class, the own car drawn in its own
// views, the reflect flag.
extern int32_t g_vxCarBaseClass, g_vxOwnCarOn, g_vxCarReflectOn;
// Data of the renderer: near and far state lists, the extra pass's state
// list, the light template, the reflection textures (day, night), the
// reference textures by covered + 2 x reference index, the palette block.
extern uint32_t g_vxCarNearList, g_vxCarFarList, g_vxCarExtraList;
extern uint8_t g_aVxCarLightTemplate[24];
extern uint32_t g_aVxCarReflectTex[2], g_aVxCarRefTex[6], g_vxCarPaletteBlock;
// Headlight glare of the extra pass.
extern float g_vxGlareA, g_vxGlareB;

void VxCarDrawWheels(VxCar* car);
// Whether the car's current track node is covered (node flag 0x0010).
bool vx_car_node_covered(const VxCar* car);
void VxLightDirsAndAngles(const float* eye, const float* target, const float* up, float* M, uint8_t* lookat,
                          uint8_t* hilite, int32_t w, int32_t h);

VX_NS_END
