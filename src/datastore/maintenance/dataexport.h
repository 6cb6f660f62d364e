#pragma once
// The export page's work without a window: day or five-minute bars of the chosen exchanges
// into the terminal's exchange file, optionally cut into pieces.
#include <atomic>
#include <ctime>
#include <string>

#include "platform/notice.h"
#include "platform/services.h"

class CKlineFileSet;

struct ExportOptions {
  bool dayData = true;
  bool shanghai = true, shenzhen = true;
  int mode = 0;   // 0 the last N bars (days of five-minute bars), 1 a period
  int days = 1;   // N, 1..6400
  std::time_t from = 0, to = 0;
  std::string fileName;  // a name without a folder goes into the data root
};

enum class ExportOutcome { kRefused, kFailed, kCancelled, kDone };

class CDataExport {
 public:
  // Exports the bars of klines.
  CDataExport(CKlineFileSet& klines, zv::IProgress& progress) : m_klines(klines), m_progress(progress) {}

  // The corrected name (extension .day/.min) is left in *shownName for the page's box. confirm
  // answers "存在同名文件,是否覆盖？" and, for a file larger than a piece, "分解生成的数据文件吗？".
  // The messages go to TakeNotices().
  ExportOutcome Run(const ExportOptions& o, std::string* shownName = nullptr, const zv::Confirm& confirm = {});
  zv::Notices TakeNotices() { return m_notices.Take(); }
  void Cancel() { m_cancel = true; }

  // "D:/out/data.txt" -> "D:/out/data.day"; the extension after the last separator is replaced.
  static std::string CorrectExtension(const std::string& name, bool dayData);

  int BlocksWritten() const { return m_blocks; }
  int PiecesWritten() const { return m_pieces; }
  const std::string& WrittenPath() const { return m_path; }

 private:
  void Say(const char* utf8, int icon = zv::PI_NONE);
  bool Stop() { return m_cancel.load() || m_progress.Cancelled(); }

  CKlineFileSet& m_klines;
  zv::IProgress& m_progress;
  zv::Notices m_notices;
  std::atomic<bool> m_cancel{false};
  int m_blocks = 0;
  int m_pieces = 0;
  std::string m_path;
};
