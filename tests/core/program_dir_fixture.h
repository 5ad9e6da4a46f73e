// A small program directory for start-up tests: a leap-second table of three
// lines, a star catalogue of three stars and a 300 x 2 ground map.
#pragma once

#include <cstdio>
#include <string>

#include "tests/support/recording_ui.h"

namespace kv2::test {

// A ground map of w x h pixels (w >= 1), every row one run of class 1.
inline std::string groundMap(int w, int h) {
  char header[128];
  std::snprintf(header, sizeof header, "Pellorin%8d,%8d,%8d,%8d,%8d,%8d,%8d,%8d", w, h, 1360000,
                340000, 100000, 0, 0, 0);
  std::string file(header, 79);
  file += '\0';
  for (int row = 0; row < h; ++row) {
    file += static_cast<char>(0x18 | ((w - 1) >> 8));  // class 1, two-byte run length
    file += static_cast<char>((w - 1) & 0xFF);
  }
  return file;
}

inline std::string leapSeconds(int rows) {
  std::string file = "_Version,_Y,_M,_D,_LS,_dls\n";
  for (int i = 0; i < rows; ++i) file += "101," + std::to_string(1972 + i) + ",1,1,10,0.0\n";
  return file;
}

inline void makeProgramDir(const std::string& dir) {
  writeFile(dir + "/ZUZa_LSec.csv", leapSeconds(3));
  writeFile(dir + "/Smap2000S.csv",
            "ra,dec,mag,bv\n10.0,20.0,1.5,0.3\n11.0,-5.0,4.2,1.1\n12,1,2,0\n");
  writeFile(dir + "/GMe136n34_16.DAT", groundMap(300, 2));
}

}  // namespace kv2::test
