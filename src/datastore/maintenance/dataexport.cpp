/*
 * Writes the chosen markets' day or five-minute bars into one exchange file through
 * CExchangeFileWriter, for either the last N bars or a period. Run checks the options and corrects
 * the extension. It builds the file under a mkstemp name beside the target, writing one block per
 * stock from each market file, and renames it over the target only when the writer finished
 * without error and the run was not stopped. A result larger than EXCHANGE_PIECE_BYTES can then be
 * split into pieces. The block and piece counts and the final path are kept for the getters.
 */
#include "datastore/maintenance/dataexport.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "datastore/files/klinedatafile.h"
#include "datastore/maintenance/exchangefile.h"
#include "datastore/quotes/tradetime.h"
#include "datastore/records.h"
#include "platform/gbk.h"
#include "platform/paths.h"

namespace {

// Read without changing it (umask() would, for every thread, for a moment).
mode_t ProcessUmask() {
  // Parses the octal value after "Umask:" in the process status: "Umask:\t0027" gives 027. If the
  // file or the field is missing, 022 is used.
  std::string status;
  if (zv::ReadWholeFile("/proc/self/status", status)) {
    size_t at = status.find("Umask:");
    if (at != std::string::npos) return static_cast<mode_t>(std::strtol(status.c_str() + at + 6, nullptr, 8));
  }
  return 022;
}

// A code starting with '8' and then 'K' in either case is left out of day exports.
bool IsSectorSymbol(const std::string& c) { return c.size() >= 2 && c[0] == '8' && (c[1] == 'K' || c[1] == 'k'); }

}  // namespace

void CDataExport::Say(const char* utf8, int icon) { m_notices.Add(icon, zv::Utf8ToGbk(utf8)); }

// Only a dot after the last '/' or '\\' starts an extension: "a.b/data" becomes "a.b/data.day" and
// "data.txt" becomes "data.day"; a name without a dot just gains the extension.
std::string CDataExport::CorrectExtension(const std::string& name, bool dayData) {
  std::string n = name;
  size_t dot = n.find_last_of('.');
  size_t sep = n.find_last_of("/\\");
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) n.erase(dot);
  return n + (dayData ? ".day" : ".min");
}

