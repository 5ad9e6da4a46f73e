/*
 * Writes and reads a clip's analysis record XML. The writer walks the clip's object chain before
 * touching the file, then emits the clip row, an optional kv2_cut and kv2_calib element, and each
 * object row followed by its frame lines, and commits the file whole. The reader loads the clip
 * element into the clip line while keeping its chain and scan columns, deletes the old chain, and
 * appends one object row per kv2_object, linked through olinenext from the clip's oline. Frame
 * paths are read separately, by position, from the kv2_objpath blocks into a FramePaths store.
 */
#include "core/analysis_record.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "analysis/photometry.h"
#include "astro/calibration/photometric_fit.h"
#include "astro/calibration/profile_file.h"
#include "core/app_state.h"
#include "core/clip_hooks.h"
#include "core/storage/cell_table.h"
#include "core/storage/cell_table_scan.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "core/storage/whole_file_writer.h"
#include "core/storage/xml_record.h"

namespace kv2 {

namespace {

constexpr const char* kClipElement = "korvane_record";
constexpr const char* kObjectElement = "kv2_object";

// The objects of the clip's chain, in order, exactly o of them. A chain that
// is shorter than o, leaves the table or loops is a broken invariant.
std::vector<int> chainLines(CKTABLE& clips, CKTABLE& objects, int clipLine) {
  // o is the object count stored on the clip; the walk takes exactly that many links, starting at
  // the clip's oline.
  const int o = clips.GetInt(clipLine, ClipCol::o);
  std::vector<int> lines;
  int line = clips.GetInt(clipLine, ClipCol::oline);
  for (int i = 0; i < o; ++i) {
    // A link outside the table, a deleted row, or more steps than the table has lines stops the
    // program here, so a broken chain never reaches the writer.
    if (line < 0 || line >= objects.lineCount() || !objects.IsLinePresent(line) ||
        i > objects.lineCount()) {
      FatalError("Object chain of clip line %d holds %d of its %d objects", clipLine, i, o);
    }
    lines.push_back(line);
    // The link taken after the last counted object is read but never followed, so its value is not
    // checked.
    line = objects.GetInt(line, ObjCol::olinenext);
  }
  return lines;
}

void writeFrameLine(std::FILE* out, const FieldObject& f, const PhotometricLine& line) {
  // The magnitude comes from the photometric line as k*log10(Lsum)+c, for example k=-2.5, c=20,
  // Lsum=100 gives 15.00; Lsum below 1 yields c alone, so log10 never sees zero or a negative
  // value.
  const double mag = f.Lsum >= 1.0 ? line.k * std::log10(f.Lsum) + line.c : line.c;
  // The attribute order here is the order parseFrameLine requires; x and y come last because the
  // reader treats them as optional.
  std::fprintf(out,
               "<kv2_fdata2 fno=\"%3d\" b=\"%3d\" bm=\"%03d\" Lsum=\"%8.1f\" mag=\"%+5.2f\" "
               "az=\"%12.7f\" ev=\"%12.7f\" ra=\"%12.7f\" dec=\"%+12.7f\" err=\"%.7f\" "
               "pass=\"%d\" x=\"%.2f\" y=\"%.2f\"></kv2_fdata2>\n",
               f.fno, f.b, f.bm, f.Lsum, mag, f.az, f.ev, f.ra, f.dec, f.err, f.pass, f.xc, f.yc);
}

// Reads the attribute values of one frame line (quotes already blanked):
// "fno= %d b= %d bm= %d Lsum= %f mag= %f az= %f ev= %f ra= %f dec= %f
// err=%f pass=%d", blanks anywhere between, then the image position
// "x= %f y= %f" when the line has it (records of earlier versions do not; the
// position is then 0). False when any of the others is missing.
bool parseFrameLine(const char* p, FieldObject* f) {
  // All the lambdas share and advance p, so each attribute is matched where the previous one
  // ended.
  auto skipBlanks = [&]() {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  };
  auto name = [&](const char* n) {
    skipBlanks();
    const std::size_t length = std::strlen(n);
    if (std::strncmp(p, n, length) != 0) return false;
    p += length;
    return true;
  };
  auto integer = [&](int* value) {
    char* end = nullptr;
    errno = 0;
    // strtoll skips leading blanks itself; values outside int are clamped, so "3000000000" is
    // stored as INT_MAX instead of failing the line.
    const long long v = std::strtoll(p, &end, 10);
    if (end == p) return false;
    p = end;
    if (v > std::numeric_limits<int>::max())
      *value = std::numeric_limits<int>::max();
    else if (v < std::numeric_limits<int>::min())
      *value = std::numeric_limits<int>::min();
    else
      *value = static_cast<int>(v);
    return true;
  };
  auto number = [&](double* value) {
    char* end = nullptr;
    // A field with no digits fails the line; otherwise p moves past the number.
    const double v = std::strtod(p, &end);
    if (end == p) return false;
    p = end;
    *value = v;
    return true;
  };
  // The position is all or nothing: on a partial match p is restored and both coordinates stay 0,
  // and the lambda always returns true, so a line without a position still reads.
  auto imagePosition = [&]() {
    f->xc = 0;
    f->yc = 0;
    const char* at = p;
    double x = 0, y = 0;
    if (name("x=") && number(&x) && name("y=") && number(&y)) {
      f->xc = x;
      f->yc = y;
    } else {
      p = at;
    }
    return true;
  };
  // mag must be present but is not kept, since the writer derives it from Lsum again.
  double mag = 0;
  // The chain stops at the first missing attribute, but fields read before it are already in f,
  // which is why the caller parses into a temporary.
  return name("fno=") && integer(&f->fno) && name("b=") && integer(&f->b) && name("bm=") &&
         integer(&f->bm) && name("Lsum=") && number(&f->Lsum) && name("mag=") && number(&mag) &&
         name("az=") && number(&f->az) && name("ev=") && number(&f->ev) && name("ra=") &&
         number(&f->ra) && name("dec=") && number(&f->dec) && name("err=") && number(&f->err) &&
         name("pass=") && integer(&f->pass) && imagePosition();
}

// Deletes the object rows of the clip's chain (as far as it holds together)
// and sets its oline to -1.
void removeChain(CKTABLE& clips, CKTABLE& objects, int clipLine) {
  // oline is cleared before the rows go, so the clip never points at a deleted row.
  int line = clips.GetInt(clipLine, ClipCol::oline);
  clips.SetInt(clipLine, ClipCol::oline, -1);
  // The step bound of lineCount+1 ends a looping chain; a link to a missing row ends the deletion
  // there, and any rows beyond it stay.
  for (int steps = 0; line >= 0 && steps <= objects.lineCount(); ++steps) {
    if (line >= objects.lineCount() || !objects.IsLinePresent(line)) break;
    const int next = objects.GetInt(line, ObjCol::olinenext);
    objects.DeleteLine(line);
    line = next;
  }
}

}  // namespace

RecordCalibration recordCalibrationOf(const std::string& text) {
  RecordCalibration found;
  // Only the first kv2_calib element counts, and a value ends at the next quote; a missing element
  // or attribute gives an empty string.
  const size_t at = text.find("<kv2_calib ");
  if (at == std::string::npos) return found;
  const size_t end = text.find('>', at);
  if (end == std::string::npos) return found;
  const std::string element = text.substr(at, end - at);
  auto attribute = [&](const char* name) {
    // The leading space keeps "status" from matching inside a longer attribute name that ends with
    // it.
    const std::string key = std::string(" ") + name + "=\"";
    const size_t from = element.find(key);
    if (from == std::string::npos) return std::string();
    const size_t start = from + key.size();
    const size_t stop = element.find('"', start);
    return stop == std::string::npos ? std::string() : element.substr(start, stop - start);
  };
  found.status = attribute("status");
  found.reason = attribute("reason");
  return found;
}

std::string analysisRecordPath(CKTABLE& clips, int clipLine) {
  std::string path = clips.GetTextOrEmpty(clipLine, ClipCol::directory);
  // A slash is added only after a non-empty directory lacking one: "/data" and "M1" give
  // "/data/M1A.XML", and an empty directory gives "M1A.XML".
  if (!path.empty() && path.back() != '/') path += '/';
  path += clips.GetTextOrEmpty(clipLine, ClipCol::clip_name);
  path += "A.XML";
  return path;
}

int WriteAnalysisRecordFile(const std::string& path, CKTABLE& clips, CKTABLE& objects, int clipLine,
                            const FramePaths& paths, const PhotometricLine& line,
                            const RecordCut& cut, const CalibrationVerdict* calibration) {
  // The chain is checked before the file is opened, so a FatalError leaves any existing record as
  // it was.
  const std::vector<int> chain = chainLines(clips, objects, clipLine);
  ScopedClassicNumbers classic;
  WholeFileWriter writer;
  if (!writer.open(path)) {
    ShowMessage("saveXML: cannot open %s", path.c_str());
    ShowMessage("Cannot open %s", path.c_str());
    return 0;
  }
  std::FILE* out = writer.file();
  std::fputs(kXmlDeclaration, out);
  WriteRecordElement(kAnalysisRecordVersion, clips, out, kClipElement, clipLine, true, false);
  // Without a limit no kv2_cut is written.
  if (cut.limit)
    std::fprintf(out, "\t<kv2_cut limit=\"%s\" step=\"%d\" steps=\"%d\"/>\n", cut.limit, cut.step,
                 cut.planned);
  // A non-empty nightProfile takes precedence over the fit evidence; no kv2_calib is written when
  // calibration is null or was not asked for.
  if (calibration && calibration->asked && !calibration->nightProfile.empty())
    std::fprintf(out, "\t<kv2_calib status=\"%s\" reason=\"%s\" from=\"%s\"/>\n",
                 kNightProfileStatus, calibration->reason.c_str(),
                 calibration->nightProfile.c_str());
  else if (calibration && calibration->asked)
    std::fprintf(out,
                 "\t<kv2_calib status=\"%s\" reason=\"%s\" stars=\"%d\" links=\"%d\" "
                 "mean_px=\"%.3f\" p90_px=\"%.3f\" bright=\"%d\" bright_share=\"%.2f\" "
                 "outer=\"%d\" outer_share=\"%.2f\"/>\n",
                 calibration->accepted ? "calibrated" : "not calibrated",
                 calibration->reason.c_str(), calibration->imageStars, calibration->links,
                 calibration->meanPixels, calibration->p90Pixels, calibration->brightStars,
                 calibration->brightShare, calibration->outerStars, calibration->outerShare);
  if (!chain.empty()) {
    std::fputs("\t<kv2_objects>\n", out);
    for (std::size_t k = 0; k < chain.size(); ++k) {
      WriteRecordElement(0, objects, out, kObjectElement, chain[k], true, false);
      // Paths are read back by position, so an object inside the path count
      // keeps its (possibly empty) element and the later ones stay in place.
      if (static_cast<int>(k) < paths.objectCount) {
        std::fputs("\t<kv2_objpath>\n", out);
        for (int j = 0; j < paths.frameCount[k]; ++j) {
          writeFrameLine(out, paths.frame(static_cast<int>(k), j), line);
        }
        std::fputs("\t</kv2_objpath>\n", out);
      }
      std::fprintf(out, "</%s>\n", kObjectElement);
    }
    std::fputs("\t</kv2_objects>\n", out);
  }
  std::fprintf(out, "</%s>\n", kClipElement);
  // A failed commit is reported with the same two messages as a failed open and also returns 0.
  if (!writer.commit()) {
    ShowMessage("saveXML: cannot open %s", path.c_str());
    ShowMessage("Cannot open %s", path.c_str());
    return 0;
  }
  return 1;
}

int WriteAnalysisRecord(AppState& state) {
  const int clip = state.currentClip;
  // Besides a missing current clip, missing tables or a clip index past the table also give 0
  // without writing.
  if (clip < 0 || !state.clips || !state.objects || clip >= state.clips->lineCount()) return 0;
  profileToRecord(state.settings, *state.clips, clip);
  RecordCut cut;
  // A cut is recorded only while lifecycle.recordCut is set; otherwise the default RecordCut has a
  // null limit and no kv2_cut appears.
  if (state.driver.lifecycle.recordCut) {
    const RunCut run = runCut(state);
    cut = RecordCut{run.limit, run.step, run.planned};
  }
  const int written = WriteAnalysisRecordFile(
      analysisRecordPath(*state.clips, clip), *state.clips, *state.objects, clip, state.framePaths,
      photometricLineOf(state.settings), cut, &state.calibration.verdict);
  // The ECSV export runs only after the record was written.
  if (written && state.settings.ecsv != 0) clipHooks().writeEcsv(state, clip);
  return written;
}

int ReadAnalysisRecordText(std::string& text, CKTABLE& clips, CKTABLE& objects, int clipLine,
                           const std::string& path, std::vector<RefusedValue>* refused) {
  std::vector<RefusedValue> ours;
  // Without a caller's list, refused values collect locally and are reported at the end of this
  // read.
  if (!refused) refused = &ours;
  char* begin = text.data();
  // strnlen stops at the first NUL, so any text after it is ignored.
  char* end = begin + strnlen(begin, text.size());
  char* at = FindRecordElement(begin, end, kClipElement);
  if (!at) return -1;

  // The record names saved columns only; a foreign record must not move the
  // clip's chain or its scan bookkeeping.
  const int oline = clips.GetInt(clipLine, ClipCol::oline);
  const int mt = clips.GetInt(clipLine, ClipCol::MT);
  const float mb = clips.GetFloat(clipLine, ClipCol::MB);
  const std::string directory = clips.GetTextOrEmpty(clipLine, ClipCol::directory);
  const std::string media = clips.GetTextOrEmpty(clipLine, ClipCol::media);
  // drop is preset to -1, so a record that does not name it leaves it at -1.
  clips.SetInt(clipLine, ClipCol::drop, -1);
  char* scanEnd = at;
  const int attributes = ReadRecordAttributes(at, end, clips, clipLine, &scanEnd, refused);
  // The saved columns are put back whether or not the attributes read, so a broken or foreign
  // record cannot move them.
  clips.SetInt(clipLine, ClipCol::oline, oline);
  clips.SetInt(clipLine, ClipCol::MT, mt);
  clips.SetFloat(clipLine, ClipCol::MB, mb);
  clips.SetText(clipLine, ClipCol::directory, directory.c_str());
  clips.SetText(clipLine, ClipCol::media, media.c_str());
  if (attributes < 0) {
    ShowMessage("readXML: file broken\n%s", path.c_str());
    return -1;
  }

  // The old chain is found through the restored oline and deleted only when there was one.
  if (oline >= 0) removeChain(clips, objects, clipLine);
  int count = 0;
  if (char* list = FindRecordElement(scanEnd, end, "kv2_objects")) {
    int previous = -1;
    char* from = list;
    while (char* element = FindRecordElement(from, end, kObjectElement)) {
      // Every object element gets a new row; cline and olinenext are set after its attributes, so
      // the record cannot override the chain.
      const int line = objects.AppendLine();
      objects.SetInt(line, ObjCol::sN, -1);
      char* next = element;
      const int read = ReadRecordAttributes(element, end, objects, line, &next, refused);
      objects.SetInt(line, ObjCol::cline, clipLine);
      objects.SetInt(line, ObjCol::olinenext, -1);
      if (previous < 0) {
        clips.SetInt(clipLine, ClipCol::oline, line);
      } else {
        objects.SetInt(previous, ObjCol::olinenext, line);
      }
      previous = line;
      ++count;
      // An object whose element breaks is still linked and counted, but reading stops there.
      if (read < 0) {
        ShowMessage("readXML: file broken\n%s", path.c_str());
        break;
      }
      from = next;
    }
  }
  // o is set to the number of rows actually linked, which is the count chainLines will walk on the
  // next write.
  clipPhotometry(clips, objects, clipLine);
  clips.SetInt(clipLine, ClipCol::o, count);
  // The message draws only on the local list, so a caller that passed its own list is left to
  // report it.
  if (!ours.empty())
    ShowMessage("%s: %s; not taken", path.c_str(), refusedValuesText(ours).c_str());
  return count;
}

int ReadAnalysisRecord(CKTABLE& clips, CKTABLE& objects, const std::string& path, int clipLine,
                       std::vector<RefusedValue>* refused) {
  std::string text;
  // Any outcome of ReadRecordFile other than Read gives -1 before the text is looked at.
  if (ReadRecordFile(path, text) != RecordFile::Read) return -1;
  return ReadAnalysisRecordText(text, clips, objects, clipLine, path, refused);
}

int ReadFramePathsText(const char* text, std::size_t size, FramePaths& paths) {
  ScopedClassicNumbers classic;
  paths.clear();
  const std::string_view all(text, strnlen(text, size));
  constexpr std::string_view kPathOpen = "<kv2_objpath";
  constexpr std::string_view kPathClose = "</kv2_objpath";
  constexpr std::string_view kFrameOpen = "<kv2_fdata2";
  constexpr std::size_t kLongestFrameLine = 1024;
  std::size_t at = 0;
  int object = 0;
  std::string element;
  // Paths are matched to objects by position: the n-th kv2_objpath block belongs to object n.
  while (object < kMaxPathObjects) {
    const std::size_t open = all.find(kPathOpen, at);
    if (open == std::string_view::npos) break;
    const std::size_t bodyStart = open + kPathOpen.size();
    std::size_t close = all.find(kPathClose, bodyStart);
    // A path without a closing tag runs to the end of the text.
    if (close == std::string_view::npos) close = all.size();
    const std::string_view body = all.substr(bodyStart, close - bodyStart);
    // objectCount grows even for a path with no readable frames, so an empty path keeps its place.
    paths.frameCount[object] = 0;
    paths.objectCount = object + 1;
    std::size_t from = 0;
    int frames = 0;
    for (;;) {
      const std::size_t frame = body.find(kFrameOpen, from);
      if (frame == std::string_view::npos) break;
      const std::size_t attributes = frame + kFrameOpen.size();
      std::size_t gt = body.find('>', attributes);
      if (gt == std::string_view::npos) gt = body.size();
      from = gt;
      // Frames beyond kMaxPathFrames are stepped over rather than breaking out, so the scan still
      // moves past them.
      if (frames >= kMaxPathFrames) continue;  // beyond the store: ignored
      // At most 1024 characters of attributes are kept, and quotes become blanks, so fno="1" reads
      // as "fno= 1".
      element.assign(body.substr(attributes, std::min(gt - attributes, kLongestFrameLine)));
      for (char& c : element) {
        if (c == '"') c = ' ';
      }
      // frames advances only after a line parses, so a failed line leaves its slot to the next
      // frame.
      FieldObject* record = paths.readBackSlot(object, frames);
      FieldObject value;
      if (!parseFrameLine(element.c_str(), &value)) continue;
      *record = value;
      paths.append(object, record);
      ++frames;
    }
    ++object;
    at = close;
  }
  return paths.objectCount;
}

int ReadFramePaths(AppState& state) {
  state.framePaths.clear();
  const int clip = state.currentClip;
  // The store is emptied before these checks, so a missing clip or record leaves no paths behind.
  if (clip < 0 || !state.clips || clip >= state.clips->lineCount()) return 0;
  std::string text;
  if (ReadRecordFile(analysisRecordPath(*state.clips, clip), text) != RecordFile::Read) return 0;
  return ReadFramePathsText(text.data(), text.size(), state.framePaths);
}

}  // namespace kv2
