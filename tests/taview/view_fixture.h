#pragma once
// A data root with a stock table and day bars for a few Shanghai A shares, a document, and a
// host that records what the view asks of the quote connection and the frame.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart/chartshared.h"
#include "chart/multistock.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/selflinestore.h"
#include "formula/formulalib.h"
#include "platform/services.h"
#include "support/tempdir.h"
#include "support/viewshell.h"
#include "taview/hisminutedlg.h"
#include "taview/klineshowview.h"

namespace taviewtest {

// What the multi-stock grid of the fixture's views sends to the quote session.
struct CountingLink : IMultiStockLink {
  std::vector<std::string> subscribed, ended, requested;
  std::vector<int> requestFlags;  // of `requested`: 0 day bars, 1 five-minute bars
  void SubscribeStock(const char* entry, int length, int flag) override {
    (flag ? ended : subscribed).push_back(std::string(entry, static_cast<size_t>(length)).c_str());
  }
  void RequestKline(const std::string& code, int, int flag) override {
    requested.push_back(code);
    requestFlags.push_back(flag);
  }
};

struct RecordingHost : IKlineViewHost {
  std::vector<std::string> calls;
  int appPeriod = 5;
  int boardActivations = 0;
  void SubscribeStock(const std::string& key, int remove) override {
    calls.push_back((remove ? "unsubscribe " : "subscribe ") + key);
  }
  void EditBoardFormulaColumn() override { calls.push_back("board formula column"); }
  void RequestMinuteData(const std::string& code, int kind) override {
    calls.push_back("minute " + code + " " + std::to_string(kind));
  }
  void RequestKline(const std::string& code, int kind, int32_t start, int32_t end, int period) override {
    calls.push_back("kline " + code + " " + std::to_string(kind) + " " + std::to_string(start) + " " +
                    std::to_string(end) + " " + std::to_string(period));
  }
  void ShowStockChart(const std::string& code, int lParam) override {
    calls.push_back("chart " + code + " " + std::to_string(lParam));
  }
  void ActivateBoard() override { ++boardActivations; }
  void RequestHistMinute(const std::string& code, int kind, int32_t time) override {
    calls.push_back("hisminute " + code + " " + std::to_string(kind) + " " + std::to_string(time));
  }
  std::unique_ptr<CHisMinuteDlg> hisMinute;
  CHisMinuteDlg* HisMinuteDialog() override {
    if (!hisMinute) hisMinute = std::make_unique<CHisMinuteDlg>();
    return hisMinute.get();
  }
  // The quote board's page (empty: no board).
  std::vector<std::pair<std::string, int>> boardRows;
  bool FindBoardRow(const std::string& code, int kind, int* row, int* count) override {
    for (size_t i = 0; i < boardRows.size(); ++i)
      if (boardRows[i].first == code && boardRows[i].second == kind) {
        *row = static_cast<int>(i);
        *count = static_cast<int>(boardRows.size());
        return true;
      }
    return false;
  }
  bool BoardRowStock(int row, std::string* code, int* kind) override {
    if (row < 0 || row >= static_cast<int>(boardRows.size())) return false;
    *code = boardRows[static_cast<size_t>(row)].first;
    *kind = boardRows[static_cast<size_t>(row)].second;
    return true;
  }
  // The quote board's watch lists (board false: the terminal has no board).
  bool board = false;
  std::vector<std::string> watch, watchLists;
  bool HasBoard() override { return board; }
  bool IsInWatchList(const std::string& code, int) override {
    return std::find(watch.begin(), watch.end(), code) != watch.end();
  }
  void AddToWatchList(const std::string& code, int) override {
    watch.push_back(code);
    calls.push_back("watch add " + code);
  }
  void AddToWatchGroup(const std::string& code, int, int group) override {
    calls.push_back("watch group " + std::to_string(group) + " " + code);
  }
  void RemoveFromWatchList(const std::string& code, int) override {
    watch.erase(std::remove(watch.begin(), watch.end(), code), watch.end());
    calls.push_back("watch remove " + code);
  }
  std::vector<std::string> WatchListNames() override { return watchLists; }
  // The terminal's sector dialogs (sectors false: none).
  bool sectors = false;
  bool CanShowBelongingSectors() override { return sectors; }
  bool ShowBelongingSectors(const std::string& code, int kind) override {
    calls.push_back("belonging sectors " + code + " " + std::to_string(kind));
    return sectors;
  }
  void RunShortCode(int code) override { calls.push_back("short code " + std::to_string(code)); }
  // The frame's alert system (alarms false: none).
  bool alarms = false;
  bool CanRunAlarmSystem() override { return alarms; }
  bool RunAlarmSystem() override {
    calls.push_back("alarm system");
    return alarms;
  }
  // The indication dialog: answers as 确定 (true) or 取消; unset: the terminal has none.
  std::function<bool(CPickIndication&)> pickIndicate;
  bool CanRunPickIndicate() override { return static_cast<bool>(pickIndicate); }
  CFormularContent* preset = nullptr;  // the formula the last run preselected
  bool RunPickIndicate(CPickIndication& indication, const std::string& code, int kind, CFormularContent* f) override {
    calls.push_back("pick indicate " + code + " " + std::to_string(kind));
    preset = f;
    return pickIndicate && pickIndicate(indication);
  }
  // The indicator the user picks in the keyboard wizard and the indicator choice (empty: none);
  // a stock picked in the wizard instead when chosenStock is set.
  std::string chosenIndicator, chosenStock;
  int chosenStockKind = 0;
  bool RunKeyboardWizard(char, std::string* text, bool* isStock, int* kind, bool* codeMode) override {
    *codeMode = false;
    if (!chosenStock.empty()) {
      *text = chosenStock;
      *isStock = true;
      *kind = chosenStockKind;
      return true;
    }
    *text = chosenIndicator;
    *isStock = false;
    return !chosenIndicator.empty();
  }
  bool CanSelectIndicator() override { return !chosenIndicator.empty(); }
  bool SelectIndicator(std::string* name) override {
    *name = chosenIndicator;
    return !chosenIndicator.empty();
  }
  int AppPeriod() override { return appPeriod; }
  void SetAppPeriod(int period) override { appPeriod = period; }
  int commandStateNotices = 0;
  void CommandStatesChanged(const CPlimoKlineShowView*) override { ++commandStateNotices; }
};

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zv::SetClock(&clock);
    clock.Set(zv::MakeLocalTime(2024, 6, 5, 20, 0));  // after the close: no live bar
    doc.SetShell(&shell);
    ASSERT_TRUE(doc.KlineFiles().Open());
    doc.m_stockData.Open("");
    ASSERT_TRUE(doc.m_stockData.IsOpen());
    doc.m_stockData.AddOrRenameStock("1A0001", "SZZS", "", KIND_SH_INDEX);
    for (const char* code : {"600000", "600004", "600006"}) {
      doc.m_stockData.AddOrRenameStock(code, "A", "", KIND_SH_A);
      WriteDays(code, KIND_SH_A, 300);
    }
    doc.m_curStockCode = "600000";
    doc.m_curStockKind = KIND_SH_A;
  }
  void TearDown() override {
    views.clear();
    mdi.reset();
    ClearFormularLists(&doc);
    doc.m_stockData.Close();
    doc.KlineFiles().Close();
    zv::SetClock(nullptr);
  }
  static int32_t Day(int i) { return static_cast<int32_t>(zv::MakeLocalTime(2023, 1, 2) + int64_t{i} * 86400); }
  void WriteDays(const std::string& code, int kind, int n, float base = 10.0f) {
    std::vector<KlineRecord> bars;
    for (int i = 0; i < n; ++i) {
      KlineRecord b{};
      b.time = Day(i);
      b.close = base + static_cast<float>(i % 37) * 0.1f;
      b.open = b.close - 0.05f;
      b.high = b.close + 0.2f;
      b.low = b.open - 0.2f;
      b.volume = 1000.0f + static_cast<float>(i);
      b.amount = b.volume * b.close * 100;
      bars.push_back(b);
    }
    ASSERT_TRUE(WriteKline(doc.KlineFiles(), code, kind, bars.data(), n, true));
  }
  // A view of 1000 x 600 shown offscreen, on its own or in a child frame of an MDI area.
  CPlimoKlineShowView* Open(bool inFrame = false) {
    auto* v = new CPlimoKlineShowView(&doc, &host, shared);
    if (inFrame) {
      if (!mdi) {
        mdi = std::make_unique<QMdiArea>();
        mdi->resize(1000, 640);
        mdi->show();
      }
      auto* frame = new QMdiSubWindow;
      frame->setWidget(v);
      mdi->addSubWindow(frame);
      frame->showMaximized();
    } else {
      views.emplace_back(v);
      v->resize(1000, 600);
      v->show();
    }
    v->ComposePicture();
    return v;
  }
  // Right press and release at p: the items of the menu that opened (sub-menus' items too), text
  // to enabled; `choose`, a top-level item, is chosen, else the menu is closed.
  static std::map<std::string, bool> RightClick(CPlimoKlineShowView* v, QPoint p, const QString& choose = {}) {
    std::map<std::string, bool> items;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      poll.stop();
      std::function<void(QMenu*)> collect = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
          if (a->menu()) collect(a->menu());
          else if (!a->isSeparator()) items[a->text().toStdString()] = a->isEnabled();
        }
      };
      collect(menu);
      QAction* chosen = nullptr;
      for (QAction* a : menu->actions())
        if (a->text() == choose) chosen = a;
      if (chosen) QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(chosen).center());
      if (menu->isVisible()) menu->close();
    });
    poll.start();
    QTest::mousePress(v, Qt::RightButton, Qt::NoModifier, p);
    QTest::mouseRelease(v, Qt::RightButton, Qt::NoModifier, p);
    return items;
  }

  zvtest::TempRoot root;
  zv::ManualClock clock;
  zvtest::ViewShell shell;  // outlives the document and its views
  CPlimoDoc doc;
  RecordingHost host;
  CountingLink gridLink;
  CChartShared shared{&gridLink};  // before the views, which read it to their end
  std::unique_ptr<QMdiArea> mdi;
  std::vector<std::unique_ptr<CPlimoKlineShowView>> views;
};

}  // namespace taviewtest
