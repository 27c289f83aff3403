// What game A's race hand-off asks of the app layer: the other engine's car
// code for a car kind.
#pragma once

int lu_car_vx_code(int player, int kind);
