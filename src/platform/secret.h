#pragma once
// Clearing secrets (passwords, requests and headers that carry credentials) from memory.
#include <cstddef>
#include <string>

namespace zv {

// Overwrites the bytes with zeros in a way the compiler may not drop as a store nobody reads.
void WipeSecret(void* data, size_t size);
void WipeSecret(std::string& secret);

}  // namespace zv
