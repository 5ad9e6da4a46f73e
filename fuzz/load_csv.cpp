// Feeds arbitrary bytes to the CSV table loader in both modes and writes the
// result back out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_ui.h"

namespace {

void loadInto(const kv2::TableSchema& schema, const std::uint8_t* data, std::size_t size,
              int mode) {
  const kv2::fuzz::InputStream input(data, size);
  std::FILE* in = input.file();
  if (!in) return;
  // One table per schema for the whole run: large blocks are costly to make
  // under the sanitizers, and Clear is what the program does between loads.
  static kv2::CKTABLE* stream = kv2::CreateTable(kv2::streamSchema);
  static kv2::CKTABLE* leap = kv2::CreateTable(kv2::leapSecondSchema);
  static kv2::CKTABLE* dirs = kv2::CreateTable(kv2::clipDirectorySchema);
  kv2::CKTABLE* table = &schema == &kv2::streamSchema       ? stream
                        : &schema == &kv2::leapSecondSchema ? leap
                                                            : dirs;
  table->Clear();
  try {
    table->LoadCsvStream(in, mode);
    char* out = nullptr;
    std::size_t outSize = 0;
    std::FILE* sink = open_memstream(&out, &outSize);
    if (sink) {
      table->WriteCsv(sink);
      std::fclose(sink);
      std::free(out);
    }
  } catch (const kv2::fuzz::FatalThrown&) {
  }
  table->Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv2::fuzz::installFuzzUi();
  for (int mode : {kv2::kCsvStrict, kv2::kCsvCatalogue}) {
    loadInto(kv2::streamSchema, data, size, mode);
    loadInto(kv2::leapSecondSchema, data, size, mode);
    loadInto(kv2::clipDirectorySchema, data, size, mode);
  }
  return 0;
}
