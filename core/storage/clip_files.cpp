/*
 * Sorts a clip directory's files by name. classifyClipFile gives a file's kind and the base name
 * that all files of one clip share, clipFileFlag maps the kind to its MT bit, and markMedia writes
 * the kind's letter into the clip's media text. The kind comes from the extension and the letter
 * just before the dot.
 */
#include "core/storage/clip_files.h"

#include <cctype>
#include <cstring>

namespace kv2 {

namespace {

// Compares the last three characters, case-folded, with a lower-case ext; callers only reach it
// with names longer than four characters.
bool extensionIs(const std::string& name, const char* ext) {
  const std::size_t n = name.size();
  for (int i = 0; i < 3; ++i) {
    if (std::tolower(static_cast<unsigned char>(name[n - 3 + i])) != ext[i]) return false;
  }
  return true;
}

bool endsWith(const std::string& text, const char* tail) {
  const std::size_t length = std::strlen(tail);
  return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

// The extension after the last dot, in lower case; empty without one.
std::string lowerExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool isOtherVideoExtension(const std::string& ext) {
  for (const char* video : kOtherVideoExtensions)
    if (ext == video) return true;
  return false;
}

}  // namespace

bool isVideoFileName(const std::string& name) {
  const std::string ext = lowerExtension(name);
  return ext == "avi" || ext == "wmv" || isOtherVideoExtension(ext);
}

bool classifyClipFile(const std::string& name, ClipFile* file) {
  const std::size_t n = name.size();
  // Other videos are tried first because their extension may be two letters long ("ts"), which the
  // dot test below would refuse: "Mabc.ts" gives base "Mabc".
  if (n > 4 && name[0] == 'M') {
    const std::string ext = lowerExtension(name);
    if (isOtherVideoExtension(ext)) {
      file->kind = ClipFileKind::OtherVideo;
      file->baseName = name.substr(0, n - ext.size() - 1);
      return true;
    }
  }
  // From here the name must be "M...x.ext" with a three-letter extension, and letter is the
  // character before the dot.
  if (n <= 4 || name[0] != 'M' || name[n - 4] != '.') return false;
  const char letter = name[n - 5];
  const std::string ext = name.substr(n - 3);
  ClipFileKind kind = ClipFileKind::Other;
  // Only lower-case "csv" after 'L' is refused; other csv names fall through as Other.
  if (ext == "csv" && letter == 'L') return false;  // the capture program's logs
  if (extensionIs(name, "avi")) {
    kind = ClipFileKind::Avi;
  } else if (extensionIs(name, "wmv")) {
    kind = ClipFileKind::Wmv;
  } else if (extensionIs(name, "bmp")) {
    switch (letter) {
      case 'P':
        kind = ClipFileKind::PeakBmp;
        break;
      case 'S':
        kind = ClipFileKind::StillBmp;
        break;
      case 'C':
        kind = ClipFileKind::CompBmp;
        break;
      case 'N':
        kind = ClipFileKind::MaskLayer;
        break;
      case 'M':
        kind = ClipFileKind::CaptureMask;
        break;
      default:
        kind = ClipFileKind::PlainBmp;
        break;
    }
  } else if (extensionIs(name, "jpg")) {
    switch (letter) {
      case 'P':
        kind = ClipFileKind::PeakJpg;
        break;
      case 'S':
        kind = ClipFileKind::StillJpg;
        break;
      case 'T':
        kind = ClipFileKind::Thumbnail;
        break;
      default:
        kind = ClipFileKind::PlainJpg;
        break;
    }
  } else if (ext == "xml") {
    kind = ClipFileKind::CaptureRecord;
  } else if (ext == "XML" && letter == 'A') {
    kind = ClipFileKind::AnalysisRecord;
  }
  // Kinds named by a letter drop that letter too: "M1P.BMP" and "M1.BMP" both give base "M1".
  std::size_t removed = 4;
  switch (kind) {
    case ClipFileKind::PeakBmp:
    case ClipFileKind::StillBmp:
    case ClipFileKind::PeakJpg:
    case ClipFileKind::StillJpg:
    case ClipFileKind::CompBmp:
    case ClipFileKind::MaskLayer:
    case ClipFileKind::CaptureMask:
    case ClipFileKind::AnalysisRecord:
    case ClipFileKind::Thumbnail:
      removed = 5;
      break;
    default:
      break;
  }
  std::string base = name.substr(0, n - removed);
  // The click log "<base>_clicks.csv" belongs to its clip.
  if (endsWith(base, "_clicks")) {
    base.resize(base.size() - 7);
  } else if (endsWith(base, "_click")) {
    base.resize(base.size() - 6);
  }
  file->kind = kind;
  file->baseName = base;
  return true;
}

uint32_t clipFileFlag(ClipFileKind kind) {
  static constexpr uint32_t kFlags[] = {
      kFlagAvi,         kFlagWmv,           kFlagPeakBmp,        kFlagStillBmp,  kFlagPeakJpg,
      kFlagStillJpg,    kFlagPlainBmp,      kFlagPlainJpg,       kFlagCompBmp,   kFlagMaskLayer,
      kFlagCaptureMask, kFlagCaptureRecord, kFlagAnalysisRecord, kFlagThumbnail, kFlagOther,
      kFlagOtherVideo};
  // The table is in enum order, so a kind's value indexes its flag: OtherVideo (15) gives
  // kFlagOtherVideo, 0x4.
  return kFlags[static_cast<int>(kind)];
}

void markMedia(ClipFileKind kind, char media[8]) {
  // Where kinds share a position, a letter replaces only weaker ones. Whatever order the files
  // come in, position 0 ends as 'A' over 'W' over 'V', and position 1 as 'B' over 'J' over 'b'
  // over 'j' over 'C'.
  switch (kind) {
    case ClipFileKind::Avi:
      media[0] = 'A';
      break;
    case ClipFileKind::Wmv:
      if (media[0] == ' ' || media[0] == 'V') media[0] = 'W';
      break;
    case ClipFileKind::OtherVideo:
      if (media[0] == ' ') media[0] = 'V';
      break;
    case ClipFileKind::PeakBmp:
    case ClipFileKind::StillBmp:
      media[1] = 'B';
      break;
    case ClipFileKind::PeakJpg:
    case ClipFileKind::StillJpg:
      if (media[1] != 'B') media[1] = 'J';
      break;
    case ClipFileKind::PlainBmp:
      if (media[1] == ' ' || media[1] == 'C' || media[1] == 'j') media[1] = 'b';
      break;
    case ClipFileKind::PlainJpg:
      if (media[1] == ' ' || media[1] == 'C') media[1] = 'j';
      break;
    case ClipFileKind::CompBmp:
      if (media[1] == ' ') media[1] = 'C';
      break;
    case ClipFileKind::MaskLayer:
      media[3] = 'N';
      break;
    case ClipFileKind::CaptureMask:
      media[2] = 'M';
      break;
    case ClipFileKind::CaptureRecord:
      media[4] = 'x';
      break;
    case ClipFileKind::AnalysisRecord:
      media[5] = 'X';
      break;
    case ClipFileKind::Thumbnail:
      media[6] = 't';
      break;
    case ClipFileKind::Other:
      media[7] = '*';
      break;
  }
}

}  // namespace kv2
