// The ray-tracing grid: process-wide, shared by every CTerrain, and kept
// across scene stops so that loading the same canyon again reuses it.
// Cells split the terrain's x-y extent 50 x 50; each lists the faces whose
// bounding rectangle (grown by one cell on the high side) touches it.
#pragma once

#include "anim/Math.h"

#include <cstdint>
#include <vector>

constexpr int TRACE_GRID_SIZE = 50;

extern math::vector WorldMin;  // smallest x and y of the vertices (z unused)
extern math::vector WorldMax;  // largest x and y of the vertices (z unused)
// GridArray[row][column]: row from y, column from x; face indices ascending.
extern std::vector<uint32_t> GridArray[TRACE_GRID_SIZE][TRACE_GRID_SIZE];
// Per face, the number of the last trace that tested it.
extern std::vector<uint32_t> TraceIDArray;
// The number of the current trace.
extern uint32_t TraceID;
