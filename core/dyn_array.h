// dyn_array.h — DynArray, the one growable container: capacity doubles when count + 1
// reaches it, so an array is never completely full after a push.
#pragma once

#include <cstdint>
#include <new>

#include "core/fatal.h"
#include "core/memory.h"

template <typename T>
struct DynArray {
  T* items = nullptr;     // capacity slots; null only before the first reservation
  uint32_t count = 0;     // elements in use
  uint32_t capacity = 0;  // slots in the block

  // n elements in their default state; capacity is always at least 1.
  explicit DynArray(uint32_t n = 0) {
    reserve(n > 1 ? n : 1);
    count = n;
  }

  DynArray(const DynArray& other) {
    reserve(other.count > 1 ? other.count : 1);
    assign(other);
  }

  DynArray& operator=(const DynArray& other) {
    assign(other);
    return *this;
  }

  ~DynArray() {
    destroyElements(items, capacity);
    memFree(items);
  }

  void reserve(uint32_t n) {
    if (capacity >= n) return;
    // Computed in 64 bits so that the size cannot wrap; past 32 bits the block is refused.
    uint64_t bytes = static_cast<uint64_t>(n) * sizeof(T);
    if (bytes > 0xFFFFFFFFull) refuse(n);
    T* block = static_cast<T*>(memAlloc(static_cast<size_t>(bytes)));
    for (uint32_t i = 0; i < n; ++i) new (block + i) T();
    for (uint32_t i = 0; i < count; ++i) block[i] = items[i];
    destroyElements(items, capacity);
    memFree(items);
    items = block;
    capacity = n;
  }

  void push(const T& element) {
    if (count + 1 >= capacity) {
      // The element may live in this array's own block, which the growth frees.
      T copy(element);
      // Doubling 2^31 one-byte slots would wrap the 32-bit capacity to 0.
      uint64_t doubled = 2ull * capacity;
      if (doubled > 0xFFFFFFFFull) refuse(doubled);
      reserve(static_cast<uint32_t>(doubled));
      items[count] = copy;
    } else {
      items[count] = element;
    }
    ++count;
  }

  void assign(const DynArray& other) {
    if (items == other.items) return;
    count = 0;
    reserve(other.count);
    for (uint32_t i = 0; i < other.count; ++i) push(other.items[i]);
  }

  void reset() {
    destroyElements(items, capacity);
    memFree(items);
    items = nullptr;
    capacity = 0;
    count = 0;
    reserve(1);
    count = 0;
  }

  T& operator[](uint32_t index) { return items[index]; }
  const T& operator[](uint32_t index) const { return items[index]; }
  T* begin() { return items; }
  T* end() { return items + count; }
  const T* begin() const { return items; }
  const T* end() const { return items + count; }

 private:
  [[noreturn]] static void refuse(uint64_t n) {
    fatalStop("out of memory: an array of %llu elements of %zu bytes would pass 4 GiB",
              static_cast<unsigned long long>(n), sizeof(T));
  }

  // Every slot holds a constructed element (fresh slots are in their default state), so
  // all of them are destroyed, last first.
  static void destroyElements(T* block, uint32_t slots) {
    if (!block) return;
    for (uint32_t i = slots; i > 0; --i) block[i - 1].~T();
  }
};
