// The library is compiled twice: once as vt::raster, the copy the program draws with, and once
// more into a second namespace with its own globals and start-up. Every file of the library
// names its namespace through this macro; the build sets it for the second copy.
#pragma once

#ifndef VT_RASTER_NS
#define VT_RASTER_NS raster
#endif

// Set to 1 for the second copy, which lacks a few units (see startup.cpp).
#ifndef VT_RASTER_SECOND_COPY
#define VT_RASTER_SECOND_COPY 0
#endif
