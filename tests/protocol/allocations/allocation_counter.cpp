#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace brovanthe {

namespace {

thread_local Allocations taken;

void* allocate(std::size_t size) {
  ++taken.count;
  taken.bytes += size;
  // malloc and free underneath: the sanitizers still see every block and its owner.
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

Allocations allocations_so_far() { return taken; }

}  // namespace brovanthe

// Every form that pairs with the plain delete is replaced, so no block crosses allocators.
void* operator new(std::size_t size) {
  if (void* block = brovanthe::allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return brovanthe::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return brovanthe::allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
