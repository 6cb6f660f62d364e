#pragma once
// The data root and the one function that turns the stores' paths into real ones.
#include <cstddef>
#include <string>
#include <string_view>

namespace zv {

// $ZORVAN_HOME if set, else the folder of the executable; SetDataRoot overrides both.
const std::string& DataRoot();
void SetDataRoot(std::string root);

// "cfg\sysCfg.dat" -> "<root>/cfg/sysCfg.dat": backslashes become '/', folder names are
// lower-cased, the file name keeps its case. An absolute path keeps its root.
std::string StorePath(std::string_view path);

// Same conversion without the root (for names relative to another folder).
std::string NormalizeRelative(std::string_view path);

// A single file-name component from outside (server, import, dialog): no separators,
// no "." or "..", no control bytes, not empty, at most 255 bytes. Read as GBK: a trail byte
// 0x5C is part of a character, so append such a name to a StorePath folder, never pass it
// through StorePath (which takes every 0x5C for a separator).
bool IsSafeFileName(std::string_view name);

// mkdir -p; true when the folder exists afterwards.
bool MakeDirs(const std::string& dir);
bool FileExists(const std::string& path);
long long FileSize(const std::string& path);  // -1 when missing

// Keep a damaged file aside as "<path>.bad.<yyyymmddHHMMSS>"; returns the new name or "".
std::string KeepAside(const std::string& path);
// The same name for a copy, the file staying where it is (synced before it returns); "" when
// no whole copy could be written.
std::string KeepAsideCopy(const std::string& path);

// Writes every byte at offset, over interruptions and short writes; false on an error.
bool WriteAllAt(int fd, const void* data, size_t size, long long offset);
// The first length bytes of one open file into another at the same offsets, by the kernel where
// it can; false unless every byte was copied.
bool CopyFileBytes(int from, int to, long long length);

// Flushes a file, or a folder's entries (after a rename in it), to the disk; false on an error.
bool SyncToDisk(const std::string& path);

// Write a whole file through a temporary and rename, so a failure never truncates it.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);
bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace zv
