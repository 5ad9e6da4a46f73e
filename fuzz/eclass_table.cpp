// Loads arbitrary bytes as the E-class table, writes it back out, and asks for
// every class it names (and for names cut from the input) whether a clip of
// that class is a dispatch target: the lookup the clip transfers use.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/clip_file_ops.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_ui.h"

namespace {

// The class names to try: every loaded name, and the input cut at each comma
// or line end (so that near-misses of the loaded names are tried too).
std::vector<std::string> namesToTry(kv2::CKTABLE& classes, const std::uint8_t* data,
                                    std::size_t size) {
  std::vector<std::string> names;
  for (int line = 0; line < classes.lineCount(); ++line)
    if (classes.IsLinePresent(line))
      names.emplace_back(classes.GetTextOrEmpty(line, kv2::EClassCol::e_class));
  std::string piece;
  for (std::size_t at = 0; at < size && names.size() < 256; ++at) {
    const char c = static_cast<char>(data[at]);
    if (c == ',' || c == '\n' || c == '\r' || c == '\0') {
      if (!piece.empty()) names.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  names.push_back(piece);
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv2::fuzz::installFuzzUi();
  const kv2::fuzz::InputStream input(data, size);
  std::FILE* in = input.file();
  if (!in) return 0;
  // One state for the whole run; the tables are cleared between inputs as
  // the program does between loads.
  static kv2::AppState* state = [] {
    auto* made = new kv2::AppState();
    made->eClasses = kv2::CreateTable(kv2::eClassSchema);
    made->clips = kv2::CreateTable(kv2::clipSchema);
    return made;
  }();
  state->eClasses->Clear();
  state->clips->Clear();
  try {
    state->eClasses->LoadCsvStream(in, kv2::kCsvStrict);
    char* out = nullptr;
    std::size_t outSize = 0;
    if (std::FILE* sink = open_memstream(&out, &outSize)) {
      state->eClasses->WriteCsv(sink);
      std::fclose(sink);
      std::free(out);
    }
    const int clip = state->clips->AppendLine();
    kv2::DispatchCriteria criteria;
    criteria.eClass = true;
    for (const std::string& name : namesToTry(*state->eClasses, data, size)) {
      state->clips->SetText(clip, kv2::ClipCol::class_, name.c_str());
      kv2::isDispatchTarget(*state, clip, criteria);
    }
  } catch (const kv2::fuzz::FatalThrown&) {
  }
  state->eClasses->Clear();
  state->clips->Clear();
  return 0;
}
