#pragma once
// The data files the quote server announces with RT_DATA_NOTICE: entry 0 the ex-rights block
// (version key "power"), entry 1 the financial block ("fin"). A file is fetched only when its
// version is new, only from the web base's origin, at most kDataFileRoom bytes, and applied
// only when its layout checks out; its version is recorded only after it was applied.
//
// Handle does everything on the calling thread. The terminal instead runs Fetch on a worker
// and Apply on the GUI thread (Fetch touches no store).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/protocol.h"
#include "net/webrequest.h"

class CStockDataCompute;

inline constexpr size_t kDataFileRoom = 0xA00000;

// "cfg\system.ini" [PLIMO] key: a version text longer than 10 characters that differs from
// the stored one (or the stored one is "0") is new. A text with a control byte or a blank at an
// end is never new. Nothing is written.
bool IsNewDataVersion(const std::string& version, const std::string& key);
void RecordDataVersion(const std::string& version, const std::string& key);

// Layout checks: the ex-rights block is 8 bytes then 20-byte items with at least one stock
// head (-1 then an "SH"/"SZ" market word and a code); the financial block is 8 bytes then
// whole 166-byte records whose codes are six digits.
bool CheckChuquanBlock(const std::string& block);
bool CheckCaiwuBlock(const std::string& block);
// Items from byte 8; items before the first stock head are skipped. False when the base
// information could not be extended.
bool ApplyChuquanData(CStockDataCompute& compute, const std::string& block);

class CDataNoticeHandler {
 public:
  enum Result { kNotNew, kRefused, kFetchFailed, kBadFormat, kApplied, kKept, kApplyFailed };
  struct Job {
    int entry = 0;  // 0 ex-rights, 1 financial
    std::string key, version, url;
    Result result = kNotNew;
    std::string block;     // the fetched bytes
    std::string keptPath;  // where a financial block waits for its import
  };

  CDataNoticeHandler(IWebGet& web, CStockDataCompute& compute) : m_web(web), m_compute(compute) {}

  // The origin data files may come from (the web base); none set: every file is refused.
  void SetWebBase(std::string base) { m_base = std::move(base); }
  // The financial import (ImportCaiwuFile); until one is set a financial block is kept only.
  void SetCaiwuImport(std::function<bool(const std::string& path)> import) { m_import = std::move(import); }

  std::vector<Job> Prepare(const DataFileNotice& notice) const;  // the entries with a new version
  void Fetch(Job& job) const;                                    // any thread
  void Apply(Job& job);                                          // the stores' thread
  std::vector<Job> Handle(const DataFileNotice& notice);

  static const char* ResultName(Result r);

 private:
  IWebGet& m_web;
  CStockDataCompute& m_compute;
  std::string m_base;
  std::function<bool(const std::string&)> m_import;
};
