// Feeds arbitrary bytes to the record reader and the attribute patcher, and
// checks that every number the reader stored is finite and every text it
// stored survives being written and read again.
#include "core/storage/xml_record.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "fuzz/fuzz_ui.h"

namespace {

// A number the reader stored is finite: nothing downstream guards against
// "nan" or "inf" from a file.
void checkFinite(kv2::CKTABLE& table, int line) {
  const kv2::TableSchema& schema = table.schema();
  for (int column = 1; column < schema.columnCount; ++column)
    if (schema.columns[column].type == kv2::kCellFloat &&
        !std::isfinite(table.GetFloat(line, column)))
      __builtin_trap();
}

void roundTrip(kv2::CKTABLE& table, const char* element, int line) {
  char* out = nullptr;
  std::size_t outSize = 0;
  std::FILE* sink = open_memstream(&out, &outSize);
  if (!sink) return;
  kv2::WriteRecordElement(0, table, sink, element, line, true, true);
  std::fclose(sink);
  std::string written(out, outSize);
  std::free(out);
  const int copy = table.AppendLine();
  char* attributes =
      kv2::FindRecordElement(written.data(), written.data() + written.size(), element);
  if (!attributes) __builtin_trap();
  if (kv2::ReadRecordAttributes(attributes, written.data() + written.size(), table, copy) < 0) {
    __builtin_trap();
  }
  const kv2::TableSchema& schema = table.schema();
  for (int column = 1; column < schema.columnCount; ++column) {
    if (!schema.columns[column].saved || schema.columns[column].type != kv2::kCellText) continue;
    if (std::strcmp(table.GetTextOrEmpty(line, column), table.GetTextOrEmpty(copy, column)) != 0) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv2::fuzz::installFuzzUi();
  if (size >= kv2::kMaxRecordFileBytes) return 0;
  // Tables live for the whole run, as in the program; Clear empties them.
  static kv2::CKTABLE* clips = kv2::CreateTable(kv2::clipSchema);
  static kv2::CKTABLE* objects = kv2::CreateTable(kv2::objectSchema);
  clips->Clear();
  objects->Clear();
  try {
    std::string text(reinterpret_cast<const char*>(data), size);
    char* begin = text.data();
    char* end = begin + strnlen(begin, text.size());
    if (char* at = kv2::FindRecordElement(begin, end, "korvane_record")) {
      const int line = clips->AppendLine();
      char* scanEnd = at;
      if (kv2::ReadRecordAttributes(at, end, *clips, line, &scanEnd) >= 0) {
        checkFinite(*clips, line);
        roundTrip(*clips, "korvane_record", line);
      }
      for (char* object = kv2::FindRecordElement(scanEnd, end, "kv2_object"); object;) {
        const int objectLine = objects->AppendLine();
        char* next = object;
        if (kv2::ReadRecordAttributes(object, end, *objects, objectLine, &next) < 0) break;
        checkFinite(*objects, objectLine);
        roundTrip(*objects, "kv2_object", objectLine);
        if (next <= object) break;
        object = kv2::FindRecordElement(next, end, "kv2_object");
      }
    }
    std::string patched(reinterpret_cast<const char*>(data), size);
    kv2::PatchIntAttribute(patched, "frames", -123456);
    kv2::PatchSecondsAttribute(patched, 59.9999f);
  } catch (const kv2::fuzz::FatalThrown&) {
  }
  clips->Clear();
  objects->Clear();
  return 0;
}
