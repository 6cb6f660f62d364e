// zorvan-tool download --server HOST:PORT [--proxy URL] --from YYYYMMDD --to YYYYMMDD [--day]
// [--min5]: a history download into the data root's K-line files (both periods when neither is
// named), a progress line on stderr, then "bars written: N" per period.
#include <QCoreApplication>
#include <QTimer>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>

#include "command.h"
#include "datastore/document/plimodoc.h"
#include "net/klinedownload.h"
#include "net/qt/klinedownloadtimer.h"
#include "net/sessionstores.h"
#include "netloop.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "proxy_option.h"

namespace {

// The same text is used to register the command and in every usage error.
const char* const kUsage =
    "download --server HOST:PORT [--proxy socks4|socks4a|socks5|http://[USER:PASSWORD@]HOST:PORT] "
    "--from YYYYMMDD --to YYYYMMDD [--day] [--min5]";

// The host always hands back the one server line given at construction and never fails.
class ToolHost : public IDownloadHost {
 public:
  explicit ToolHost(std::string list) : m_list(std::move(list)) {}
  bool FetchServerList(std::string& text) override {
    text = m_list;
    return true;
  }

 private:
  std::string m_list;
};

// Status lines and the progress go to stderr; the progress overwrites itself.
class ToolUi : public IDownloadUi {
 public:
  // Any open progress line is ended first, so each status starts on a fresh line.
  void SetStatusText(const std::string& gbk) override {
    EndProgress();
    std::cerr << "status: " << zv::GbkToUtf8(gbk) << "\n";
  }
  void SetProgress(int64_t position, int64_t total) override {
    // A total of zero or less prints nothing, and the carriage return makes each count write over
    // the last one.
    if (total <= 0) return;
    std::fprintf(stderr, "\rrecords %lld / %lld", static_cast<long long>(position), static_cast<long long>(total));
    m_progressShown = true;
  }
  // The code is only recorded, and the watch timer in Download quits the loop once it is nonzero.
  void EndDialog(int code) override { m_endCode = code; }
  void TellUser(const zv::Notice& notice) override {
    EndProgress();
    std::cerr << "status: " << zv::GbkToUtf8(notice.text) << "\n";
  }
  int EndCode() const { return m_endCode; }
  // A newline is written only when progress has been printed since the last end, so repeated calls
  // add no blank lines.
  void EndProgress() {
    if (m_progressShown) std::cerr << "\n";
    m_progressShown = false;
  }

 private:
  bool m_progressShown = false;
  int m_endCode = 0;
};

// For "20240301", v is 20240301, giving y 2024, m 3 and d 1. from_chars has to consume all 8
// characters, and the year range keeps the seconds within int32_t. endOfDay adds 86399, so the end
// date covers its whole last day.
bool ParseDate(const std::string& s, int32_t& out, bool endOfDay) {
  int v = 0;
  if (s.size() != 8 || std::from_chars(s.data(), s.data() + 8, v).ptr != s.data() + 8) return false;
  const int y = v / 10000, m = v / 100 % 100, d = v % 100;
  if (y < 1990 || y > 2037 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  out = static_cast<int32_t>(zv::MakeLocalTime(y, m, d) + (endOfDay ? 86399 : 0));
  return true;
}

int Download(const zvtool::Args& args) {
  auto opts = zvtool::ParseOptions(args, {"server", "proxy", "from", "to"});
  for (auto& [name, value] : opts.options)
    if (name != "server" && name != "proxy" && name != "from" && name != "to" && name != "day" && name != "min5")
      return zvtool::Usage(kUsage);
  const std::string server = opts.Get("server");
  // The last colon splits host from port; a colon at 0 would leave the host empty. The port must
  // be all digits from 1 to 65535, and a start after the end is refused.
  const size_t colon = server.rfind(':');
  int port = 0;
  int32_t from = 0, to = 0;
  const char* portEnd = server.data() + server.size();
  if (!opts.words.empty() || colon == std::string::npos || colon == 0 ||
      std::from_chars(server.data() + colon + 1, portEnd, port).ptr != portEnd || port <= 0 || port > 65535 ||
      !ParseDate(opts.Get("from"), from, false) || !ParseDate(opts.Get("to"), to, true) || from > to)
    return zvtool::Usage(kUsage);
  ProxyConfig proxy{};
  std::string why;
  if (opts.Has("proxy") && !zvtool::ParseProxyOption(opts.Get("proxy"), proxy, why)) {
    std::cerr << "download: " << why << "\n";
    return 2;
  }
  // When neither flag is given, both periods are on; --day alone gives day only, and giving both
  // gives both.
  const bool day = opts.Has("day") || !opts.Has("min5");
  const bool min5 = opts.Has("min5") || !opts.Has("day");

  zvtool::NetCommandLoop loop(opts.Has("proxy") ? &proxy : nullptr);

  int rc = 1;
  {
    CSessionStores stores;
    if (!stores.Open()) {
      std::cerr << "download: the stock table does not open\n";
    } else {
      // The server line has the form server#HOST#PORT, built from the parts checked above.
      ToolHost host("server#" + server.substr(0, colon) + "#" + std::to_string(port));
      ToolUi ui;
      CKlineDownload download(host, stores.Doc().KlineFiles(), &ui);
      zv::net::KlineDownloadTimer timer(download, 100);
      download.SetStartDate(from);
      download.SetEndDate(to);
      download.SetPeriods(day, min5);
      // Dates, periods and close-when-done are all set before OnInitDialog.
      download.SetCloseWhenDone();
      download.OnInitDialog();
      // Ends when the download is done, given up or refused by a proxy.
      QTimer watch;
      // The loop quits once the UI holds an end code, or once the download neither runs nor waits
      // for a retry.
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ui.EndCode() || (!download.IsRunning() && !download.RetryPending())) QCoreApplication::quit();
      });
      watch.start(100);
      loop.App().exec();
      ui.EndProgress();
      if (day) std::cout << "day bars written: " << download.BarsWritten(0) << "\n";
      if (min5) std::cout << "five-minute bars written: " << download.BarsWritten(1) << "\n";
      // Only kEndDone gives 0; a quit with no end code still returns 1.
      rc = ui.EndCode() == CKlineDownload::kEndDone ? 0 : 1;
    }
  }  // the download closes before the stores
  return rc;
}

ZORVAN_TOOL_COMMAND("download", kUsage, Download);

}  // namespace
