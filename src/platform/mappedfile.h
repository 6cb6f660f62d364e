#pragma once
// A file mapped read-write into memory; the stores keep their fixed headers and records in it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace zv {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Opens (creating when asked) and maps the whole file; a file smaller than minSize is
  // extended with zeros to minSize. Returns false, with nothing open, on any failure.
  bool Open(const std::string& path, bool create, size_t minSize = 0);
  // A private copy: the file is opened read-only and mapped copy-on-write, so whatever the
  // owner changes (growth included) stays in memory and the file is never written. Set before
  // Open; a missing file is not created.
  void SetPrivate(bool on) { m_private = on; }
  bool IsPrivate() const { return m_private; }
  // Map every page at once when opening (a store read whole at open avoids a fault per page).
  void SetPrefault(bool on) { m_prefault = on; }
  // Makes the pages of [offset, offset + length) present and writable in one call, so the
  // first write to each does not fault; false (harmless) where the kernel cannot.
  bool PrefaultWrite(size_t offset, size_t length);
  // Extends the file to newSize (zero-filled) and maps it again. Pointers into the old
  // mapping are invalid afterwards; keep offsets or indexes, never pointers.
  bool Grow(size_t newSize);
  bool Flush();  // msync of the whole mapping
  // Starts writing back the pages that hold [offset, offset + length) without waiting, as
  // the stores' flush of a header or a record always has; Flush() waits for the disk.
  bool FlushRange(size_t offset, size_t length);
  // Unmaps and closes; false when the final sync or close failed (the mapping is gone anyway).
  bool Close();

  bool IsOpen() const { return m_fd >= 0; }
  uint8_t* Data() { return m_data; }
  const uint8_t* Data() const { return m_data; }
  size_t Size() const { return m_size; }
  const std::string& Path() const { return m_path; }

  template <class T> T* At(size_t offset) { return reinterpret_cast<T*>(m_data + offset); }

 private:
  bool Map();
  int m_fd = -1;
  uint8_t* m_data = nullptr;
  size_t m_size = 0;
  bool m_prefault = false;
  bool m_private = false;
  std::string m_path;
};

}  // namespace zv
