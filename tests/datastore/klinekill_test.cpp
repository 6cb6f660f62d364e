// Bar writers killed at each of their writes in turn: a child process runs the job and ends
// (_exit, as a kill would: nothing flushed, no destructor) just before its k-th write to a
// file, and again partway through it when that write spans pages (a kill lands between the
// pages the system copies), for k = 1, 2, ... until the job finishes by itself. Each time
// every stock must read back exactly as before the job or exactly as after it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "datastore/files/klinedatafile.h"
#include "datastore/kline_fixture.h"
#include "datastore/maintenance/datacleanup.h"
#include "datastore/maintenance/dataimport.h"
#include "datastore/stockkind.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace {

// Writes a child lets through before it dies; 0 lets every write through.
long g_writesLeft = 0;
// The write the child dies in reaches the file up to its first page boundary.
bool g_tear = false;
constexpr int kDied = 70;
constexpr int kFinished = 71;
constexpr int kNothingToTear = 72;  // that write lies within one page
constexpr off_t kPage = 4096;

}  // namespace

// The stores write through pwrite only; this test program's own definition counts the calls.
extern "C" ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  if (g_writesLeft > 0 && --g_writesLeft == 0) {
    if (!g_tear) ::_exit(kDied);
    const off_t cut = (offset / kPage + 1) * kPage;
    if (cut >= offset + static_cast<off_t>(count)) ::_exit(kNothingToTear);
    ::syscall(SYS_pwrite64, fd, buf, static_cast<size_t>(cut - offset), offset);
    ::_exit(kDied);
  }
  return ::syscall(SYS_pwrite64, fd, buf, count, offset);
}

