/*
 * Manages clip files on disk and the table lines that describe them: it removes a clip's files by
 * the settings' removal mode, deletes clips and objects along with their table lines and analysis
 * record, and moves or copies the files of listed target clips into the settings' deldir.
 * transferClips walks the listed clips, asks once before the first overwrite, and hands each
 * clip's file names to transferClip. transferClip stages every file under a temporary name beside
 * its target, keeps each replaced file under another temporary name and renames everything into
 * place. Only after that does a move remove its sources; any failure first undoes the destination.
 * RemoveClipFiles, the transfers and DeleteListedClipFiles stop replay first, and the transfers
 * and listed deletions end by re-reading the directories.
 */
#include "core/clip_file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "core/storage/xml_record.h"
#include "platform/recycle_bin.h"
#include "platform/rename_no_replace.h"
#include "platform/ui_hooks.h"

namespace kv2 {

namespace {

namespace fs = std::filesystem;

// True only for a non-null table and an index inside its line count that names a present line, so
// callers can pass unchecked links such as -1 or a deleted line.
bool lineOf(CKTABLE* table, int line) {
  return table && line >= 0 && line < table->lineCount() && table->IsLinePresent(line);
}

// Uses lstat, so a dangling symbolic link at the path still counts as existing.
bool exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// An errno of 0 yields "unknown error" rather than the text strerror gives for 0.
std::string errorText(int error) { return error ? std::strerror(error) : "unknown error"; }

// Divides by 1024 squared, so 1572864 bytes gives "1.5 MB".
std::string megabytesText(long long bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

// A fresh name beside target for a file on its way there. The stale
// temporary files of a killed run are found by the next scan by this pattern.
std::string tempNameBeside(const std::string& target) {
  // Process id plus random(), so target "a.avi" gives a name such as "a.avi.tmp1234_5678"; callers
  // try again on EEXIST.
  return target + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(random());
}

// Links source to a fresh name beside target; returns 0 or an errno.
int linkBeside(const std::string& source, const std::string& target, std::string* temp,
               const ClipTransferHooks* hooks = nullptr) {
  // Up to 100 fresh names are tried; only EEXIST leads to another name, and success or any other
  // errno ends the loop at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = tempNameBeside(target);
    const int error = hooks && hooks->link                         ? hooks->link(source, *temp)
                      : ::link(source.c_str(), temp->c_str()) == 0 ? 0
                                                                   : errno;
    if (error != EEXIST) return error;
  }
  // With all 100 names taken, EEXIST comes back; it is not among the errors transferClip falls
  // back to copying on, so it fails the placement.
  return EEXIST;
}

// Copies source into a new file beside target, synced to disk, and checks
// that it holds as many bytes as the source. Returns "" or why it failed (the
// partial copy is removed).
std::string copyBeside(const ClipTransferHooks& hooks, const std::string& source,
                       const std::string& target, const std::string& name, long long size,
                       std::string* temp) {
  // The source is opened first so that an unreadable source fails before anything is created at
  // the destination.
  std::FILE* in = std::fopen(source.c_str(), "rb");
  if (!in) return "cannot read " + name + ": " + errorText(errno);
  int fd = -1;
  // O_EXCL makes creation fail on a name that is already there instead of truncating it; only
  // EEXIST leads to another try.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    *temp = tempNameBeside(target);
    fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    // errno is saved before fclose, which may change it.
    const int error = errno;
    std::fclose(in);
    temp->clear();
    return "cannot create " + name + " at the destination: " + errorText(error);
  }
  std::FILE* out = ::fdopen(fd, "wb");
  // If fdopen fails, no FILE owns the descriptor yet, so it is closed by hand and the empty new
  // file unlinked.
  if (!out) {
    const int error = errno;
    ::close(fd);
    ::unlink(temp->c_str());
    std::fclose(in);
    temp->clear();
    return "cannot create " + name + " at the destination: " + errorText(error);
  }
  std::string failure;
  // A 64 KiB buffer; a file of 200000 bytes takes three full reads and one short read of 3392
  // bytes.
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
    if (n > 0) {
      // Cleared so that a short write that sets no errno reports "unknown error" rather than a
      // stale value.
      errno = 0;
      const std::size_t written =
          hooks.write ? hooks.write(out, buffer.data(), n) : std::fwrite(buffer.data(), 1, n, out);
      if (written != n) {
        failure = "writing " + name + " failed: " + errorText(errno);
        break;
      }
    }
    // A short read means end of file or a read error; ferror tells them apart after the bytes
    // already read have been written.
    if (n < buffer.size()) {
      if (std::ferror(in)) failure = "cannot read " + name + ": " + errorText(errno);
      break;
    }
  }
  std::fclose(in);
  // Flushed and synced before the size check, so the bytes are on disk before a later rename shows
  // them under the target name.
  if (failure.empty() && (std::fflush(out) != 0 || ::fsync(fileno(out)) != 0))
    failure = "writing " + name + " failed: " + errorText(errno);
  // fclose runs even after a failure to release the descriptor; its own error is reported only
  // when nothing failed earlier.
  if (std::fclose(out) != 0 && failure.empty())
    failure = "writing " + name + " failed: " + errorText(errno);
  struct stat info;
  // Compared with the size transferClip measured, so a short copy (999424 of 1000000 bytes) or a
  // source that changed size meanwhile is refused.
  if (failure.empty() && (::stat(temp->c_str(), &info) != 0 || info.st_size != size))
    failure =
        name + " at the destination does not hold the source's " + std::to_string(size) + " bytes";
  // temp is cleared on failure so that undoAtDestination does not touch a name that no longer
  // holds anything.
  if (!failure.empty()) {
    ::unlink(temp->c_str());
    temp->clear();
  }
  return failure;
}

