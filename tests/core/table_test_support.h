// Shared set-up for the cell-table tests: tables freed by RAII and a pool that
// starts empty for each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/storage/cell_table.h"
#include "core/storage/string_pool.h"
#include "core/storage/table_schemas.h"

namespace kv2::test {

struct TableDeleter {
  void operator()(CKTABLE* table) const { FreeTable(table); }
};
using TablePtr = std::unique_ptr<CKTABLE, TableDeleter>;

inline TablePtr makeTable(const TableSchema& schema) { return TablePtr(CreateTable(schema)); }

// Starts every test with an empty pool;
// tables made in a test must be gone before TearDown (declare them inside the
// test body).
class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override { resetStringPool(); }
  void TearDown() override { resetStringPool(); }
};

}  // namespace kv2::test
