/*
 * Implements the data file with POSIX descriptors and positional reads and writes. The object
 * keeps its own start, end and current positions, so Read checks the tracked end before touching
 * the file, and Write grows it. Failures become GBK messages through ReportError and Tell. The
 * header accessors work at fixed offsets: the count at 0, blocks used at 4, the magic as the third
 * int32 at 8, and the capacity as a 16-bit value at 14. Open, Write and Close each draw a new
 * process-wide stamp.
 */
#include "datastore/files/marketdatafile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/services.h"

namespace {
// One counter for every file of the process: a file object made where a closed one lived can
// never show a reader the stamp the old one had.
uint64_t NextWriteStamp() {
  // Each call returns a distinct value starting at 1, so a never-opened object's stamp of 0 is
  // never issued.
  static std::atomic<uint64_t> stamp{0};
  return ++stamp;
}
}  // namespace

// Each format takes the file path and then the error number; ReportError fills them in that order.
const char* const kDataFileSeekError = "文件　%s 设置文件指针错误，错误代码　%d,请关闭程序后删除此文件！";
const char* const kDataFileReadError = "读文件　%s 错误，错误代码　%d,请关闭程序后删除此文件！";
const char* const kDataFileWriteError = "写文件　%s 错误，错误代码　%d,请关闭程序后删除此文件！";

namespace {
// Resolves through realpath when the file exists. Otherwise an absolute path is kept as given, and
// a relative one is joined to the current directory, so "a.dat" under /home/x becomes
// /home/x/a.dat.
std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return {};
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string r(real);
    std::free(real);
    return r;
  }
  if (path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// Loops until count bytes are in and retries calls interrupted by a signal. It returns fewer bytes
// only at end of file, and -1 on an error.
ssize_t FullPread(int fd, void* buf, size_t count, off_t offset) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, static_cast<char*>(buf) + done, count - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// Same loop for writes; a zero return ends it, and Write treats the shortfall as ENOSPC.
ssize_t FullPwrite(int fd, const void* buf, size_t count, off_t offset) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd, static_cast<const char*>(buf) + done, count - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}
}  // namespace

CMarketDataFile::CMarketDataFile() = default;

CMarketDataFile::~CMarketDataFile() {
  if (HasHandle() && m_bOpened) CMarketDataFile::Close();
}

void CMarketDataFile::ReportError(const char* format, int osError) {
  // The formats are stored as UTF-8 and converted to GBK here; snprintf cuts the message at 1023
  // bytes.
  const std::string gbk = zv::Utf8ToGbk(format);
  char text[1024];
  std::snprintf(text, sizeof text, gbk.c_str(), m_strPath.c_str(), osError);
  Tell(zv::PI_ERROR, text);
}

void CMarketDataFile::Tell(int icon, const std::string& text) {
  zv::Notices told;
  told.Add(icon, text);
  // With a teller the notice goes out at once; without one it waits in m_notices until
  // TakeNotices.
  if (m_teller) m_teller(told[0]);
  else m_notices.Append(told);
}

bool CMarketDataFile::RefuseWrite() const {
  if (!m_bReadOnly) return false;
  zv::WriteLog("market data file " + m_strPath + ": write refused, opened for reading only");
  return true;
}

bool CMarketDataFile::Open(const std::string& path, unsigned openFlags, int* osError, bool truncate) {
  if (osError) *osError = 0;
  if (HasHandle()) CMarketDataFile::Close();
  // Stamped before anything can fail, so even a failed open tells readers that the bars they keep
  // may be stale.
  m_writes = NextWriteStamp();
  m_bOpened = 0;
  m_hFile = -1;
  m_strPath = AbsolutePath(path);
  const bool readOnly = openFlags & DATAFILE_OPEN_READ;
  m_bReadOnly = readOnly;
  // A read-only open never creates or truncates. A read-write open creates with mode 0644, less
  // the umask, and truncates only when asked.
  int flags = readOnly ? O_RDONLY | O_CLOEXEC : O_RDWR | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0);
  int fd = path.empty() ? -1 : ::open(m_strPath.c_str(), flags, 0644);
  if (fd < 0) {
    // An empty path fails as ENOENT without a system call.
    if (osError) *osError = path.empty() ? ENOENT : errno;
    return false;
  }
  m_hFile = fd;
  m_bOpened = 1;
  // The end is taken from the file size only here; after this only Write moves it, so Read never
  // reaches bytes beyond it.
  off_t end = ::lseek(fd, 0, SEEK_END);
  // Saved because the second lseek may overwrite errno.
  int endErr = errno;
  off_t start = ::lseek(fd, 0, SEEK_SET);
  // The descriptor stays held and IsOpen stays true, but the failure comes back as false with a
  // message.
  if (end < 0 || start < 0) {
    ReportError(kDataFileSeekError, end < 0 ? endErr : errno);
    return false;
  }
  m_nEnd = end;
  m_nStart = start;
  m_nCurrent = start;
  return true;
}

// Opens read-write only to prove access, then closes again. With no descriptor held, Read, Write
// and the header accessors fail until Open is called, while IsOpen still reports true. An empty
// path is accepted unchecked.
bool CMarketDataFile::OpenFile(const std::string& path, unsigned, int* osError) {
  if (osError) *osError = 0;
  m_strPath = AbsolutePath(path);
  if (!path.empty()) {
    int fd = ::open(m_strPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      if (osError) *osError = errno;
      return false;
    }
    ::close(fd);
  }
  m_bOpenedByName = true;
  m_bOpened = 1;
  m_hFile = -1;
  return true;
}

