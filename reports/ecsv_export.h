// The ECSV export: for every object of a clip one file in the Enhanced
// Character-Separated Values format (ECSV 0.9) with the UTC time, equatorial
// and horizontal position and magnitude of each measured frame, and the
// station and camera in the header. The files go into the clip's directory.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/storage/field_object.h"

namespace kv2 {

class CKTABLE;
struct ReportsLayerState;

// Version number written as "kv" in the header.
inline constexpr int kEcsvProgramVersion = 303;

// The per-frame records of one object, in analysis order.
using ObjectFrames = std::vector<const FieldObject*>;

// Start time of an object in UTC as MJD: the clip's capture time, minus the
// clock offset, plus the object's delay.
double ecsvStartMjd(CKTABLE& clips, CKTABLE& objects, int clipLine, int objectLine);

// "<directory>/<UTC start>_KV2_<lid>_<sid>.ecsv" of an object.
std::string ecsvFilePath(CKTABLE& clips, CKTABLE& objects, int clipLine, int objectLine);

// Writes one object's file to an open stream; photK and photC are the
// photometric line that turns a frame's light sum into its magnitude.
void writeEcsvObject(std::FILE* out, CKTABLE& clips, CKTABLE& objects, int clipLine, int objectLine,
                     const ObjectFrames& frames, double photK, double photC);

// Stores "-" into the empty texts lid, sid, kv, cam, lens, observer, memo of
// the clip line, then writes one file per object of the clip's chain (at
// most o; frames[k] for object k, none beyond frames.size()). Returns the
// number of files written; stops at the first file that cannot be written
// ("Cannot open %s"). Objects that start in the same second get distinct
// names: every path already in `taken` (the names of this export so far;
// null: only this clip's) gets "_2", "_3" ... before ".ecsv". A file already
// on disk is replaced only when it holds the same object (its header names
// the same station, camera, clip and start); a file of another object, or
// one that is not such a file, stays, and the object takes the next free
// name, which is said.
int writeEcsvFiles(CKTABLE& clips, CKTABLE& objects, int clipLine,
                   const std::vector<ObjectFrames>& frames, double photK, double photC,
                   std::set<std::string>* taken = nullptr);

// path itself when `taken` does not hold it, else the first free
// "<path without .ecsv>_N.ecsv" (N = 2, 3 ...); the result is added to taken.
std::string uniqueEcsvPath(const std::string& path, std::set<std::string>& taken);

// The export of the current clip: copies the current profile into the clip
// line, then writes its files with the per-frame data of the analysis record
// (state.framePaths) and the photometric line in force. Returns the number
// of files written; 0 without a current clip. taken as for writeEcsvFiles.
int WriteEcsv(ReportsLayerState& state, std::set<std::string>* taken = nullptr);

}  // namespace kv2