// The hook takes the place of statvfs when set; -1 makes callers skip the space check.
long long freeBytesOf(const ClipTransferHooks& hooks, const std::string& directory) {
  if (hooks.freeBytes) return hooks.freeBytes(directory);
  struct statvfs info;
  if (::statvfs(directory.c_str(), &info) != 0) return -1;
  // Blocks free to unprivileged users times the fragment size, e.g. 1000 × 4096 = 4096000 bytes.
  return static_cast<long long>(info.f_bavail) * static_cast<long long>(info.f_frsize);
}

// One file of a clip on its way.
struct ClipFile {
  // name is the bare file name; source and target are it joined to the clip's directory and to the
  // destination.
  std::string name, source, target;
  long long size = 0;     // bytes of the source (of what a link points to)
  bool link = false;      // a move within one file system: linked, not copied
  bool replaces = false;  // a file of the name is at the destination
  std::string temp;       // the new file beside the target
  std::string kept;       // the replaced file, kept under another name until the end
  bool placed = false;    // the target name holds the new file
};

// Puts back what was done at the destination for a clip that failed.
void undoAtDestination(std::vector<ClipFile>& files) {
  // Handles each stage: a placed file that replaced nothing is unlinked, and a staged file that
  // was never placed is unlinked. A kept older file is renamed back over the target once a new one
  // was placed; otherwise only its extra link goes, since the target still holds it. Sources are
  // not touched, so a failed move leaves them whole.
  for (ClipFile& file : files) {
    if (file.placed && !file.replaces) ::unlink(file.target.c_str());
    if (!file.temp.empty() && !file.placed) ::unlink(file.temp.c_str());
    if (!file.kept.empty()) {
      if (file.placed)
        std::rename(file.kept.c_str(), file.target.c_str());
      else
        ::unlink(file.kept.c_str());
    }
  }
}

