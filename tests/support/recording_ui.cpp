/*
 * Gives tests a private temporary directory, removed with its content when the object ends, and
 * whole-file read and write helpers.
 */
#include "tests/support/recording_ui.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kv2::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kv2test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the writable buffer with a unique name and creates that
  // directory.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps removal failures from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace kv2::test
