/*
 * Keeps the settings file as a raw byte image in one fixed buffer. Load or LoadImage fill the
 * buffer and set endOfData_, and Get and damagedAt walk its records from offset 0. BeginWrite, the
 * Put family and Save reuse the same buffer to build and write a new image. Once BeginWrite has
 * run, Put overwrites the loaded records from the start while endOfData_ still describes the old
 * image, so every Get belongs before it. writePos_ is -1 outside a write, which makes Put and Save
 * fatal until BeginWrite is called.
 */
#include "core/storage/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/storage/messages.h"
#include "core/storage/path_join.h"

namespace kv2 {

namespace {

uint32_t readLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void writeLe32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}

// write may store fewer bytes than asked or be interrupted by a signal; the loop moves past what
// was written, retries on EINTR and returns false on any other error.
bool writeAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

CAppUty::CAppUty() { std::memset(buffer_, 0, sizeof buffer_); }

int CAppUty::Load(const std::string& directory) {
  endOfData_ = 0;
  const std::string path = joinPath(directory, kSettingsFileName);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return 0;
  size_t total = 0;
  while (total < sizeof buffer_) {
    size_t got = std::fread(buffer_ + total, 1, sizeof buffer_ - total, file);
    if (got == 0) break;
    total += got;
  }
  // Only a completely filled buffer can hide more data, so one extra byte is probed: a file of
  // exactly 50000 bytes is not truncated, a longer one is.
  truncated_ = total == sizeof buffer_ && std::fgetc(file) != EOF;
  std::fclose(file);
  endOfData_ = static_cast<int>(total);
  return endOfData_;
}

// Walks the records the same way Get does. For example, with 30 bytes of data and a first record
// of length 8, pos reaches 28; the next header would end at 48, so 28 is returned.
int CAppUty::damagedAt() const {
  const uint64_t end = static_cast<uint64_t>(endOfData_ > 0 ? endOfData_ : 0);
  uint64_t pos = 0;
  while (pos + kRecordHeader <= end) {
    const uint64_t length = readLe32(buffer_ + pos + kKeyField);
    if (pos + kRecordHeader + length > end) break;
    pos += kRecordHeader + length;
  }
  if (pos == end && !truncated_) return -1;
  return static_cast<int>(pos);
}

int CAppUty::LoadImage(const void* data, size_t size) {
  size_t take = size < sizeof buffer_ ? size : sizeof buffer_;
  if (take > 0) std::memcpy(buffer_, data, take);
  endOfData_ = static_cast<int>(take);
  truncated_ = take < size;
  return endOfData_;
}

int CAppUty::Get(const char* key, void* dest, int capacity) {
  if (endOfData_ < 0) FatalError("KE0104: rp invalid");
  // Sizes are computed in 64 bits so that no stored length can wrap the sum.
  const uint64_t end = static_cast<uint64_t>(endOfData_);
  uint64_t pos = 0;
  while (pos + kRecordHeader <= end) {
    const uint8_t* record = buffer_ + pos;
    const uint64_t length = readLe32(record + kKeyField);
    // A record cut off by the end of the data is not a record: the file is
    // damaged (or longer than the buffer) from here on.
    if (pos + kRecordHeader + length > end) return 0;
    // Only the first 15 characters of key are compared, so two keys sharing them find the same
    // record; Put leaves the 16th byte zero, which terminates the stored key.
    if (std::strncmp(reinterpret_cast<const char*>(record), key, kKeyCompare) == 0) {
      // The stored length is the rounded one, so dest must also hold the padding: a 5-character
      // text saved by PutText is 6 bytes rounded to 8, and Get needs capacity 8.
      if (capacity < 0 || length > static_cast<uint64_t>(capacity))
        FatalError("KE0105: invalid length");
      if (length > 0) std::memcpy(dest, record + kRecordHeader, length);
      return static_cast<int>(length);
    }
    pos += kRecordHeader + length;
  }
  return 0;
}

void CAppUty::BeginWrite() { writePos_ = 0; }

void CAppUty::Put(const char* key, const void* value, int length) {
  if (length < 0) length = 0;
  // Rounds up to a multiple of 4, e.g. 5 becomes 8 and 8 stays 8.
  const int rounded = (length + 3) / 4 * 4;
  // The limit leaves room for a value of 1024 bytes; a longer value must
  // still fit the buffer.
  if (writePos_ < 0 || writePos_ >= kPutLimit ||
      writePos_ + kRecordHeader + rounded > kBufferSize) {
    char offset[24];
    std::snprintf(offset, sizeof offset, "%d", writePos_);
    FatalError("KE0103: bp exceeds limit (%s)", offset);
  }
  uint8_t* record = buffer_ + writePos_;
  // Clearing all 16 key bytes before strncpy copies at most 15 keeps the last byte zero and leaves
  // no old bytes after a short key.
  std::memset(record, 0, kKeyField);
  std::strncpy(reinterpret_cast<char*>(record), key, kKeyCompare);
  writeLe32(record + kKeyField, static_cast<uint32_t>(rounded));
  uint8_t* out = record + kRecordHeader;
  if (length > 0) std::memcpy(out, value, static_cast<size_t>(length));
  std::memset(out + length, 0, static_cast<size_t>(rounded - length));
  writePos_ += kRecordHeader + rounded;
}

void CAppUty::PutInt(const char* key, int32_t value) {
  uint8_t bytes[4];
  writeLe32(bytes, static_cast<uint32_t>(value));
  Put(key, bytes, 4);
}

void CAppUty::PutFloat(const char* key, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  uint8_t bytes[4];
  writeLe32(bytes, bits);
  Put(key, bytes, 4);
}

void CAppUty::PutText(const char* key, const char* text, int capacity) {
  // strnlen stops at the terminator or after capacity - 1 characters; a capacity of 0 or less
  // stores only the zero byte.
  const size_t length = capacity > 0 ? strnlen(text, static_cast<size_t>(capacity - 1)) : 0;
  char value[1024 + 4];
  // The local copy holds 1028 bytes, so a text longer than 1027 characters is fatal even when
  // capacity allows it.
  if (length + 1 > sizeof value) FatalError("KE0105: invalid length");
  std::memcpy(value, text, length);
  value[length] = '\0';
  Put(key, value, static_cast<int>(length + 1));
}

int CAppUty::Save(const std::string& directory) {
  if (writePos_ < 0 || writePos_ >= kBufferSize) FatalError("CAppUty:invalid bp");
  const int size = writePos_;
  writePos_ = -1;
  const std::string path = joinPath(directory, kSettingsFileName);
  // The image goes to a temporary file beside the old one and replaces it
  // only when it is complete, so a failed write leaves the old file as it was.
  if (keepDamagedCopy) {
    const std::string kept = path + ".damaged";
    // rename fails when there is no old file, which only skips the message; the flag is cleared
    // either way.
    if (std::rename(path.c_str(), kept.c_str()) == 0)
      ShowMessage("The damaged %s was kept as %s", kSettingsFileName, kept.c_str());
    keepDamagedCopy = false;
  }
  std::string temp = path + ".XXXXXX";
  struct stat old;
  // The new file takes over the old file's permission bits, or 0644 when there is no old file.
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  int fd = ::mkstemp(temp.data());
  bool ok = fd >= 0;
  if (ok) {
    ::fchmod(fd, mode);
    // fsync before the rename puts the data on disk before the name points to it.
    ok = writeAll(fd, buffer_, static_cast<size_t>(size)) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
  }
  if (!ok) {
    ShowMessage("KE070: Cannot write %s", kSettingsFileName);
    return 0;
  }
  return 1;
}

}  // namespace kv2