// Moves or copies all the files of one clip into destination, or none.
// Returns "" or why the clip stays as it was.
std::string transferClip(const ClipTransferHooks& hooks, const std::string& directory,
                         const std::vector<std::string>& names, const std::string& destination,
                         bool move) {
  // An empty list is a failure of the clip, not a success.
  if (names.empty()) return "no files of it in " + directory;
  struct stat destinationInfo;
  // stat follows links, so the device compared below is that of the directory the destination
  // leads to.
  if (::stat(destination.c_str(), &destinationInfo) != 0)
    return "the destination cannot be read: " + errorText(errno);
  std::vector<ClipFile> files;
  long long needed = 0;
  for (const std::string& name : names) {
    ClipFile file;
    file.name = name;
    file.source = joinPath(directory, name);
    file.target = joinPath(destination, name);
    struct stat info;
    // For a move on the same device the size comes from lstat; for a copy, stat follows a symbolic
    // link, so the size and the copied bytes are those of the file it points to.
    if (::lstat(file.source.c_str(), &info) != 0)
      return "cannot read " + name + ": " + errorText(errno);
    file.link = move && info.st_dev == destinationInfo.st_dev;
    if (!file.link && ::stat(file.source.c_str(), &info) != 0)
      return "cannot read " + name + ": " + errorText(errno);
    file.size = info.st_size;
    // Only files to be copied count towards the space needed; linked files take none.
    if (!file.link) needed += file.size;
    struct stat there;
    // A directory at a target fails the whole clip before anything is created; any other entry is
    // marked to be replaced.
    if (::lstat(file.target.c_str(), &there) == 0) {
      if (S_ISDIR(there.st_mode)) return name + " at the destination is a directory";
      file.replaces = true;
    }
    files.push_back(file);
  }
  const long long available = freeBytesOf(hooks, destination);
  // Needing 300 MB where 200 MB are free refuses the clip before any file is created; an unknown
  // amount (-1) skips the check.
  if (available >= 0 && needed > available)
    return "needs " + megabytesText(needed) + ", the destination has " + megabytesText(available) +
           " free";

  // Every file goes beside its target first; the names change only when all are there.
  for (ClipFile& file : files) {
    std::string failure;
    // A move on one device is tried as a hard link first; on success temp holds the linked name.
    if (file.link) {
      const int error = linkBeside(file.source, file.target, &file.temp, &hooks);
      if (error == 0) continue;
      // linkBeside leaves the last name it tried in temp, and no file was made under it.
      file.temp.clear();
      // A file system without hard links: the file is copied after all.
      if (error != EPERM && error != EXDEV && error != ENOTSUP && error != EMLINK) {
        failure = "cannot place " + file.name + " at the destination: " + errorText(error);
      } else {
        // A file that falls back to copying was not counted in needed, so free space is checked
        // again for this file alone.
        const long long left = freeBytesOf(hooks, destination);
        if (left >= 0 && file.size > left)
          failure = "needs " + megabytesText(file.size) + " for " + file.name +
                    ", the destination has " + megabytesText(left) + " free";
        else
          failure = copyBeside(hooks, file.source, file.target, file.name, file.size, &file.temp);
      }
    } else {
      failure = copyBeside(hooks, file.source, file.target, file.name, file.size, &file.temp);
    }
    // The first failure undoes every file staged so far and leaves the later ones untried.
    if (!failure.empty()) {
      undoAtDestination(files);
      return failure;
    }
  }
  // The files a clip replaces are kept under another name until it is whole.
  for (ClipFile& file : files) {
    if (!file.replaces) continue;
    // The older target is hard-linked to a fresh name beside itself, without hooks, so the target
    // name keeps its file until the rename; this runs only once every new file is staged.
    const int error = linkBeside(file.target, file.target, &file.kept);
    if (error != 0) {
      file.kept.clear();
      undoAtDestination(files);
      return "cannot keep the older " + file.name + " at the destination: " + errorText(error);
    }
  }
  for (ClipFile& file : files) {
    // rename replaces the target in one step; renameNoReplace keeps a file that appeared at a
    // target thought free.
    const int error = file.replaces
                          ? (std::rename(file.temp.c_str(), file.target.c_str()) == 0 ? 0 : errno)
                          : renameNoReplace(file.temp, file.target);
    if (error != 0) {
      undoAtDestination(files);
      return "cannot name " + file.name + " at the destination: " + errorText(error);
    }
    // Set only after the rename succeeds, so the undo knows which target names hold new files.
    file.placed = true;
  }
  // The older files are dropped only once every new file holds its name.
  for (ClipFile& file : files)
    if (!file.kept.empty()) ::unlink(file.kept.c_str());
  // A copy ends here, and its sources stay.
  if (!move) return "";
  // Whole at the destination: now the sources may go.
  std::string left;
  // A source already gone (ENOENT) counts as removed; the others are listed, and the non-empty
  // reply makes transferClips count the clip as failed even though its files arrived.
  for (ClipFile& file : files)
    if (::unlink(file.source.c_str()) != 0 && errno != ENOENT)
      left += (left.empty() ? "" : ", ") + file.name;
  if (!left.empty())
    return "its files are at the destination, but " + left + " could not be removed from " +
           directory;
  return "";
}

