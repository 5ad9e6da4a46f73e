// Feeds arbitrary bytes to the analysis record readers: the clip element
// with its object chain, and the per-frame paths. Checks that the chain read
// is exactly o objects long and ends in -1, and that the paths keep to the
// store limits.
#include "core/analysis_record.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "core/storage/xml_record.h"
#include "fuzz/fuzz_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv2::fuzz::installFuzzUi();
  if (size >= kv2::kMaxRecordFileBytes) return 0;
  static kv2::CKTABLE* clips = kv2::CreateTable(kv2::clipSchema);
  static kv2::CKTABLE* objects = kv2::CreateTable(kv2::objectSchema);
  static kv2::FramePaths paths;
  clips->Clear();
  objects->Clear();
  try {
    std::string text(reinterpret_cast<const char*>(data), size);
    const int clip = clips->AppendLine();
    clips->SetInt(clip, kv2::ClipCol::oline, -1);
    const int count = kv2::ReadAnalysisRecordText(text, *clips, *objects, clip, "fuzz");
    if (count >= 0) {
      if (clips->GetInt(clip, kv2::ClipCol::o) != count) __builtin_trap();
      int line = clips->GetInt(clip, kv2::ClipCol::oline);
      for (int k = 0; k < count; ++k) {
        if (line < 0 || line >= objects->lineCount()) __builtin_trap();
        if (objects->GetInt(line, kv2::ObjCol::cline) != clip) __builtin_trap();
        line = objects->GetInt(line, kv2::ObjCol::olinenext);
      }
      if (line != -1) __builtin_trap();
      // Reading the same record again replaces the chain.
      std::string again(reinterpret_cast<const char*>(data), size);
      if (kv2::ReadAnalysisRecordText(again, *clips, *objects, clip, "fuzz") != count)
        __builtin_trap();
    }
    const int withPaths = kv2::ReadFramePathsText(reinterpret_cast<const char*>(data), size, paths);
    if (withPaths < 0 || withPaths > kv2::kMaxPathObjects) __builtin_trap();
    for (int k = 0; k < withPaths; ++k) {
      if (paths.frameCount[k] < 0 || paths.frameCount[k] > kv2::kMaxPathFrames) __builtin_trap();
      for (int j = 0; j < paths.frameCount[k]; ++j) (void)paths.frame(k, j).fno;
    }
  } catch (const kv2::fuzz::FatalThrown&) {
  }
  clips->Clear();
  objects->Clear();
  return 0;
}
