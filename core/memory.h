// memory.h — heap blocks and byte primitives; every block is zero-filled when allocated.
#pragma once

#include <cstddef>
#include <cstdint>

// A refused block is an orderly stop naming the request: no caller checks for null.
void* memAlloc(size_t bytes);
void* memRealloc(void* pointer, size_t bytes);  // null pointer: memAlloc; growth zero-filled
void memFree(void* pointer);                    // null: nothing

// For decoders that handle a refused block themselves (corrupt input may ask for anything).
void* memTryAlloc(size_t bytes);
void* memTryRealloc(void* pointer, size_t bytes);

void* memCopy(void* destination, const void* source, size_t n);  // forward, byte by byte
void* memFill(void* destination, int value, size_t n);           // low byte of value
int memCompare(const void* a, const void* b, size_t n);          // bytes compared as signed chars
uint32_t stringLength(const char* text);
