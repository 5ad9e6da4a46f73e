// Pieces shared by the export files: the output path, the save dialog with
// its overwrite question, file-name parts taken from record texts, and clock
// times shifted across day boundaries.
#pragma once

#include <string>

namespace kv2 {

// dir + "/" + name, or dir + name when dir already ends in a separator.
std::string joinOutputPath(const std::string& dir, const std::string& name);

// A record text made safe as part of a file name: path separators become "_"
// so that a text read from a clip's files cannot move the file elsewhere.
std::string fileNamePart(const char* text);

// A text as one CSV field: as it stands (after `lead`, the space the formats
// put before texts) when it holds no comma, double quote or line break, else
// in double quotes with its quotes doubled (and no lead, so that readers see
// the quoted field), so a name cannot split or join the columns.
std::string csvField(const char* text, const char* lead = "");

// The save-file dialog (title, filter, proposed full path), then
// "file already exists overwrite?" when the chosen file exists. The chosen
// path, or empty when cancelled or overwriting was declined.
std::string chooseExportPath(const std::string& title, const std::string& filter,
                             const std::string& proposedPath);

// A calendar date and clock time; second with fraction.
struct CivilTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double second = 0;
};

// The clock time y-mo-d h:mi:s moved by shiftSeconds, rounded to
// 10^-decimals seconds before it is split, so that a printed second never
// reads 60.
CivilTime shiftedTime(int year, int month, int day, int hour, int minute, double second,
                      double shiftSeconds, int decimals);

// MJD of a capture time (date plus time of day).
double captureMjd(int year, int month, int day, int hour, int minute, double second);

}  // namespace kv2
