/*
 * Wraps a file descriptor and an mmap of the whole file. Open sizes the file and Map maps it
 * shared or copy-on-write. Grow lengthens it, with ftruncate plus mremap when shared or a new
 * anonymous copy when private. Close syncs and releases both. m_fd, m_data and m_size move
 * together: an empty file is open with a null m_data, which Grow later maps through Map.
 */
#include "platform/mappedfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {

MappedFile::~MappedFile() { Close(); }

bool MappedFile::Map() {
  // mmap cannot map zero bytes, so an empty file stays open with no mapping.
  if (m_size == 0) {
    m_data = nullptr;
    return true;
  }
  const int share = m_private ? MAP_PRIVATE : MAP_SHARED;
  // MAP_POPULATE on a private writable mapping breaks copy-on-write for every page, i.e. copies
  // the whole file; a private copy maps the page cache read and copies only the pages it writes.
  const bool populate = m_prefault && !m_private;
  void* p = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, share | (populate ? MAP_POPULATE : 0), m_fd, 0);
  if (p == MAP_FAILED) {
    m_data = nullptr;
    return false;
  }
  m_data = static_cast<uint8_t*>(p);
#ifdef MADV_POPULATE_READ
  if (m_prefault && m_private) ::madvise(m_data, m_size, MADV_POPULATE_READ);
#endif
  return true;
}

bool MappedFile::Open(const std::string& path, bool create, size_t minSize) {
  Close();
  int flags = m_private ? O_RDONLY | O_CLOEXEC : O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return false;
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  size_t size = static_cast<size_t>(st.st_size);
  size_t privateSize = 0;  // a private copy grows in memory only
  // A private copy never truncates the file. It maps the file's real size, and Grow then moves it
  // into anonymous memory of minSize.
  if (m_private && size < minSize) {
    privateSize = minSize;
  } else if (size < minSize) {
    if (::ftruncate(fd, static_cast<off_t>(minSize)) != 0) {
      ::close(fd);
      return false;
    }
    size = minSize;
  }
  m_fd = fd;
  m_size = size;
  m_path = path;
  // On a map failure the descriptor is closed by hand and the fields reset, so nothing is left
  // open.
  if (!Map()) {
    ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    return false;
  }
  if (privateSize && !Grow(privateSize)) {
    Close();
    return false;
  }
  return true;
}

bool MappedFile::Grow(size_t newSize) {
  if (m_fd < 0) return false;
  if (newSize <= m_size) return true;
  if (m_private) {
    // Pages past the file's end cannot be mapped from it: the copy moves to anonymous memory.
    void* p = ::mmap(nullptr, newSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    // m_data is null when the file was empty, leaving nothing to copy.
    if (m_data) {
      std::memcpy(p, m_data, m_size);
      ::munmap(m_data, m_size);
    }
    m_data = static_cast<uint8_t*>(p);
    m_size = newSize;
    return true;
  }
  if (m_data) ::msync(m_data, m_size, MS_ASYNC);
  if (::ftruncate(m_fd, static_cast<off_t>(newSize)) != 0) return false;
  if (m_data) {
    // MREMAP_MAYMOVE lets the kernel move the mapping, which is why pointers into the old one
    // become invalid.
    void* p = ::mremap(m_data, m_size, newSize, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) return false;
    m_data = static_cast<uint8_t*>(p);
    m_size = newSize;
    return true;
  }
  // An empty file had no mapping, so the new size is mapped fresh.
  m_size = newSize;
  return Map();
}

bool MappedFile::Flush() {
  // With nothing mapped, or with a private copy, there is nothing to write back, so the answer is
  // only whether a file is open.
  if (!m_data || m_private) return m_fd >= 0;
  return ::msync(m_data, m_size, MS_SYNC) == 0;
}

bool MappedFile::FlushRange(size_t offset, size_t length) {
  if (!m_data || m_private) return m_fd >= 0;
  if (offset >= m_size || length == 0) return true;
  // The range is clipped to the mapping's end.
  if (length > m_size - offset) length = m_size - offset;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  // msync needs a page-aligned address, so the start is rounded down and the length widened to
  // match. For example, with a 4096-byte page, offset 5000 and length 100 give start 4096 and
  // length 1004.
  size_t start = offset / page * page;
  return ::msync(m_data + start, offset + length - start, MS_ASYNC) == 0;
}

bool MappedFile::PrefaultWrite(size_t offset, size_t length) {
#ifdef MADV_POPULATE_WRITE
  if (!m_data || m_private || offset >= m_size || length == 0) return false;
  if (length > m_size - offset) length = m_size - offset;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  // Aligned the same way as FlushRange, since madvise also needs a page-aligned address.
  size_t start = offset / page * page;
  return ::madvise(m_data + start, offset + length - start, MADV_POPULATE_WRITE) == 0;
#else
  (void)offset;
  (void)length;
  return false;
#endif
}

bool MappedFile::Close() {
  bool ok = true;
  if (m_data) {
    // A private copy's changes are never written back; only a shared mapping is synced before
    // unmapping.
    if (!m_private && ::msync(m_data, m_size, MS_SYNC) != 0) ok = false;
    ::munmap(m_data, m_size);
    m_data = nullptr;
  }
  if (m_fd >= 0) {
    if (::close(m_fd) != 0) ok = false;
    m_fd = -1;
  }
  m_size = 0;
  return ok;
}

}  // namespace zv
