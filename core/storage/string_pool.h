// KCBUF: the process-wide pool that holds every text cell of every table.
//
// Texts of up to 1023 characters are kept in pool blocks of kPoolBlockBytes,
// in slots rounded up to a multiple of 8 bytes. Each of the 128 size classes
// (slot of 8, 16, ... 1024 bytes) has a free list per block; freeing the slot
// taken last moves the block's fill position back instead. Blocks are only
// added while the program runs and are freed at shut-down.
//
// A stored text must never be edited in place: its size class is derived from
// its length when it is freed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv2 {

constexpr std::size_t kPoolBlockBytes = 1048080;  // one pool block, header included
constexpr int kPoolSizeClasses = 128;
constexpr int kPoolMaxTextLength = 1023;

// Stores a copy of text (at most 1023 characters) and returns it.
// Fatal "Too long str to KCBUF" for longer texts, "Cannot allocate KCBUF"
// when a new pool block cannot be allocated.
const char* PoolStore(const char* text);

// Returns a text given by PoolStore to the pool. Fatal "Delete string not
// found" when no pool block holds it.
void PoolFree(const char* text);

// Frees every pool block; all texts handed out before become invalid. Used at
// shut-down and by the tests to start from an empty pool.
void resetStringPool();

// Number of pool blocks in use (diagnostics and tests).
int poolBlockCount();

}  // namespace kv2