// Counts and path are reset first, so a refused or failed run reports zero blocks, zero pieces and
// an empty path.
ExportOutcome CDataExport::Run(const ExportOptions& o, std::string* shownName, const zv::Confirm& confirm) {
  m_cancel = false;
  m_blocks = m_pieces = 0;
  m_path.clear();
  // days is checked in both modes; a value outside 1..6400 refuses without any notice.
  if (o.days < 1 || o.days > 6400) return ExportOutcome::kRefused;
  if (!o.shanghai && !o.shenzhen) {
    Say("请选择范围 ");
    return ExportOutcome::kRefused;
  }
  if (o.from <= 0 || o.to <= 0) {
    Say("时间设置错误!");
    return ExportOutcome::kRefused;
  }
  // Dates are compared as YYYYMMDD days, and today comes from the clock service.
  const int start = TimeToYmd(static_cast<int32_t>(o.from)), end = TimeToYmd(static_cast<int32_t>(o.to));
  const int today = TimeToYmd(static_cast<int32_t>(zv::Clock().Now()));
  if (o.mode == 1) {
    if (end < start) {
      Say("时间颠倒,重新输入!");
      return ExportOutcome::kRefused;
    }
    if (start > today) {
      Say("没有数据!", zv::PI_INFO);
      return ExportOutcome::kRefused;
    }
  }
  if (o.fileName.empty()) {
    Say("文件名不应为空!");
    return ExportOutcome::kRefused;
  }
  std::string name = CorrectExtension(o.fileName, o.dayData);
  if (shownName) *shownName = name;
  // The five-minute writer tests the dates in both modes.
  if (!o.dayData && (end < start || start > today)) {
    Say("没有数据!", zv::PI_INFO);
    return ExportOutcome::kRefused;
  }
  std::string path = name;
  // A bare name goes into the data root; a name with any separator is used as given, relative or
  // not.
  if (path.find('/') == std::string::npos && path.find('\\') == std::string::npos) path = zv::DataRoot() + "/" + path;
  if (zv::FileExists(path) && !zv::Ask(confirm, zv::Utf8ToGbk("存在同名文件,是否覆盖？")))
    return ExportOutcome::kRefused;

  // Built beside the target and renamed over it at the end: a stopped export leaves any old
  // file as it was.
  std::string temp = path + ".partXXXXXX";
  // mkstemp replaces the six X's in place in temp's buffer, so temp holds the real name
  // afterwards.
  int fd = ::mkstemp(temp.data());
  if (fd >= 0) {
    // The file is the user's to move between machines: the usual mode, not mkstemp's 0600.
    ::fchmod(fd, 0666 & ~ProcessUmask());
    ::close(fd);
  }
  CExchangeFileWriter w;
  // When the writer cannot create the file, the temporary is removed, so no empty file is left
  // beside the target.
  if (fd < 0 || !w.Create(temp, o.dayData)) {
    if (fd >= 0) std::remove(temp.c_str());
    Say(o.dayData ? "路径中包括错误的路径,请重新设置!" : "路径中包括错误路径,请重新设置!");
    return ExportOutcome::kFailed;
  }
  CKlineDataFile* files[2] = {o.shanghai ? m_klines.UseMarketFile(MARKET_SH, o.dayData) : nullptr,
                              o.shenzhen ? m_klines.UseMarketFile(MARKET_SZ, o.dayData) : nullptr};
  const uint16_t markets[2] = {MARKET_SH, MARKET_SZ};
  // Five-minute period: from the start day's midnight to 15:00 of the end day.
  const int32_t t1 = static_cast<int32_t>(o.from), t2 = static_cast<int32_t>(o.to);
  // t1 is rounded down to a multiple of 86400, and t2 is rounded down and then 54000 s (15 h) is
  // added: t1 = t2 = 100000 gives 86400 and 140400.
  const int32_t minFrom = t1 - t1 % 86400, minTo = t2 - t2 % 86400 + 54000;
  KlineRecord* buf = nullptr;
  bool ok = true, stopped = false;
  for (int m = 0; m < 2 && ok && !stopped; ++m) {
    CKlineDataFile* f = files[m];
    if (!f) continue;
    if (!o.dayData && o.mode == 0 && o.days < 1) continue;
    const int entries = f->GetCount();
    m_progress.Begin(zv::Utf8ToGbk(m == 0 ? "导出上海数据" : "导出深圳数据"), entries);
    for (int k = 0; k < entries; ++k) {
      if (Stop()) {
        stopped = true;
        break;
      }
      m_progress.Step(k + 1, "");
      int n;
      if (o.dayData)
        n = o.mode == 1 ? f->ReadKlineRangeOfEntry(k, &buf, t1, t2, 0) : f->ReadKlinesOfEntry(k, &buf, o.days);
      else
        n = o.mode == 1 ? f->ReadKlineRangeOfEntry(k, &buf, minFrom, minTo, 0)
                        : f->ReadKlinesOfEntry(k, &buf, o.days * EXCHANGE_MIN_BARS_PER_DAY);
      if (n <= 0) continue;
      std::string code = f->GetEntrySymbol(k);
      if (o.dayData) {
        if (IsSectorSymbol(code)) continue;
        ok = w.AddDayBlock(code, markets[m], buf, n);
      } else {
        // Only whole days are handed to the writer: with B bars a day, n bars count as n / B days,
        // and the remainder is not counted.
        int d = n / EXCHANGE_MIN_BARS_PER_DAY;
        if (d > 0) ok = w.AddMinBlock(code, markets[m], buf, d);
      }
      // A write error ends this loop, and the outer loop's condition then skips the other market
      // as well.
      if (!ok) break;
    }
    m_progress.End();
  }
  FreeKlines(buf);
  // The block count is taken before Finish. Finish is called even after an error, and its failure
  // also makes the export fail.
  m_blocks = w.Blocks();
  ok = w.Finish() && ok;
  // On an error or a stop the temporary is deleted and the target is left untouched; a stop
  // without an error returns kCancelled with no notice.
  if (!ok || stopped) {
    std::remove(temp.c_str());
    if (!ok) Say("写入数据文件出错!", zv::PI_WARNING);
    return ok ? ExportOutcome::kCancelled : ExportOutcome::kFailed;
  }
  // Because the temporary is built beside the target, rename replaces the old file in one step.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    Say(o.dayData ? "路径中包括错误的路径,请重新设置!" : "路径中包括错误路径,请重新设置!");
    return ExportOutcome::kFailed;
  }
  m_path = path;
  if (zv::FileSize(path) > EXCHANGE_PIECE_BYTES &&
      zv::Ask(confirm, zv::Utf8ToGbk("分解生成的数据文件吗？"))) {
    // The folder is everything up to and including the last '/'; a path with only '\\' separators
    // gives an empty folder.
    std::string folder = path.substr(0, path.find_last_of('/') + 1);
    m_pieces = SplitExchangeFile(folder, path, o.dayData);
    // The export stays kDone when splitting fails; that shows only as a notice and zero pieces.
    if (m_pieces == 0) Say("打开文件出错!");
  }
  return ExportOutcome::kDone;
}
