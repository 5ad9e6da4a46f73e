#include "core/clip_file_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "analysis/photometry.h"
#include "astro/calibration/photometric_fit.h"
#include "astro/calibration/profile_file.h"
#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/clip_hooks.h"
#include "core/clip_list.h"
#include "core/storage/cell_table.h"
#include "core/storage/clip_files.h"
#include "core/storage/messages.h"
#include "core/storage/path_join.h"
#include "core/storage/table_schemas.h"
#include "core/storage/whole_file_writer.h"
#include "core/storage/xml_record.h"
#include "platform/recycle_bin.h"
#include "platform/rename_no_replace.h"
#include "platform/ui_hooks.h"

namespace kv2 {

namespace {

namespace fs = std::filesystem;

bool lineOf(CKTABLE* table, int line) {
  return table && line >= 0 && line < table->lineCount() && table->IsLinePresent(line);
}

bool exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// Copies a file whole: the destination appears only once every byte is there.
bool copyWhole(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return false;
  WholeFileWriter writer;
  bool ok = writer.open(to);
  char buffer[1 << 16];
  while (ok) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, in);
    if (n > 0 && std::fwrite(buffer, 1, n, writer.file()) != n) ok = false;
    if (n < sizeof buffer) {
      if (std::ferror(in)) ok = false;
      break;
    }
  }
  std::fclose(in);
  return ok && writer.commit();
}

// Moves or copies one file; an existing destination is replaced only when
// replace is set (and then in one step, so a failure keeps the old file).
bool transferFile(const std::string& from, const std::string& to, bool move, bool replace) {
  if (!move) return (replace || !exists(to)) && copyWhole(from, to);
  int error = 0;
  if (replace)
    error = std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  else
    error = renameNoReplace(from, to);
  if (error == 0) return true;
  if (error != EXDEV) return false;
  // Another file system: copy, then remove the original.
  if (!replace && exists(to)) return false;
  if (!copyWhole(from, to)) return false;
  return ::unlink(from.c_str()) == 0;
}

void stopReplay(AppState& state) { clipHooks().closeReplay(state); }

// The listed clips change after files moved: the directories are read again.
void rereadDirectories(AppState& state) {
  if (state.clips && state.objects && state.clipDirs) ReadDirectories(state);
}

// Walks a clip's chain to the object: its position and the line before it
// (-1 when it is the first). False when the chain does not reach it.
bool chainPosition(CKTABLE& clips, CKTABLE& objects, int clip, int object, int* position,
                   int* previous) {
  int line = clips.GetInt(clip, ClipCol::oline);
  int before = -1;
  for (int k = 0; line >= 0 && k <= objects.lineCount(); ++k) {
    if (!lineOf(&objects, line)) return false;
    if (line == object) {
      *position = k;
      *previous = before;
      return true;
    }
    before = line;
    line = objects.GetInt(line, ObjCol::olinenext);
  }
  return false;
}

// Moves the per-frame data of the objects after position down by one.
void dropObjectPath(FramePaths& paths, int position) {
  if (position >= paths.objectCount) return;
  for (int k = position; k + 1 < paths.objectCount; ++k) {
    paths.frameCount[k] = paths.frameCount[k + 1];
    for (int j = 0; j < paths.frameCount[k]; ++j)
      paths.frames[static_cast<std::size_t>(k) * kMaxPathFrames + j] =
          paths.frames[static_cast<std::size_t>(k + 1) * kMaxPathFrames + j];
  }
  --paths.objectCount;
  paths.frameCount[paths.objectCount] = 0;
}

// Moves or copies the files of the target clips into AP.deldir.
int transferClips(AppState& state, const std::vector<int>& listed, const DispatchCriteria& criteria,
                  const StatusLine& status, bool move) {
  stopReplay(state);
  if (!state.clips) return 0;
  const std::string destination = state.settings.deldir;
  std::error_code error;
  if (destination.empty() || !fs::is_directory(destination, error)) {
    ShowMessage("destination directiry does not exist\n%s", destination.c_str());
    return -1;
  }
  CountTargets(state, listed, criteria);
  bool overwrite = false;
  int done = 0;
  double megabytes = 0;
  CKTABLE& clips = *state.clips;
  for (int clip : listed) {
    if (!lineOf(&clips, clip) || !isDispatchTarget(state, clip, criteria)) continue;
    std::string directory, base;
    if (!clipLocation(clips, clip, &directory, &base)) continue;
    char text[2048];
    std::snprintf(
        text, sizeof text,
        move ? "%d %.1fMB done\n%s* --  clip  Moving" : "%d %.1fMB done\n%s* --  clip  Copying",
        done, megabytes, base.c_str());
    if (status) status(text);
    for (const std::string& name : clipFileNames(directory, base)) {
      const std::string target = joinPath(destination, name);
      if (exists(target) && !overwrite) {
        if (uiHooks().ask("Destination file already exists overwrite?", false) != Answer::Yes) {
          if (status) status("");
          rereadDirectories(state);
          return done;
        }
        overwrite = true;
      }
      transferFile(joinPath(directory, name), target, move, overwrite);
    }
    megabytes += clips.GetFloat(clip, ClipCol::MB);
    ++done;
  }
  if (status) status("");
  rereadDirectories(state);
  return done;
}

}  // namespace

