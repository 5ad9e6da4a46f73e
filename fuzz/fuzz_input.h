// The fuzz input as a read-only stdio stream, for the readers that take a
// FILE*: an empty input reads as an empty file; the stream closes with the
// object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace kv2::fuzz {

class InputStream {
 public:
  InputStream(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {
    file_ = size ? fmemopen(bytes_.data(), size, "rb") : std::fopen("/dev/null", "rb");
  }
  ~InputStream() {
    if (file_) std::fclose(file_);
  }
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // Null when the stream could not be made.
  std::FILE* file() const { return file_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::FILE* file_ = nullptr;
};

}  // namespace kv2::fuzz