int64_t CMarketDataFile::GetLength() const { return IsOpen() ? m_nEnd - m_nStart : 0; }

uint32_t CMarketDataFile::Read(void* buffer, uint32_t count) {
  if (!HasHandle() || count == 0) return 0;
  // A read past the tracked end returns 0 without a message. For example, with end 100 and current
  // 96, a count of 8 reaches 104, which is past 100.
  if (m_nCurrent + static_cast<int64_t>(count) > m_nEnd) return 0;
  ssize_t n = FullPread(m_hFile, buffer, count, static_cast<off_t>(m_nCurrent));
  if (n == static_cast<ssize_t>(count)) {
    m_nCurrent += count;
    return count;
  }
  ReportError(kDataFileReadError, n < 0 ? errno : EIO);
  return 0;
}

bool CMarketDataFile::Write(const void* buffer, uint32_t count) {
  if (!HasHandle() || count == 0 || RefuseWrite()) return false;
  // Stamped before the write, so a failed write also marks readers' copies as old.
  m_writes = NextWriteStamp();
  ssize_t n = FullPwrite(m_hFile, buffer, count, static_cast<off_t>(m_nCurrent));
  if (n == static_cast<ssize_t>(count)) {
    m_nCurrent += count;
    if (m_nCurrent > m_nEnd) m_nEnd = m_nCurrent;
    return true;
  }
  int err = n < 0 ? errno : ENOSPC;
  // Bytes that did reach the file still count towards its end.
  if (n > 0 && m_nCurrent + n > m_nEnd) m_nEnd = m_nCurrent + n;
  ReportError(kDataFileWriteError, err);
  return false;
}

// There is no user-space buffer to flush, since writes go straight to the descriptor.
void CMarketDataFile::Flush() {}

bool CMarketDataFile::Close() {
  // The by-name flag and the stamp change even without a descriptor. The rest is reset only when a
  // descriptor was held.
  m_bOpenedByName = false;
  m_writes = NextWriteStamp();
  if (!HasHandle()) return true;
  int rc = ::close(m_hFile);
  // The descriptor is dropped even when close reports a failure.
  m_hFile = -1;
  m_bOpened = 0;
  m_bReadOnly = false;
  m_strPath.clear();
  return rc == 0;
}

int64_t CMarketDataFile::Seek(int64_t offset, int origin) {
  if (!HasHandle()) return 0;
  // Positions are absolute in the file, but the return value is relative to m_nStart. A negative
  // target changes nothing and returns -1. A target past the end is allowed: the next Read then
  // returns 0, and the next Write extends the file.
  int64_t base = origin == SEEK_CUR ? m_nCurrent : origin == SEEK_END ? m_nEnd : 0;
  int64_t pos = base + offset;
  if (pos < 0) return -1;
  m_nCurrent = pos;
  return m_nCurrent - m_nStart;
}

bool CMarketDataFile::SeekToBegin() {
  if (!HasHandle()) return false;
  // Resets the start too, so later positions and GetPosition count from byte 0.
  m_nStart = 0;
  m_nCurrent = 0;
  return true;
}

uint32_t CMarketDataFile::ReadAt(int64_t offset, void* buffer, uint32_t count) {
  if (!HasHandle() || Seek(offset) < 0) return 0;
  return Read(buffer, count);
}

bool CMarketDataFile::WriteAt(int64_t offset, const void* buffer, uint32_t count) {
  // Refused before the seek: a refused write leaves even the position as it was.
  if (!HasHandle() || RefuseWrite() || Seek(offset) < 0) return false;
  return Write(buffer, count);
}

int32_t CMarketDataFile::GetCount() {
  // The first int32 of the header, read in native byte order; 0 also stands for any failure.
  int32_t v = 0;
  if (!HasHandle() || !SeekToBegin()) return 0;
  if (Read(&v, sizeof v) != sizeof v) return 0;
  return v;
}

bool CMarketDataFile::SetCount(int32_t n) {
  if (!HasHandle() || !SeekToBegin()) return false;
  return Write(&n, sizeof n);
}

int32_t CMarketDataFile::GetBlocksUsed() {
  int32_t v = 0;
  if (ReadAt(4, &v, sizeof v) != sizeof v) return 0;
  return v;
}

bool CMarketDataFile::SetBlocksUsed(int32_t n) { return WriteAt(4, &n, sizeof n); }

int32_t CMarketDataFile::GetMagic() {
  int32_t v[3] = {0, 0, 0};
  if (!HasHandle() || !SeekToBegin()) return 0;
  if (Read(v, sizeof v) != sizeof v) return 0;
  // Reads the first 12 bytes and returns the third int32, at offset 8.
  return v[2];
}

uint16_t CMarketDataFile::GetCapacity() {
  if (!HasHandle()) return 0;
  uint16_t v = 0;
  // A header too short to hold the field reads as the default without touching the file.
  if (ReadAt(14, &v, sizeof v) != sizeof v) return DATAFILE_INDEX_CAPACITY;
  // A stored value outside 4096..16384 is rewritten as the default, so a stored 100 becomes 4096
  // on disk. On a read-only file the rewrite is refused and logged, but the default is still
  // returned.
  if (v >= DATAFILE_INDEX_CAPACITY && v <= DATAFILE_MAX_CAPACITY) return v;
  SetCapacity(DATAFILE_INDEX_CAPACITY);
  return DATAFILE_INDEX_CAPACITY;
}

bool CMarketDataFile::SetCapacity(uint16_t n) { return WriteAt(14, &n, sizeof n); }
