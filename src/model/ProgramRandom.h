#pragma once

#include <QtGlobal>

// The program's one pseudo-random generator. It is seeded from the clock when first used;
// tests seed it to make a shuffle repeatable.

// A whole number drawn uniformly from 0 to n - 1; n must be at least 1.
int Random(int n);

// Seeds the generator from the system clock; the program calls it once at start.
void randomize();

void setRandomSeed(quint32 seed);
