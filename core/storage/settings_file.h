// The settings utility CAppUty: the image of the binary key-value file
// KV2_PARAM.KVS in memory, with look-up, append and save.
//
// The file is a sequence of records with no header: a 16-byte key field (the
// key's first 15 characters, zero-filled), a little-endian 32-bit length L (a
// multiple of 4) and L value bytes. Keys are compared on 15 characters; the
// first matching record wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv2 {

// File name of the settings file inside the program directory.
inline constexpr const char* kSettingsFileName = "KV2_PARAM.KVS";

class CAppUty {
 public:
  static constexpr int kBufferSize = 50000;
  static constexpr int kKeyField = 16;
  static constexpr int kKeyCompare = 15;
  static constexpr int kRecordHeader = kKeyField + 4;
  // A Put is allowed while the write position is below this offset: room
  // for one more record of the largest value (16 + 4 + 1024 bytes).
  static constexpr int kPutLimit = kBufferSize - (kRecordHeader + 1024);

  CAppUty();

  // Reads at most kBufferSize bytes of KV2_PARAM.KVS in the directory.
  // Returns the byte count; 0 when the file does not exist (no message).
  int Load(const std::string& directory);
  // Takes a file image from memory (the fuzz target and the tests); only the
  // first kBufferSize bytes are kept. Returns the byte count.
  int LoadImage(const void* data, size_t size);

  // Looks the key up; copies the first matching record's value into dest and
  // returns its length, or returns 0 leaving dest unchanged. A stored length
  // above capacity is fatal ("KE0105: invalid length"). A record whose length
  // runs past the end of the data is damage and ends the search (never read).
  int Get(const char* key, void* dest, int capacity);

  // Starts writing the file image at the buffer start.
  void BeginWrite();
  // Appends a record; the length is rounded up to a multiple of 4 and the
  // padding is zero-filled. Fatal "KE0103: bp exceeds limit (%s)" when no
  // writing is under way or the buffer is full.
  void Put(const char* key, const void* value, int length);
  void PutInt(const char* key, int32_t value);
  void PutFloat(const char* key, float value);
  // Stores a text with its terminating zero (at most capacity - 1 characters).
  void PutText(const char* key, const char* text, int capacity);

  // Writes the image to KV2_PARAM.KVS in the directory, whole or not at all
  // (a temporary file renamed over the old one), and ends the writing.
  // Returns 1, or 0 with "KE070: Cannot write %s" when it cannot be written.
  int Save(const std::string& directory);

  // Where the loaded data stops being whole records (a record cut off, or a
  // file longer than the buffer), or -1 when it is whole.
  int damagedAt() const;
  // A damaged file that was loaded is kept beside the new one as
  // "KV2_PARAM.KVS.damaged" when the settings are saved, so that what it
  // still held is not lost.
  bool keepDamagedCopy = false;

  int endOfData() const { return endOfData_; }
  int writePosition() const { return writePos_; }
  const uint8_t* data() const { return buffer_; }

 private:
  uint8_t buffer_[kBufferSize];
  int writePos_ = -1;  // -1: no writing under way
  int endOfData_ = 0;
  bool truncated_ = false;  // the file was longer than the buffer
};

}  // namespace kv2
