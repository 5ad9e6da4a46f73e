// The star catalogue "Smap2000S.csv" and the display list of the stars bright
// enough to be shown over still images.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kv2 {

inline constexpr const char* kStarCatalogueFileName = "Smap2000S.csv";

// Four parallel arrays, at most kMaxEntries stars, in file order: right
// ascension and declination (deg, J2000.0), visual magnitude, colour index.
struct StarCatalogue {
  static constexpr int kMaxEntries = 300000;
  static constexpr int kMaxLineLength = 255;
  // Magnitude given to a line that does not hold four numbers: it keeps its
  // place (catalogue indices stay those of the file's lines) but is never shown.
  static constexpr float kUnreadMagnitude = 99.0f;
  std::vector<float> ra, dec, mag, bv;
  int count() const { return static_cast<int>(ra.size()); }
};

// One shown star. index is the catalogue index while the star lies inside
// the current image and its bitwise complement (negative) while outside.
struct DisplayStar {
  float ra = 0, dec = 0;
  float e = 0;  // effective magnitude: magnitude + bvf x colour index
  int index = 0;
};

struct DisplayList {
  std::vector<DisplayStar> stars;
  bool built = false;
  float bvf = 0, dispmag = 0;  // the values the list was built for
};

// Reads the catalogue from an open stream: the first line is a header, each
// further line (up to 255 characters; the rest of a longer line is dropped)
// is one star "%f,%f,%f,%f", up to 300,000 stars. Returns the star count.
int readStarCatalogue(std::FILE* file, StarCatalogue* catalogue);
// Opens and reads the catalogue file. Returns 1 when the file was read, 0
// (catalogue left empty) when it could not be opened, or with a message when
// it holds no star or fewer stars than other lines.
int loadStarCatalogue(const std::string& path, StarCatalogue* catalogue);
// The entries that are stars: right ascension 0..360, declination -90..90
// and a magnitude that was read.
int countStars(const StarCatalogue& catalogue);

// Refills the list, in catalogue order, with every star whose effective
// magnitude is not above dispmag, unless it was last built for the same bvf
// and dispmag. Returns 1 when it was rebuilt.
int rebuildDisplayList(const StarCatalogue& catalogue, float bvf, float dispmag, DisplayList* list);

// The catalogue index of the star a click at (ra, dec) (deg) picks among the
// visible stars of the list within limit degrees: with no previous pick
// (-1) or a previous pick that is not among the three nearest, the nearest;
// after the nearest the second, after the second the third, after the third
// none (-1). Repeated clicks at one place cycle through the three and "no star".
int nearestStar(const DisplayList& list, int previous, double ra, double dec, double limit);

}  // namespace kv2
