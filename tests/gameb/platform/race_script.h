// The script that races vexmoor64's time attack on the race disc's ring
// track, shared by the whole-program tests that go on from its finish.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The menus to a time attack on track 0 (the main menu's time attack row, a
// new run, track 2 stepped down to 0, CONTINUE, START); once the race is set
// up, the start key, and UP and LEFT held: car 0 circles through the ring's
// gates, driven through the keyboard bindings, until it has finished its lap
// (and 5 frames more): "mark finished". A late start holds UP only from 15
// frames after the lights' racing state. The keys stay held.
std::string vx_time_attack_script(bool late = false);

// The race disc's texts of the screens on the way, and of the time attack's
// save screen (its title "SAVE RUN").
const std::map<int, std::u16string>& vx_time_attack_texts();

// The player's saved configuration (vexmoor.cfg): the defaults with 1 lap
// chosen last (a new time attack takes its laps from it). Made in process in
// a folder "cfg" under dir, the race disc's folder.
std::vector<uint8_t> vx_one_lap_config(const std::string& dir);
