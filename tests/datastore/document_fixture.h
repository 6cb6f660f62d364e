#pragma once
// A data root opened through the document's ordered start-up, with a manual clock, scripted
// prompts and a shell that records what the document tells the windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/services.h"
#include "prompt_recorder.h"
#include "support/tempdir.h"

namespace zvtest {

class RecordingShell : public IDocumentShell {
 public:
  int InitReport(CPlimoDoc&) override { return ++initReports, 0; }
  void StopReportTimer() override { ++timerStops; }
  int StartAlarmTimer(int flag) override { return alarmFlags.push_back(flag), 0; }
  void InvalidateStatusBar(const float (&v)[15]) override { strips.emplace_back(v, v + 15); }
  int NotifyChartWindows(int lParam) override { return chartNotices.push_back(lParam), 0; }
  // Told as the terminal tells it: through the installed prompt and notifier (the recorder).
  void TellUser(const zv::Notice& notice) override { zv::ShowNotice(notice); }
  int initReports = 0, timerStops = 0;
  std::vector<int> alarmFlags, chartNotices;
  std::vector<std::vector<float>> strips;
};

class DocumentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("ZORVAN_TZ");
    zv::SetupTimeZone();
    zv::SetClock(&clock);
    // A Wednesday, before the open.
    clock.Set(zv::MakeLocalTime(2024, 6, 5, 8, 0));
  }
  void TearDown() override {
    doc.reset();
    zv::SetClock(nullptr);
  }
  // A new document over the root, opened and with its staged steps done.
  CPlimoDoc& Open(bool keepDay = false) {
    doc = std::make_unique<CPlimoDoc>();
    doc->SetShell(&shell);
    doc->m_bKeepDayAtOpen = keepDay;
    EXPECT_TRUE(doc->OnNewDocument());
    while (doc->StartupStep(0)) {
    }
    return *doc;
  }
  void Close() {
    if (doc) doc->OnCloseDocument();
    doc.reset();
  }
  StockRecord* AddStock(const std::string& code, int kind, const std::string& nameUtf8 = "S") {
    CRealTimeData& t = doc->m_stockData;
    const std::string name = zv::Utf8ToGbk(nameUtf8);
    t.AddOrRenameStock(code.c_str(), name.c_str(), CPlimoDoc::PinyinInitials(name, 7).c_str(), kind);
    StockRecord* r = nullptr;
    t.FindStock(code.c_str(), r, kind);
    return r;
  }

  TempRoot root;
  zv::ManualClock clock;
  PromptRecorder prompts;
  RecordingShell shell;
  std::unique_ptr<CPlimoDoc> doc;
};

}  // namespace zvtest