// Goes through the clip hooks; the default closeReplay does nothing.
void stopReplay(AppState& state) { clipHooks().closeReplay(state); }

// The listed clips change after files moved: the directories are read again.
void rereadDirectories(AppState& state) {
  // Re-reads only when the clip, object and directory tables all exist.
  if (state.clips && state.objects && state.clipDirs) ReadDirectories(state);
}

// Walks a clip's chain to the object: its position and the line before it
// (-1 when it is the first). False when the chain does not reach it.
bool chainPosition(CKTABLE& clips, CKTABLE& objects, int clip, int object, int* position,
                   int* previous) {
  // Follows olinenext from the clip's oline; k is bounded by the line count, so a looping chain
  // ends with false. For the chain 7→3→9 and object 3, position is 1 and previous is 7.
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
  // Frames sit in one flat array with kMaxPathFrames slots per object. With objectCount 3 and
  // position 1, row 2 moves to row 1, the count becomes 2 and frameCount[2] is zeroed.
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

// Moves or copies the files of the target clips into AP.deldir, whole per clip.
int transferClips(AppState& state, const std::vector<int>& listed, const DispatchCriteria& criteria,
                  const StatusLine& status, bool move, ClipTransferReport* out) {
  ClipTransferReport report;
  stopReplay(state);
  if (!state.clips) return 0;
  const std::string destination = state.settings.deldir;
  std::error_code error;
  // The error_code overload turns a failing check into false instead of an exception; the
  // operation then returns -1 without counting targets.
  if (destination.empty() || !fs::is_directory(destination, error)) {
    ShowMessage("destination directiry does not exist\n%s", destination.c_str());
    return -1;
  }
  // Targets are counted up front by the same test as the loop, so clips skipped or refused below
  // remain among those not done.
  report.targets = CountTargets(state, listed, criteria).clips;
  // Asked at most once per operation: after a Yes, later clips replace files without asking.
  bool overwrite = false;
  double megabytes = 0;
  CKTABLE& clips = *state.clips;
  for (int clip : listed) {
    // Absent lines and non-targets are skipped without being reported.
    if (!lineOf(&clips, clip) || !isDispatchTarget(state, clip, criteria)) continue;
    std::string directory, base;
    // A refused clip is reported under its clip_name text, since there is no base name.
    if (!clipLocation(clips, clip, &directory, &base)) {
      report.failed.push_back(
          {clips.GetTextOrEmpty(clip, ClipCol::clip_name), "its name or directory is not plain"});
      continue;
    }
    char text[2048];
    // The status line shows the clips done so far and the MB column summed over them.
    std::snprintf(
        text, sizeof text,
        move ? "%d %.1fMB done\n%s* --  clip  Moving" : "%d %.1fMB done\n%s* --  clip  Copying",
        report.done, megabytes, base.c_str());
    if (status) status(text);
    const std::vector<std::string> names = clipFileNames(directory, base);
    // Existence is checked with lstat for each name; declining ends the loop with stopped set, and
    // the remaining clips stay untried.
    if (!overwrite) {
      bool replaces = false;
      for (const std::string& name : names)
        replaces = replaces || exists(joinPath(destination, name));
      if (replaces) {
        if (uiHooks().ask("Destination file already exists overwrite?", false) != Answer::Yes) {
          report.stopped = true;
          break;
        }
        overwrite = true;
      }
    }
    const std::string failure =
        transferClip(state.transferHooks, directory, names, destination, move);
    // A failing clip is recorded by base name and the next clip follows.
    if (!failure.empty()) {
      report.failed.push_back({base, failure});
      continue;
    }
    // Adds the table's MB column, not the bytes actually moved.
    megabytes += clips.GetFloat(clip, ClipCol::MB);
    ++report.done;
  }
  if (status) status("");
  const std::string failures = transferFailureText(report, move);
  if (!failures.empty()) ShowMessage("%s", failures.c_str());
  // Runs even when no clip was done, so the lists show the directories as they now are.
  rereadDirectories(state);
  if (out) *out = report;
  return report.done;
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
      // An existing Trash is accepted; mode 0777 is narrowed by the umask.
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
      // unlink removes a symbolic link itself, not the file it points to.
      return ::unlink(path.c_str()) == 0;
  }
  // Reached only for a value outside the enumerators.
  return false;
}

