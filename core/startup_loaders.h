// Plain readers used by the start-up until the subsystems that own these files
// install their full loaders: they check that a file is there and readable
// and note what it holds in the application state.
#pragma once

#include <cstdio>
#include <string>

namespace kv2 {

struct AppState;

// Star catalogue: a header line, then "%f,%f,%f,%f" lines (right ascension,
// declination, magnitude, colour index), at most 300,000. Counts the stars.
inline constexpr int kMaxCatalogueStars = 300000;
int countCatalogueStars(AppState& state, const std::string& path);

// Ground map: checks the 79-character header and notes the map size; the
// rows are the ground map reader's.
int checkGroundMapHeader(AppState& state, const std::string& path);

// Map marks: counts the "MA01" lines (at most 99,999 lines are taken).
int countMapMarks(AppState& state, std::FILE* file);

// Stream catalogue: every present line from line 1 on takes part ("*" = 1);
// line 0 becomes the sporadic pseudo-stream "spo". The month/day columns come
// from the solar longitudes and are left to the classification's completion.
void completeCatalogueLines(AppState& state);

}  // namespace kv2