namespace zvtest {
namespace {

using Series = std::vector<KlineRecord>;
using Stocks = std::map<std::string, Series>;

bool Yes(const std::string&, const std::string&) { return true; }

std::string ReadBytes(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

bool Same(const Series& a, const Series& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

// A day bar whose close tells which version it is.
KlineRecord Version(int day, float close) { return Bar(Day(day), close); }

class KlineKill : public KlineTest {
 protected:
  using Job = std::function<void(CKlineFileSet&)>;

  std::string DayFile() const { return zv::StorePath("Data\\sh\\day_kline.dat"); }

  // The stocks written to a fresh Shanghai day file; its bytes are what every run starts from.
  void Store(const Stocks& stocks) {
    CKlineFileSet set;
    ASSERT_TRUE(set.Open());
    for (const auto& [code, bars] : stocks) {
      if (bars.empty()) continue;
      Series copy = bars;
      ASSERT_TRUE(set.MarketFile(MARKET_SH, true)->WriteKlines(code, copy.data(), static_cast<int>(copy.size())));
    }
    ASSERT_TRUE(set.Close());
    m_pristine = ReadBytes(DayFile());
  }

  // The stocks as a reader finds them on opening the file (repaired in memory only).
  static Stocks ReadStocks(const std::vector<std::string>& codes) {
    CKlineFileSet set;
    set.SetReadOnly(true);
    EXPECT_TRUE(set.Open());
    Stocks out;
    CKlineDataFile* f = set.UseMarketFile(MARKET_SH, true);
    for (const std::string& code : codes) out[code] = f ? ReadAll(*f, code) : Series{};
    return out;
  }

  // Runs the job in a child that dies before (or, tear, partway through) its write number
  // stopAt (0: never); the child's exit code.
  int RunChild(const Job& job, long stopAt, bool tear = false) {
    WriteBytes(DayFile(), m_pristine);
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
      CKlineFileSet set;
      if (!set.Open()) ::_exit(1);
      g_writesLeft = stopAt;
      g_tear = tear;
      job(set);
      ::_exit(kFinished);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Kills the job at every write in turn; fails for each stock that reads back neither as
  // before nor as after.
  void KillAtEveryWrite(const Stocks& stocks, const Job& job) {
    Store(stocks);
    std::vector<std::string> codes;
    for (const auto& s : stocks) codes.push_back(s.first);
    const Stocks before = ReadStocks(codes);
    ASSERT_EQ(RunChild(job, 0), kFinished);
    const Stocks after = ReadStocks(codes);
    int changed = 0;
    for (const std::string& c : codes) changed += !Same(before.at(c), after.at(c));
    ASSERT_GT(changed, 0) << "the job changed nothing: the fixture shows no fault";

    int points = 0, torn = 0;
    for (long k = 1;; ++k) {
      ASSERT_LT(k, 2000) << "the job never finished";
      bool finished = false;
      for (bool tear : {false, true}) {
        const int code = RunChild(job, k, tear);
        finished = code == kFinished;
        if (finished) break;
        if (tear && code == kNothingToTear) continue;
        ASSERT_EQ(code, kDied) << "write " << k;
        ++points;
        const Stocks now = ReadStocks(codes);
        bool whole = true;
        for (const std::string& c : codes) {
          if (Same(now.at(c), before.at(c)) || Same(now.at(c), after.at(c))) continue;
          whole = false;
          ADD_FAILURE() << "killed " << (tear ? "inside" : "before") << " write " << k << ": " << c << " holds "
                        << now.at(c).size() << " bars, before " << before.at(c).size() << ", after "
                        << after.at(c).size();
        }
        torn += !whole;
      }
      if (finished) break;
    }
    EXPECT_GT(points, 0);
    EXPECT_EQ(torn, 0) << "of " << points << " kill points";
  }

  std::string m_pristine;
};

TEST_F(KlineKill, CleanupLeavesEveryStockWholeOrAsItWas) {
  // 600000 loses bars in its first, middle and last blocks; 600001 loses its only bad bar
  // (and so one block); 600002 is clean and must never change.
  Stocks before;
  for (int d = 0; d < 700; ++d) before["600000"].push_back(Version(d, 10 + d % 50));
  for (int d : {3, 300, 699}) before["600000"][d].volume = -1;
  for (int d = 0; d < 241; ++d) before["600001"].push_back(Version(d, 20));
  before["600001"][240].open = -5;
  for (int d = 0; d < 300; ++d) before["600002"].push_back(Version(d, 30));
  KillAtEveryWrite(before, [](CKlineFileSet& set) {
    zv::SilentProgress progress;
    CDataCleanup job(set, progress);
    CleanupOptions o;
    o.shenzhen = false;
    o.negativePrice = o.negativeVolume = true;
    job.Run(o, Yes);
  });
}

TEST_F(KlineKill, SpanImportLeavesEveryStockWholeOrAsItWas) {
  // Inside the span the file holds more days than 600000 has (it skips every other day
  // there), fewer than 600001 has and the same days as 600003 has; all go on after the span,
  // which crosses a block boundary. 600002 is written anew.
  Stocks before;
  for (int d = 0; d < 600; ++d)
    if (d < 200 || d >= 400 || d % 2 == 0) before["600000"].push_back(Version(d, 1));
  for (int d = 0; d < 600; ++d) before["600001"].push_back(Version(d, 2));
  before["600002"];
  for (int d = 0; d < 600; ++d) before["600003"].push_back(Version(d, 4));
  KillAtEveryWrite(before, [](CKlineFileSet& set) {
    zv::SilentProgress progress;
    CDataImport job(set, nullptr, progress);
    auto span = [](int step, float close) {
      Series v;
      for (int d = 200; d < 400; d += step) v.push_back(Version(d, close));
      return v;
    };
    job.m_records = span(1, 11);
    job.StoreStockKlines("600000", MARKET_SH, 0, 0, true);
    job.m_records = span(3, 12);
    job.StoreStockKlines("600001", MARKET_SH, 0, 0, true);
    job.m_records = span(1, 13);
    job.StoreStockKlines("600002", MARKET_SH, 0, 0, true);
    job.m_records = span(1, 14);
    job.StoreStockKlines("600003", MARKET_SH, 0, 0, true);
  });
}

TEST_F(KlineKill, DayBarsAndDeletionsLeaveTheSeriesWholeOrAsItWas) {
  // 600000 fills the two blocks a short retention allows: its next day drops the oldest
  // block. 600001 has today's bar replaced; 600002 loses a bar in its first block.
  Stocks before;
  for (int d = 0; d < 480; ++d) before["600000"].push_back(Version(d, 1));
  for (int d = 0; d < 300; ++d) before["600001"].push_back(Version(d, 2));
  for (int d = 0; d < 300; ++d) before["600002"].push_back(Version(d, 3));
  KillAtEveryWrite(before, [](CKlineFileSet& set) {
    set.SetRetention(0, 0);
    KlineRecord bar = Version(480, 5);
    set.MarketFile(MARKET_SH, true)->WriteKlines("600000", &bar, 1);
    bar = Version(299, 6);
    set.MarketFile(MARKET_SH, true)->WriteKlines("600001", &bar, 1);
    set.MarketFile(MARKET_SH, true)->DeleteKlineAt("600002", 10);
  });
}

TEST_F(KlineKill, CompactionLeavesEveryStockWholeOrAsItWas) {
  // More entries than one page of the index holds, the table listing them in reverse: the
  // first page of the new index names stocks whose old entries lie past it. 600000 is in no
  // table and loses its symbol.
  Stocks before;
  std::vector<std::string> table;
  for (int s = 0; s < 70; ++s) {
    const std::string code = std::to_string(600000 + s);
    for (int d = 0; d < 5; ++d) before[code].push_back(Version(d, float(s)));
    if (s > 0) table.insert(table.begin(), code);
  }
  KillAtEveryWrite(before, [table](CKlineFileSet& set) {
    set.SetStockSource([table](int kind) { return kind == KIND_SH_A ? table : std::vector<std::string>{}; });
    set.Compact(true, false, true);
  });
}

// A compaction killed while it writes its copy of the file leaves the copy behind: the next
// writer's open removes it, and only it; a reader's open removes nothing.
TEST_F(KlineKill, AKilledCompactionsCopyGoesAtTheNextOpen) {
  Stocks stocks;
  for (int d = 0; d < 5; ++d) stocks["600000"].push_back(Version(d, 1));
  for (int d = 0; d < 5; ++d) stocks["600001"].push_back(Version(d, 2));
  Store(stocks);
  const std::filesystem::path dir = std::filesystem::path(DayFile()).parent_path();
  const std::string aside = DayFile() + ".bad.20260101000000";
  WriteBytes(aside, "kept");
  auto copies = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      n += e.path().filename().string().rfind("day_kline.dat.compact-", 0) == 0;
    return n;
  };
  ASSERT_EQ(RunChild([](CKlineFileSet& set) {
              set.SetStockSource([](int kind) {
                return kind == KIND_SH_A ? std::vector<std::string>{"600001"} : std::vector<std::string>{};
              });
              set.Compact(true, false, true);
            },
                     1),
            kDied);
  ASSERT_EQ(copies(), 1);
  EXPECT_EQ(ReadBytes(DayFile()), m_pristine);
  {
    CKlineFileSet reader;
    reader.SetReadOnly(true);
    ASSERT_TRUE(reader.Open());
    ASSERT_NE(reader.UseMarketFile(MARKET_SH, true), nullptr);
  }
  EXPECT_EQ(copies(), 1);
  {
    CKlineFileSet writer;
    ASSERT_TRUE(writer.Open());
  }
  EXPECT_EQ(copies(), 0);
  EXPECT_EQ(ReadBytes(aside), "kept");
  EXPECT_EQ(ReadBytes(DayFile()), m_pristine);
}

}  // namespace
}  // namespace zvtest
