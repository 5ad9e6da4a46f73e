// Writes a file whole or not at all: the content goes to a temporary file in
// the target's directory, which replaces the target only when every byte has
// been written and flushed. A failed or abandoned write leaves the old file as
// it was.
#pragma once

#include <cstdio>
#include <string>

namespace kv2 {

class WholeFileWriter {
 public:
  WholeFileWriter() = default;
  ~WholeFileWriter();  // discards the temporary file unless commit() succeeded
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  // Creates the temporary file beside path. Returns false (nothing created)
  // when the directory cannot take it.
  bool open(const std::string& path);

  // The stream to write to; null before a successful open().
  std::FILE* file() const { return file_; }

  // Flushes, closes and moves the temporary file onto the target. Returns
  // false, and removes the temporary file, when any write failed.
  bool commit();

  // Drops what was written; the target stays untouched.
  void discard();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string tempPath_;
};

}  // namespace kv2
