#include "core/storage/string_pool.h"

#include <cstdlib>
#include <cstring>

#include "core/storage/messages.h"

namespace kv2 {

namespace {

// Positions inside a block are byte offsets from the block's start, so a free
// list link fits in the first four bytes of the smallest slot. Offset 0 lies
// inside the header and therefore means "no slot".
struct PoolBlock {
  PoolBlock* prev;
  PoolBlock* next;
  std::uint32_t fill;  // first free byte of the never-used tail
  std::uint32_t end;   // one past the last data byte
  std::uint32_t freeHead[kPoolSizeClasses];
};

static_assert(sizeof(PoolBlock) % 8 == 0, "slots must stay 8-byte aligned");
static_assert((kPoolBlockBytes - sizeof(PoolBlock)) % 8 == 0,
              "the data area must be a whole number of 8-byte units so a slot never "
              "passes the block's end");

struct StringPool {
  PoolBlock* first = nullptr;
  PoolBlock* last = nullptr;
  int blockCount = 0;
};

StringPool& pool() {
  static StringPool instance;
  return instance;
}

char* bytes(PoolBlock* block) { return reinterpret_cast<char*>(block); }

PoolBlock* addBlock() {
  void* memory = std::malloc(kPoolBlockBytes);
  if (!memory) FatalError("Cannot allocate KCBUF");
  auto* block = static_cast<PoolBlock*>(memory);
  block->prev = pool().last;
  block->next = nullptr;
  block->fill = sizeof(PoolBlock);
  block->end = static_cast<std::uint32_t>(kPoolBlockBytes);
  for (std::uint32_t& head : block->freeHead) head = 0;
  if (pool().last) {
    pool().last->next = block;
  } else {
    pool().first = block;
  }
  pool().last = block;
  ++pool().blockCount;
  return block;
}

std::uint32_t readLink(PoolBlock* block, std::uint32_t offset) {
  std::uint32_t link;
  std::memcpy(&link, bytes(block) + offset, sizeof link);
  return link;
}

void writeLink(PoolBlock* block, std::uint32_t offset, std::uint32_t link) {
  std::memcpy(bytes(block) + offset, &link, sizeof link);
}

}  // namespace

const char* PoolStore(const char* text) {
  if (!text) text = "";
  const std::size_t length = std::strlen(text);
  if (length > static_cast<std::size_t>(kPoolMaxTextLength)) FatalError("Too long str to KCBUF");
  const std::size_t sizeClass = length / 8;
  const std::uint32_t slot = static_cast<std::uint32_t>((sizeClass + 1) * 8);

  PoolBlock* block = pool().first;
  for (;;) {
    if (!block) block = addBlock();
    std::uint32_t offset = block->freeHead[sizeClass];
    if (offset != 0) {
      block->freeHead[sizeClass] = readLink(block, offset);
    } else if (length + 1 < block->end - block->fill) {
      // The data area is a multiple of 8, so room > length + 1 also means
      // room >= slot.
      offset = block->fill;
      block->fill += slot;
    } else {
      block = block->next;
      continue;
    }
    char* stored = bytes(block) + offset;
    std::memcpy(stored, text, length + 1);
    return stored;
  }
}

void PoolFree(const char* text) {
  for (PoolBlock* block = pool().first; block; block = block->next) {
    const char* dataStart = bytes(block) + sizeof(PoolBlock);
    const char* dataEnd = bytes(block) + block->end;
    if (text < dataStart || text >= dataEnd) continue;
    const std::uint32_t offset = static_cast<std::uint32_t>(text - bytes(block));
    // Slots start on 8-byte boundaries; anything else was never handed out.
    if ((offset - sizeof(PoolBlock)) % 8 != 0) FatalError("Delete string not found");
    const std::size_t length = strnlen(text, static_cast<std::size_t>(dataEnd - text));
    const std::size_t sizeClass = length / 8;
    if (sizeClass >= static_cast<std::size_t>(kPoolSizeClasses)) {
      FatalError("Delete string not found");  // not a text this pool handed out
    }
    const std::uint32_t slot = static_cast<std::uint32_t>((sizeClass + 1) * 8);
    if (offset + slot > block->end) FatalError("Delete string not found");
    if (block->fill == offset + slot) {
      block->fill = offset;
    } else {
      writeLink(block, offset, block->freeHead[sizeClass]);
      block->freeHead[sizeClass] = offset;
    }
    return;
  }
  FatalError("Delete string not found");
}

void resetStringPool() {
  PoolBlock* block = pool().last;
  while (block) {
    PoolBlock* previous = block->prev;
    std::free(block);
    block = previous;
  }
  pool() = StringPool{};
}

int poolBlockCount() { return pool().blockCount; }

}  // namespace kv2
