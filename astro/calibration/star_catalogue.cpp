/*
 * Loads the star catalogue and serves the display list built from it. readStarCatalogue parses the
 * lines into four parallel arrays, and loadStarCatalogue rejects files that are mostly not stars.
 * rebuildDisplayList filters by effective magnitude, and nearestStar picks among the display stars
 * that projectStars left with a non-negative index.
 */
#include "astro/calibration/star_catalogue.h"

#include <cstring>

#include "astro/spherical.h"
#include "core/storage/messages.h"

namespace kv2 {

int readStarCatalogue(std::FILE* file, StarCatalogue* catalogue) {
  catalogue->ra.clear();
  catalogue->dec.clear();
  catalogue->mag.clear();
  catalogue->bv.clear();
  char line[StarCatalogue::kMaxLineLength + 1];
  bool lineStart = true;  // the next fgets begins a new line
  bool header = true;
  while (catalogue->count() < StarCatalogue::kMaxEntries && std::fgets(line, sizeof line, file)) {
    // A piece read without a newline means the next piece continues the same line, and that piece
    // is skipped, so only the first 255 characters of a long line are parsed.
    const bool starts = lineStart;
    lineStart = std::strchr(line, '\n') != nullptr;
    if (!starts) continue;  // the rest of a line longer than the limit
    if (header) {
      header = false;
      continue;
    }
    float values[4] = {0.0f, 0.0f, StarCatalogue::kUnreadMagnitude, 0.0f};
    // A line that falls short of four numbers is kept with magnitude 99, whatever was partly read.
    if (std::sscanf(line, "%f,%f,%f,%f", &values[0], &values[1], &values[2], &values[3]) != 4)
      values[2] = StarCatalogue::kUnreadMagnitude;
    catalogue->ra.push_back(values[0]);
    catalogue->dec.push_back(values[1]);
    catalogue->mag.push_back(values[2]);
    catalogue->bv.push_back(values[3]);
  }
  return catalogue->count();
}

int loadStarCatalogue(const std::string& path, StarCatalogue* catalogue) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) {
    *catalogue = StarCatalogue();
    return 0;
  }
  readStarCatalogue(file, catalogue);
  std::fclose(file);
  // An empty file, or one that is mostly not stars (another file under the
  // catalogue's name), would leave every clip uncalibrated without a word.
  const int stars = countStars(*catalogue);
  // Example: 100 lines holding 49 stars give 98 < 100 and are rejected; with 50 stars the file
  // passes.
  if (stars == 0 || 2 * stars < catalogue->count()) {
    ShowMessage("Star catalogue %s is not a star catalogue: %d of its %d lines are stars",
                path.c_str(), stars, catalogue->count());
    *catalogue = StarCatalogue();
    return 0;
  }
  return 1;
}

int countStars(const StarCatalogue& catalogue) {
  int stars = 0;
  for (int i = 0; i < catalogue.count(); ++i) {
    const float ra = catalogue.ra[i], dec = catalogue.dec[i], mag = catalogue.mag[i];
    stars +=
        ra >= 0.0f && ra <= 360.0f && dec >= -90.0f && dec <= 90.0f && mag > -30.0f && mag < 30.0f;
  }
  return stars;
}

int rebuildDisplayList(const StarCatalogue& catalogue, float bvf, float dispmag,
                       DisplayList* list) {
  // The comparison is exact, so any change of bvf or dispmag rebuilds. Every star enters with its
  // non-negative index, so all count as visible until projectStars flags them.
  if (list->built && list->bvf == bvf && list->dispmag == dispmag) return 0;
  list->stars.clear();
  for (int i = 0; i < catalogue.count(); ++i) {
    // Example: magnitude 4.0, colour index 0.5 and bvf 0.4 give e 4.2, which is shown when dispmag
    // is 4.2 or more.
    const float e = catalogue.mag[i] + bvf * catalogue.bv[i];
    if (e <= dispmag) list->stars.push_back({catalogue.ra[i], catalogue.dec[i], e, i});
  }
  list->built = true;
  list->bvf = bvf;
  list->dispmag = dispmag;
  return 1;
}

int nearestStar(const DisplayList& list, int previous, double ra, double dec, double limit) {
  const float a = static_cast<float>(ra);
  const float d = static_cast<float>(dec);
  double distance[3] = {999.0, 999.0, 999.0};
  int found[3] = {-1, -1, -1};
  for (const DisplayStar& star : list.stars) {
    if (star.index < 0) continue;
    const double r = angularDistanceDeg(a, d, star.ra, star.dec);
    if (!(r <= limit)) continue;
    for (int k = 0; k < 3; ++k) {
      // Insertion uses strict <, so on equal distance the earlier star in the list ranks first.
      if (r < distance[k]) {
        for (int m = 2; m > k; --m) {
          distance[m] = distance[m - 1];
          found[m] = found[m - 1];
        }
        distance[k] = r;
        found[k] = star.index;
        break;
      }
    }
  }
  if (previous < 0) return found[0];
  // When fewer than three stars lie in range, the unfilled slots hold -1, so the cycle reaches "no
  // star" sooner.
  if (previous == found[0]) return found[1];
  if (previous == found[1]) return found[2];
  if (previous == found[2]) return -1;
  return found[0];
}

}  // namespace kv2