std::vector<std::string> clipFileNames(const std::string& directory, const std::string& baseName) {
  std::vector<std::string> names;
  // An empty base name would match every file in the directory, so it matches none.
  if (baseName.empty()) return names;
  std::error_code error;
  // The error_code overloads end the listing at an unreadable directory or a failing step, keeping
  // the names found so far.
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // A prefix compare: base "clip1" matches "clip1T.jpg" and "clip1A.XML".
    if (name.compare(0, baseName.size(), baseName) != 0) continue;
    // Only files: a folder whose name begins with the base name is not the clip's.
    std::error_code statusError;
    // symlink_status does not follow links; on error the type is none and the entry is skipped.
    const fs::file_type type = it->symlink_status(statusError).type();
    if (type == fs::file_type::regular || type == fs::file_type::symlink) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool clipLocation(CKTABLE& clips, int clipLine, std::string* directory, std::string* baseName) {
  const std::string dir = clips.GetTextOrEmpty(clipLine, ClipCol::directory);
  const std::string base = clips.GetTextOrEmpty(clipLine, ClipCol::clip_name);
  // A plain substring test, so "a..b" is refused as well as "../b".
  if (base.empty() || base.find('/') != std::string::npos || base.find('\\') != std::string::npos ||
      base.find("..") != std::string::npos) {
    ShowMessage("Clip name \"%s\" is not a plain file name\nIts files are not touched",
                base.c_str());
    return false;
  }
  bool parentStep = false;
  // Checks whole path components, so "/data/../x" is refused while "/data/..x" and absolute
  // directories pass.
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

// 0 for a line that is not present, -1 for a refused clip, otherwise the count of files that left
// their place.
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
  // Files go first; a refused clip stops before any table change, while a clip with no files found
  // still loses its lines.
  if (RemoveClipFiles(state, clipLine) < 0) return 0;
  CKTABLE& clips = *state.clips;
  CKTABLE& objects = *state.objects;
  int line = clips.GetInt(clipLine, ClipCol::oline);
  // Bounded like chainPosition; a broken link ends the walk, and later lines of the chain stay.
  for (int steps = 0; line >= 0 && steps <= objects.lineCount(); ++steps) {
    if (!lineOf(&objects, line)) break;
    const int next = objects.GetInt(line, ObjCol::olinenext);
    if (state.currentObject == line) state.currentObject = -1;
    objects.DeleteLine(line);
    line = next;
  }
  // oline is cleared before the line is deleted.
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
  // Every check runs before the first change, so a 0 reply leaves the tables as they were.
  int position = 0, previous = -1;
  if (!chainPosition(clips, objects, clip, objectLine, &position, &previous)) return 0;
  std::string directory, base;
  if (!clipLocation(clips, clip, &directory, &base)) return 0;

  // The per-frame data: the current clip's are in hand; another clip's are
  // read from its record, with the photometric line of its own profile.
  const bool current = clip == state.currentClip;
  FramePaths recordPaths;
  Settings recordSettings = state.settings;
  // For another clip, a record that cannot be read leaves recordPaths as it was constructed;
  // profileFromRecord changes only the copy recordSettings, never state.settings.
  if (!current) {
    std::string text;
    if (ReadRecordFile(analysisRecordPath(clips, clip), text) == RecordFile::Read)
      ReadFramePathsText(text.data(), text.size(), recordPaths);
    profileFromRecord(recordSettings, clips, clip);
  }
  FramePaths& paths = current ? state.framePaths : recordPaths;

  const int next = objects.GetInt(objectLine, ObjCol::olinenext);
  // Splices the object out: the previous object, or the clip's head when it was first, now points
  // past it.
  if (previous >= 0)
    objects.SetInt(previous, ObjCol::olinenext, next);
  else
    clips.SetInt(clip, ClipCol::oline, next);
  dropObjectPath(paths, position);
  // The o column drops by one but not below 0.
  clips.SetInt(clip, ClipCol::o, std::max(0, clips.GetInt(clip, ClipCol::o) - 1));
  objects.DeleteLine(objectLine);
  // Recomputed after the unlink and the delete, so the summary no longer includes the object.
  clipPhotometry(clips, objects, clip);
  if (current) {
    // The clip's new head becomes current; it is -1 when no objects are left.
    state.currentObject = clips.GetInt(clip, ClipCol::oline);
    return WriteAnalysisRecord(state);
  }
  if (state.currentObject == objectLine) state.currentObject = -1;
  // The record is written with the photometric line of the clip's own profile.
  return WriteAnalysisRecordFile(analysisRecordPath(clips, clip), clips, objects, clip, paths,
                                 photometricLineOf(recordSettings));
}

bool isDispatchTarget(AppState& state, int clipLine, const DispatchCriteria& criteria) {
  // state.clips must be set; callers check the line first. The criteria combine with "or".
  CKTABLE& clips = *state.clips;
  if (criteria.timeInterval &&
      std::string(clips.GetTextOrEmpty(clipLine, ClipCol::clip_name)).find('=') !=
          std::string::npos)
    return true;
  const std::string cls = clips.GetTextOrEmpty(clipLine, ClipCol::class_);
  if (criteria.nonClassified && (cls.empty() || cls.rfind("__", 0) == 0)) return true;
  // A single leading "_" is enough here, so a "__" class can match too; the clip is a target when
  // a present E-class line has the same name and a non-zero target.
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
    // Sums the MB column of each target clip.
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

std::string transferFailureText(const ClipTransferReport& report, bool move) {
  const char* verb = move ? "moved" : "copied";
  // With 5 targets, 2 done, 1 failure and stopped set, the text reads "3 of 5", then one failure
  // line, then "2 clips not tried".
  const int left = report.targets - report.done;
  if (left <= 0) return "";
  std::string text = std::to_string(left) + " of " + std::to_string(report.targets) +
                     " clips were not " + verb + ":";
  for (const ClipTransferFailure& failure : report.failed)
    text += "\n" + failure.clip + ": " + failure.reason;
  const int untried = left - static_cast<int>(report.failed.size());
  if (report.stopped && untried > 0)
    text += "\n" + std::to_string(untried) +
            " clips not tried: replacing files at the destination was declined";
  return text;
}

int MoveClips(AppState& state, const std::vector<int>& listed, const DispatchCriteria& criteria,
              const StatusLine& status, ClipTransferReport* report) {
  return transferClips(state, listed, criteria, status, true, report);
}

int CopyClips(AppState& state, const std::vector<int>& listed, const DispatchCriteria& criteria,
              const StatusLine& status, ClipTransferReport* report) {
  return transferClips(state, listed, criteria, status, false, report);
}

int DeleteListedClipFiles(AppState& state, const std::vector<int>& listed,
                          const DispatchCriteria& criteria, const StatusLine& status) {
  stopReplay(state);
  if (!state.clips) return 0;
  // A single question covers the whole list; declining returns 0 before any file is touched.
  if (uiHooks().ask("Delete files from listed clips ok?", false) != Answer::Yes) return 0;
  CKTABLE& clips = *state.clips;
  const RemovalMode mode = removalModeOf(state.settings);
  for (int clip : listed) {
    if (!lineOf(&clips, clip)) continue;
    std::string directory, base;
    // A refused clip shows its own message and is skipped; the rest go on.
    if (!clipLocation(clips, clip, &directory, &base)) continue;
    if (status) status(base);
    if (isDispatchTarget(state, clip, criteria)) {
      if (status) status(base + "* --  clip  deleting");
      // Removal failures of single files are not counted or reported here.
      RemoveClipFiles(state, clip);
      continue;
    }
    // Bits of the MT column decide whether the T.jpg and A.XML removals are tried at all.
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
  // Returns 1 whatever the individual removals did.
  return 1;
}

}  // namespace kv2
