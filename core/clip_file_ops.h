// Thinning out the clip directories: removing a clip's files by the removal
// mode of the settings, deleting a clip with its files and table lines,
// deleting one object from a clip's analysis, and moving, copying or
// deleting the files of the listed clips that match chosen criteria.
//
// The files of a clip are the plain files (and links) of its directory whose
// names begin with its base name. A base name or directory that could lead a
// file operation out of the clip's directory (a path separator or ".." in the
// name, ".." in the directory) is refused with a message and nothing is
// touched.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kv2 {

class CKTABLE;
struct AppState;
struct Settings;

// Where removed files go, as AP.trashdir and AP.usetrash say (checked in that
// order).
enum class RemovalMode {
  TrashFolder,  // the folder "Trash" of the clip's directory
  RecycleBin,   // the desktop's trash can
  Erase,
};
RemovalMode removalModeOf(const Settings& settings);

// Removes directory/fileName by the mode. A file of the same name already in
// the Trash folder stays there and the file is then left in place. Returns
// true when the file has left its place.
bool removeClipFile(const std::string& directory, const std::string& fileName, RemovalMode mode);

// Names (not paths) of the clip files of base name in directory, sorted.
std::vector<std::string> clipFileNames(const std::string& directory, const std::string& baseName);

// The directory and base name of a clip line when both are safe to build
// file paths from; otherwise shows why the clip's files are not touched and
// returns false.
bool clipLocation(CKTABLE& clips, int clipLine, std::string* directory, std::string* baseName);

// Stops the view's replay and removes every file of the clip by the removal
// mode. Returns the number of files removed, -1 when the clip was refused.
int RemoveClipFiles(AppState& state, int clipLine);

// "delete a clip": removes the clip's files, deletes its object lines and the
// clip line. The current clip (and object) become none when it was the one
// deleted; the caller selects what follows. Returns 1, or 0 (nothing
// changed) for a line that is not a clip or a refused clip.
int DeleteClip(AppState& state, int clipLine);

// "delete a obj": unlinks the object from its clip's chain, drops its
// per-frame data, recomputes the clip's summary, deletes the object line and
// writes the clip's analysis record whole. The clip's first object becomes
// the current object when the clip is the current one. Returns 1 when the
// record was written; 0 (nothing changed) for a line that is not an object of
// a chain or a refused clip.
int DeleteObject(AppState& state, int objectLine);

// The criteria of the "Move files" dialog.
struct DispatchCriteria {
  bool timeInterval = false;     // clip names holding "="
  bool nonClassified = false;    // no class, or a type class "__..."
  bool eClass = false;           // an E-class whose target is set
  bool analysisRecords = false;  // delete only: "*A.XML files"
  bool thumbnails = false;       // delete only: "*T.jpg files"
};

// Whether a listed clip is a target of at least one checked target criterion.
bool isDispatchTarget(AppState& state, int clipLine, const DispatchCriteria& criteria);

struct TargetCount {
  int clips = 0;
  double megabytes = 0;
};
TargetCount CountTargets(AppState& state, const std::vector<int>& listed,
                         const DispatchCriteria& criteria);
// " %d clips  %.1f MB"
std::string targetCountText(const TargetCount& count);

// Shows a text in the dialog's status line ("" clears it).
using StatusLine = std::function<void(const std::string&)>;

// What moving and copying clips ask of the file system, so that a test can
// make a destination run full. Empty slots use the real file system.
struct ClipTransferHooks {
  // Writes n bytes of a file copy; returns the bytes written (fewer is a
  // failure, errno says why).
  std::function<std::size_t(std::FILE* out, const char* data, std::size_t n)> write;
  // The bytes free for this user in directory, -1 when unknown.
  std::function<long long(const std::string& directory)> freeBytes;
  // Links a source file of a move to a new name at the destination; returns
  // 0 or an errno (EXDEV and the like make the move copy the file instead).
  std::function<int(const std::string& from, const std::string& to)> link;
};

// A clip that was not moved or copied, and why.
struct ClipTransferFailure {
  std::string clip;    // base name
  std::string reason;  // one line
};

// The outcome of "Move clips" / "Copy clips".
struct ClipTransferReport {
  int targets = 0;                          // target clips of the operation
  int done = 0;                             // clips whose every file reached the destination
  std::vector<ClipTransferFailure> failed;  // clips left as they were
  bool stopped = false;  // an overwrite was declined: the clips after it were not tried
};

// "N of M clips were not moved:" with a line per clip left and why; "" when
// every target clip went.
std::string transferFailureText(const ClipTransferReport& report, bool move);

// "Move clips" / "Copy clips" of the listed clips (clip lines in display
// order) into AP.deldir, whole per clip: the clip's files are copied (or, for
// a move on the same file system, linked) beside their destination names,
// each checked against its source's size, and only when every file is there
// do they take their names; a move then removes the sources. A clip that
// does not fit the free space, or whose file fails, keeps its files where
// they were and leaves nothing at the destination; the others go on. An
// existing destination file is replaced only after the user allowed it once
// for the operation; declining ends the operation. Clips left are said in
// one message. Re-reads the clip directories at the end. Returns the number
// of target clips moved or copied, -1 when the destination directory does
// not exist; report (when given) gets the details.
int MoveClips(AppState& state, const std::vector<int>& listed, const DispatchCriteria& criteria,
              const StatusLine& status, ClipTransferReport* report = nullptr);
int CopyClips(AppState& state, const std::vector<int>& listed, const DispatchCriteria& criteria,
              const StatusLine& status, ClipTransferReport* report = nullptr);

// "Delete clip files": after the user agrees, removes the files of the target
// clips and, of the others, the checked T.jpg and A.XML files. Re-reads the
// clip directories. Returns 1, or 0 when the user declined.
int DeleteListedClipFiles(AppState& state, const std::vector<int>& listed,
                          const DispatchCriteria& criteria, const StatusLine& status);

}  // namespace kv2
