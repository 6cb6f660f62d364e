#pragma once
// Base of the block files of market data (K-line and tick files): an unbuffered random-access
// file that tracks its own start, end and current positions, and the accessors of the
// 16-byte header both file kinds begin with.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "datastore/records.h"
#include "platform/notice.h"

// DataFileHeader (records.h) is the 16-byte head of both file kinds.
constexpr int32_t DATAFILE_MAGIC = MARKET_FILE_MAGIC;
constexpr int DATAFILE_RECORDS_PER_BLOCK = 240;
constexpr int DATAFILE_INDEX_CAPACITY = 4096;
constexpr int DATAFILE_MAX_CAPACITY = 16384;
constexpr unsigned DATAFILE_OPEN_READ = 1;

class CMarketDataFile {
 public:
  CMarketDataFile();
  virtual ~CMarketDataFile();
  CMarketDataFile(const CMarketDataFile&) = delete;
  CMarketDataFile& operator=(const CMarketDataFile&) = delete;

  // Where the file's messages (the positioning, read and write failures below) go: told at
  // once through teller when one is set (the document's shell), else kept for TakeNotices().
  void SetTeller(std::function<void(const zv::Notice&)> teller) { m_teller = std::move(teller); }
  zv::Notices TakeNotices() { return m_notices.Take(); }

  // Opens (creating when missing) or, with truncate, empties the file. A failure either goes
  // back to the caller or to the user, never both: a file the system would not open gives no
  // message and its error number goes to *osError (when given); a positioning failure after
  // the open gives a message and *osError 0. With DATAFILE_OPEN_READ in openFlags the file is
  // opened for reading only and never created.
  virtual bool Open(const std::string& path, unsigned openFlags = 0, int* osError = nullptr, bool truncate = false);
  // Records the path and checks the file can be opened, without keeping it open; the system's
  // error number of a refusal goes to *osError (when given), without a message.
  virtual bool OpenFile(const std::string& path, unsigned openFlags = 0, int* osError = nullptr);
  virtual int64_t GetLength() const;
  // Reads exactly count bytes at the current position; 0 (buffer untouched, no message) when
  // that would pass the tracked end; 0 with a message on a failed or short read.
  virtual uint32_t Read(void* buffer, uint32_t count);
  // Writes exactly count bytes at the current position; false (with a message) when the system
  // did not write them all. The tracked end only grows over bytes actually written. A file
  // opened for reading only refuses at once: false, a log line, no message and no new stamp.
  virtual bool Write(const void* buffer, uint32_t count);
  virtual void Flush();
  // False (never an exception) when the system reported a failure to close.
  virtual bool Close();

  int64_t Seek(int64_t offset, int origin = SEEK_SET);
  bool SeekToBegin();
  // Seek and Read/Write in one step: one system call per contiguous run.
  uint32_t ReadAt(int64_t offset, void* buffer, uint32_t count);
  bool WriteAt(int64_t offset, const void* buffer, uint32_t count);

  int32_t GetCount();
  bool SetCount(int32_t n);
  int32_t GetBlocksUsed();
  bool SetBlocksUsed(int32_t n);
  int32_t GetMagic();
  uint16_t GetCapacity();
  bool SetCapacity(uint16_t n);

  bool IsOpen() const { return m_hFile >= 0 || m_bOpenedByName; }
  bool IsReadOnly() const { return m_bReadOnly; }
  const std::string& GetFilePath() const { return m_strPath; }
  // A new stamp at every write, open and close, unique in the process: a reader that keeps
  // bars knows they may be old, even when a new file object took a closed one's address.
  uint64_t WriteCount() const { return m_writes; }
  int64_t GetPosition() const { return m_nCurrent - m_nStart; }

 protected:
  // Symbol to index entry number; built by the derived class on first use.
  std::unique_ptr<std::unordered_map<std::string, int>> m_pSymbolMap;
  int m_nCapacity = DATAFILE_INDEX_CAPACITY;
  int m_bOpened = 0;
  std::string m_strPath;
  int m_hFile = -1;
  int64_t m_nStart = 0;
  int64_t m_nEnd = 0;
  int64_t m_nCurrent = 0;
  bool m_bOpenedByName = false;
  bool m_bReadOnly = false;
  uint64_t m_writes = 0;
  std::function<void(const zv::Notice&)> m_teller;
  zv::Notices m_notices;

  bool HasHandle() const { return m_hFile >= 0; }
  // The three messages (positioning, read, write) naming the file and the error code.
  void ReportError(const char* format, int osError);
  // A message (GBK) for the user, through the teller or kept for TakeNotices().
  void Tell(int icon, const std::string& text);
  // True (after logging it) when the file was opened for reading only: a caller asked a
  // reader's file to write, which no user can mend.
  bool RefuseWrite() const;
};

// Message formats shared by the derived files (UTF-8; ReportError converts them).
extern const char* const kDataFileSeekError;
extern const char* const kDataFileReadError;
extern const char* const kDataFileWriteError;
