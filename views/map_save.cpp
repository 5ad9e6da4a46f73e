/*
 * Saves a map picture in the format picked by the extension's first letter after the dot, either
 * to a given path or through a save dialog.
 */
#include "views/map_save.h"

#include <cctype>
#include <filesystem>

#include "astro/calibration/bmp_file.h"
#include "astro/calibration/picture_file.h"
#include "core/app_state.h"
#include "core/storage/messages.h"
#include "reports/export_common.h"

namespace kv2 {

namespace {
constexpr int kJpegQuality = 90;
}

int writeMapPicture(const FrameImage& image, const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  // The lowercased character after the dot: ".JPEG" and ".jpg" both give 'j'; with no extension,
  // or only a dot, kind is 0 and the message is shown.
  const char kind = extension.size() > 1 ? static_cast<char>(std::tolower(extension[1])) : 0;
  const int w = image.header.biWidth, h = image.header.biHeight;
  if (w > 0 && h > 0 && kind == 'b') return WriteBmp24(image.pixels.data(), path, w, h);
  if (w > 0 && h > 0 && kind == 'j')
    return writeJpeg24(image.pixels.data(), path, w, h, kJpegQuality);
  ShowMessage("Not saved: %s\nThe picture is saved as .bmp or .jpg", path.c_str());
  return 0;
}

int saveMapPicture(const FrameImage& image, const std::string& proposedName) {
  const std::string path =
      chooseExportPath("Save Image", "BMP(*.bmp);;JPEG(*.jpg *.jpeg)",
                       joinOutputPath(appState().settings.outdir, proposedName));
  // An empty path means the dialog was cancelled; nothing is written and 0 is returned.
  return path.empty() ? 0 : writeMapPicture(image, path);
}

}  // namespace kv2