RemovalMode removalModeOf(const Settings& settings) {
  if (settings.trashdir) return RemovalMode::TrashFolder;
  if (settings.usetrash) return RemovalMode::RecycleBin;
  return RemovalMode::Erase;
}

bool removeClipFile(const std::string& directory, const std::string& fileName, RemovalMode mode) {
  const std::string path = joinPath(directory, fileName);
  switch (mode) {
    case RemovalMode::TrashFolder: {
      const std::string trash = joinPath(directory, "Trash");
      if (::mkdir(trash.c_str(), 0777) != 0 && errno != EEXIST) return false;
      // Only a real folder: a link named Trash could lead the files elsewhere.
      struct stat info;
      if (::lstat(trash.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
      // A file of the same name already in Trash stays; this one stays too.
      return renameNoReplace(path, joinPath(trash, fileName)) == 0;
    }
    case RemovalMode::RecycleBin:
      return moveToRecycleBin(path);
    case RemovalMode::Erase:
      return ::unlink(path.c_str()) == 0;
  }
  return false;
}

std::vector<std::string> clipFileNames(const std::string& directory, const std::string& baseName) {
  std::vector<std::string> names;
  if (baseName.empty()) return names;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, baseName.size(), baseName) != 0) continue;
    // Only files: a folder whose name begins with the base name is not the clip's.
    std::error_code statusError;
    const fs::file_type type = it->symlink_status(statusError).type();
    if (type == fs::file_type::regular || type == fs::file_type::symlink) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool clipLocation(CKTABLE& clips, int clipLine, std::string* directory, std::string* baseName) {
  const std::string dir = clips.GetTextOrEmpty(clipLine, ClipCol::directory);
  const std::string base = clips.GetTextOrEmpty(clipLine, ClipCol::clip_name);
  if (base.empty() || base.find('/') != std::string::npos || base.find('\\') != std::string::npos ||
      base.find("..") != std::string::npos) {
    ShowMessage("Clip name \"%s\" is not a plain file name\nIts files are not touched",
                base.c_str());
    return false;
  }
  bool parentStep = false;
  for (const fs::path& part : fs::path(dir)) parentStep = parentStep || part == "..";
  if (dir.empty() || parentStep) {
    ShowMessage("Clip directory \"%s\" of %s is not a plain directory\nIts files are not touched",
                dir.c_str(), base.c_str());
    return false;
  }
  *directory = dir;
  *baseName = base;
  return true;
}

int RemoveClipFiles(AppState& state, int clipLine) {
  stopReplay(state);
  if (!lineOf(state.clips, clipLine)) return 0;
  std::string directory, base;
  if (!clipLocation(*state.clips, clipLine, &directory, &base)) return -1;
  const RemovalMode mode = removalModeOf(state.settings);
  int removed = 0;
  // Failures of single files are not reported; the next file follows.
  for (const std::string& name : clipFileNames(directory, base))
    if (removeClipFile(directory, name, mode)) ++removed;
  return removed;
}

int DeleteClip(AppState& state, int clipLine) {
  if (!lineOf(state.clips, clipLine) || !state.objects) return 0;
  if (RemoveClipFiles(state, clipLine) < 0) return 0;
  CKTABLE& clips = *state.clips;
  CKTABLE& objects = *state.objects;
  int line = clips.GetInt(clipLine, ClipCol::oline);
  for (int steps = 0; line >= 0 && steps <= objects.lineCount(); ++steps) {
    if (!lineOf(&objects, line)) break;
    const int next = objects.GetInt(line, ObjCol::olinenext);
    if (state.currentObject == line) state.currentObject = -1;
    objects.DeleteLine(line);
    line = next;
  }
  clips.SetInt(clipLine, ClipCol::oline, -1);
  clips.DeleteLine(clipLine);
  if (state.currentClip == clipLine) {
    state.currentClip = -1;
    state.currentObject = -1;
    state.framePaths.clear();
  }
  return 1;
}

int DeleteObject(AppState& state, int objectLine) {
  if (!lineOf(state.objects, objectLine) || !state.clips) return 0;
  CKTABLE& clips = *state.clips;
  CKTABLE& objects = *state.objects;
  const int clip = objects.GetInt(objectLine, ObjCol::cline);
  if (!lineOf(&clips, clip)) return 0;
  int position = 0, previous = -1;
  if (!chainPosition(clips, objects, clip, objectLine, &position, &previous)) return 0;
  std::string directory, base;
  if (!clipLocation(clips, clip, &directory, &base)) return 0;

  // The per-frame data: the current clip's are in hand; another clip's are
  // read from its record, with the photometric line of its own profile.
  const bool current = clip == state.currentClip;
  FramePaths recordPaths;
  Settings recordSettings = state.settings;
  if (!current) {
    std::string text;
    if (ReadRecordFile(analysisRecordPath(clips, clip), text) == RecordFile::Read)
      ReadFramePathsText(text.data(), text.size(), recordPaths);
    profileFromRecord(recordSettings, clips, clip);
  }
  FramePaths& paths = current ? state.framePaths : recordPaths;

  const int next = objects.GetInt(objectLine, ObjCol::olinenext);
  if (previous >= 0)
    objects.SetInt(previous, ObjCol::olinenext, next);
  else
    clips.SetInt(clip, ClipCol::oline, next);
  dropObjectPath(paths, position);
  clips.SetInt(clip, ClipCol::o, std::max(0, clips.GetInt(clip, ClipCol::o) - 1));
  objects.DeleteLine(objectLine);
  clipPhotometry(clips, objects, clip);
  if (current) {
    state.currentObject = clips.GetInt(clip, ClipCol::oline);
    return WriteAnalysisRecord(state);
  }
  if (state.currentObject == objectLine) state.currentObject = -1;
  return WriteAnalysisRecordFile(analysisRecordPath(clips, clip), clips, objects, clip, paths,
                                 photometricLineOf(recordSettings));
}

bool isDispatchTarget(AppState& state, int clipLine, const DispatchCriteria& criteria) {
  CKTABLE& clips = *state.clips;
  if (criteria.timeInterval &&
      std::string(clips.GetTextOrEmpty(clipLine, ClipCol::clip_name)).find('=') !=
          std::string::npos)
    return true;
  const std::string cls = clips.GetTextOrEmpty(clipLine, ClipCol::class_);
  if (criteria.nonClassified && (cls.empty() || cls.rfind("__", 0) == 0)) return true;
  if (criteria.eClass && !cls.empty() && cls[0] == '_' && state.eClasses) {
    CKTABLE& classes = *state.eClasses;
    for (int line = 0; line < classes.lineCount(); ++line)
      if (classes.IsLinePresent(line) && cls == classes.GetTextOrEmpty(line, EClassCol::e_class) &&
          classes.GetUnsigned(line, EClassCol::target) != 0)
        return true;
  }
  return false;
}

TargetCount CountTargets(AppState& state, const std::vector<int>& listed,
                         const DispatchCriteria& criteria) {
  TargetCount count;
  for (int clip : listed) {
    if (!lineOf(state.clips, clip) || !isDispatchTarget(state, clip, criteria)) continue;
    ++count.clips;
    count.megabytes += state.clips->GetFloat(clip, ClipCol::MB);
  }
  return count;
}

std::string targetCountText(const TargetCount& count) {
  char text[64];
  std::snprintf(text, sizeof text, " %d clips  %.1f MB", count.clips, count.megabytes);
  return text;
}

int MoveClips(AppState& state, const std::vector<int>& listed, const DispatchCriteria& criteria,
              const StatusLine& status) {
  return transferClips(state, listed, criteria, status, true);
}

int CopyClips(AppState& state, const std::vector<int>& listed, const DispatchCriteria& criteria,
              const StatusLine& status) {
  return transferClips(state, listed, criteria, status, false);
}

int DeleteListedClipFiles(AppState& state, const std::vector<int>& listed,
                          const DispatchCriteria& criteria, const StatusLine& status) {
  stopReplay(state);
  if (!state.clips) return 0;
  if (uiHooks().ask("Delete files from listed clips ok?", false) != Answer::Yes) return 0;
  CKTABLE& clips = *state.clips;
  const RemovalMode mode = removalModeOf(state.settings);
  for (int clip : listed) {
    if (!lineOf(&clips, clip)) continue;
    std::string directory, base;
    if (!clipLocation(clips, clip, &directory, &base)) continue;
    if (status) status(base);
    if (isDispatchTarget(state, clip, criteria)) {
      if (status) status(base + "* --  clip  deleting");
      RemoveClipFiles(state, clip);
      continue;
    }
    const uint32_t flags = clips.GetUnsigned(clip, ClipCol::MT);
    if (criteria.thumbnails && (flags & kFlagThumbnail)) {
      if (status) status(base + "T.jpg deleting");
      removeClipFile(directory, base + "T.jpg", mode);
    }
    if (criteria.analysisRecords && (flags & kFlagAnalysisRecord)) {
      if (status) status(base + "A.XML deleting");
      removeClipFile(directory, base + "A.XML", mode);
    }
  }
  if (status) status("");
  rereadDirectories(state);
  return 1;
}

}  // namespace kv2
