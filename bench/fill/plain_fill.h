// The plain fill: one full-screen quad with the simplest shader into a
// colour and depth target of a renderer's size and sample count (resolved
// when it has 4 samples), committed and waited for. A renderer benchmark
// times it in the same run as its frames and prints the frame as a
// multiple of it, a figure that holds from machine to machine.
#pragma once

#include <cstdint>
#include <vector>

struct plain_fill;

// Null when there is no device or the targets cannot be made.
plain_fill* plain_fill_new(uint32_t width, uint32_t height, uint32_t samples);
// Wall milliseconds of one fill, until the GPU has finished it.
double plain_fill_run(plain_fill* f);
void plain_fill_free(plain_fill* f);

// The median of the values (0 for none).
double bench_median(std::vector<double> v);
// Wall and whole-process processor clocks in milliseconds.
double bench_wall_ms(void);
double bench_process_cpu_ms(void);
