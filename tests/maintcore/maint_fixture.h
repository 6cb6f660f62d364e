#pragma once
// A data root with the K-line files and the stock table open, scripted questions and a
// progress that can be told to stop after some steps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datastore/block_fixture.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/maintenance/datacleanup.h"
#include "datastore/maintenance/dataexport.h"
#include "datastore/maintenance/dataimport.h"
#include "platform/gbk.h"
#include "platform/notice.h"

namespace zvtest {

class StepProgress : public zv::IProgress {
 public:
  void Begin(const std::string&, int total) override { totals.push_back(total); }
  void Step(int, const std::string&) override { ++steps; }
  bool Cancelled() override { return stopAfter >= 0 && steps >= stopAfter; }
  void End() override {}
  int steps = 0;
  int stopAfter = -1;
  std::vector<int> totals;
};

// What one call noted, shown through the installed prompt at the end of the statement, as the
// pages show it.
struct ShownNotices {
  zv::Notices notices;
  ~ShownNotices() { zv::ShowNotices(notices); }
  operator zv::Notices&() { return notices; }
};

class MaintFixture : public BlockFixture {
 protected:
  // A job run as its page runs it: the questions through the installed prompt, then its
  // messages shown.
  static ExportOutcome RunShown(CDataExport& job, const ExportOptions& o, std::string* shown = nullptr) {
    const ExportOutcome r = job.Run(o, shown, zv::PromptConfirm());
    zv::ShowNotices(job.TakeNotices());
    return r;
  }
  static ImportOutcome RunShown(CDataImport& job, const ImportOptions& o) {
    const ImportOutcome r = job.Run(o, zv::PromptConfirm());
    zv::ShowNotices(job.TakeNotices());
    return r;
  }
  static CleanupOutcome RunShown(CDataCleanup& job, const CleanupOptions& o) {
    const CleanupOutcome r = job.Run(o, zv::PromptConfirm());
    zv::ShowNotices(job.TakeNotices());
    return r;
  }
  std::vector<KlineRecord> Bars(const std::string& code, int kind, bool day = true) {
    KlineRecord* p = nullptr;
    int n = doc.KlineFiles().UseFile(kind, day)->ReadKlines(code, &p, -1, 0);
    std::vector<KlineRecord> v(p, p + std::max(n, 0));
    FreeKlines(p);
    return v;
  }
  // Bars ahead of the clock take the installed prompt's answer.
  void Put(const std::string& code, int kind, std::vector<KlineRecord> bars, bool day = true) {
    ASSERT_TRUE(doc.KlineFiles().UseFile(kind, day)->WriteKlines(code, bars.data(), static_cast<int>(bars.size()),
                                                                 zv::PromptConfirm()));
  }
  static KlineRecord At(int y, int m, int d, float close, int hh = 0, int mm = 0) {
    KlineRecord b{};
    b.time = static_cast<int32_t>(zv::MakeLocalTime(y, m, d, hh, mm));
    b.open = b.high = b.low = b.close = close;
    b.volume = 100;
    b.amount = 100 * close;
    return b;
  }
  static bool SameBars(const std::vector<KlineRecord>& a, const std::vector<KlineRecord>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
  }
  static std::string Utf8(const std::string& gbk) { return zv::GbkToUtf8(gbk); }
  std::vector<std::string> Asked() const {
    std::vector<std::string> v;
    for (const auto& s : prompts.asked) v.push_back(Utf8(s));
    return v;
  }
  StepProgress progress;
};

}  // namespace zvtest
