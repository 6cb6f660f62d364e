#pragma once
// Files of a user's own (investment accounts and books): written as WriteFileAtomic writes, but
// readable by their owner only.
#include <cstddef>
#include <string>

namespace zv {

bool WriteFileAtomicPrivate(const std::string& path, const void* data, size_t size);

}  // namespace zv
