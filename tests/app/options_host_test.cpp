// Ctrl+O's sheet and the investment book's command in the terminal: Cancel keeps every setting,
// OK commits and the board and the charts repaint with the new colours.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QRadioButton>
#include <cstring>
#include <filesystem>
#include <functional>

#include "app/mainframe.h"
#include "app/mainmenu.h"
#include "app/settingshost.h"
#include "app_support.h"
#include "quoteboard/reportview.h"
#include "controls/draw/syscolor.h"
#include "controls/grid/gridctrl.h"
#include "datastore/stockkind.h"
#include "formula/formularcontent.h"
#include "formula/formulalib.h"
#include "net/webrequest.h"
#include "settings/accountlogindlg.h"
#include "settings/optionsface.h"
#include "settings/optionsheet.h"
#include "settings/optionssetup.h"
#include "taview/panedialogs.h"
#include "support/runcommand.h"
#include "support/tempdir.h"
#include "taview/klineshowview.h"

namespace {

class OptionsHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    apptest::App();
    // PrepareFrameRoot reports trouble as text, so any returned text stops SetUp before a frame is
    // built on a half-made root.
    ASSERT_EQ(apptest::PrepareFrameRoot(root.path()), "");
    frame = apptest::CreateOfflineFrame();
    ASSERT_NE(frame, nullptr);
    CPlimoDoc& doc = frame->Stores().Doc();
    // The stock goes into the document before the offline start, so the board and every chart
    // opened later can find 600000.
    doc.m_stockData.AddOrRenameStock("600000", "PF", "", KIND_SH_A);
    ASSERT_TRUE(apptest::StartOffline(*frame));
    ASSERT_NE(frame->Board(), nullptr);
  }
  void TearDown() override {
    // Resetting here destroys the frame first; the member order (root, prompt, frame) would also
    // destroy the frame before the temporary root goes.
    frame.reset();
  }
  // Ctrl+O's sheet, changed by change and closed with OK.
  void RunSheet(const std::function<void(COPTION&)>& change) {
    // The hook captures change by reference and returns what OnOK returns, so the sheet commits
    // only if OnOK succeeds; it is cleared right after so later menu picks cannot call a stale
    // reference.
    frame->SettingsHost().runSheet = [&](COPTION& sheet) {
      change(sheet);
      return sheet.OnOK();
    };
    ASSERT_TRUE(Choose(ID_SETTINGS_SHEET));
    frame->SettingsHost().runSheet = nullptr;
  }
  // The terminal closed and started again on the same root.
  void Restart() {
    // The old frame is destroyed before the new one is made, so the new CMainFrame starts from
    // what the first left in the same root. Unlike SetUp, PrepareFrameRoot is not run again and no
    // stock is re-added.
    frame.reset();
    frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->Create());
    ASSERT_TRUE(apptest::StartOffline(*frame));
  }
  // A day chart of 600000 with bars to draw, drawn at a fixed size.
  CPlimoKlineShowView* OpenChart() {
    // Returns nullptr when the show call returns nonzero or no kline view exists; with several
    // views open it takes the first.
    if (frame->OnShowStockChart("600000", KIND_SH_A * 10 + 2) != 0 || frame->Views().klineViews.empty()) return nullptr;
    CPlimoKlineShowView* chart = frame->Views().klineViews.front();
    // A fixed size keeps pixel counts from RenderToImage comparable before and after a settings
    // change.
    chart->resize(600, 400);
    return chart;
  }
  // What the sheet's setup page shows when it opens.
  SetupValues SheetShows() {
    SetupValues shown{};
    frame->SettingsHost().runSheet = [&](COPTION& sheet) {
      shown = sheet.m_setupPage->Values();
      // Returning false closes the sheet as a Cancel, so reading the page commits nothing.
      return false;
    };
    // EXPECT rather than ASSERT because the helper returns a value; on failure the
    // value-initialised shown is returned.
    EXPECT_TRUE(Choose(ID_SETTINGS_SHEET));
    frame->SettingsHost().runSheet = nullptr;
    return shown;
  }
  // Acts like a user's pick: finds the action by id, and emits aboutToShow on its parent menu so
  // handlers tied to the menu opening run before the enabled check. Returns false when the action
  // is missing or disabled, true once it is triggered.
  bool Choose(int id) {
    QAction* a = FindMenuAction(frame->MainMenu(), id);
    if (!a) return false;
    if (auto* menu = qobject_cast<QMenu*>(a->parent())) emit menu->aboutToShow();
    if (!a->isEnabled()) return false;
    a->trigger();
    return true;
  }

  zvtest::TempRoot root;
  apptest::Recorder prompt;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(OptionsHostTest, CancelKeepsOkCommitsAndViewsRepaint) {
  CPlimoDoc& doc = frame->Stores().Doc();
  ASSERT_EQ(frame->OnShowStockChart("600000", 12), 0);
  ASSERT_FALSE(frame->Views().klineViews.empty());
  CPlimoKlineShowView* chart = frame->Views().klineViews.front();
  const SysSettings before = doc.m_sysCfg;
  // light points into the document's own scheme table. The next check makes sure its first colour
  // differs from the active one, so the OK pass proves a real change.
  const uint32_t* light = doc.m_sysCfg.colorSchemes.schemes[1];  // 白黑
  ASSERT_NE(light[0], before.colors.colors[0]);

  int runs = 0;
  bool answer = false;
  frame->SettingsHost().runSheet = [&](COPTION& sheet) {
    ++runs;
    sheet.m_facePage->m_schemeCombo->setCurrentIndex(2);
    // Short-circuit: while answer is false OnOK never runs and the hook returns false, a Cancel;
    // on the second pick OnOK runs and its result decides.
    return answer && sheet.OnOK();
  };
  ASSERT_TRUE(Choose(ID_SETTINGS_SHEET));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(std::memcmp(&doc.m_sysCfg, &before, sizeof before), 0) << "Cancel changes nothing";

  answer = true;
  ASSERT_TRUE(Choose(ID_SETTINGS_SHEET));
  // After OK the whole active colour table matches scheme 1 byte for byte.
  EXPECT_EQ(std::memcmp(doc.m_sysCfg.colors.colors, light, sizeof doc.m_sysCfg.colors), 0);
  EXPECT_EQ(frame->Board()->Grid()->GetBkColour(), light[18]) << "the board took the new background";
  CGridCellData cell;
  // A filled cell shows the new colour reached the cells the board draws, not only the grid's own
  // background.
  ASSERT_TRUE(frame->Board()->Grid()->FillCell(cell, 1, 3));
  EXPECT_EQ(cell.bkColour, light[18]) << "and its cells are drawn on it";
  // The resize makes the chart lay out and paint again before the grab. Only RGB is compared: both
  // sides are masked with 0xFFFFFF to drop alpha.
  chart->resize(400, 300);
  const QImage pic = chart->grab().toImage();
  ASSERT_FALSE(pic.isNull());
  EXPECT_EQ(pic.pixelColor(pic.width() / 2, pic.height() / 2).rgb() & 0xFFFFFF,
            zv::ToQColor(light[0]).rgb() & 0xFFFFFF)
      << "the chart draws on the new background";
}

TEST_F(OptionsHostTest, InvestBookCommandOpensTheLogin) {
  int runs = 0;
  frame->SettingsHost().runLogin = [&](CAccountLoginDlg& dlg) {
    ++runs;
    // In a fresh root the login dialog opens with an empty account list.
    EXPECT_EQ(dlg.m_accountCombo->count(), 0);
  };
  ASSERT_TRUE(Choose(ID_INVEST_ACCOUNTS));
  EXPECT_EQ(runs, 1);
}

// Pixels of the picture in the colour c (the settings' 0x00BBGGRR).
int PixelsOf(const QImage& pic, uint32_t c) {
  // Only exact RGB matches count, with alpha masked off on both sides, so blended edge pixels are
  // left out. A 600 by 400 render scans 240000 pixels.
  const QRgb want = zv::ToQColor(c).rgb() & 0xFFFFFF;
  int n = 0;
  for (int y = 0; y < pic.height(); ++y)
    for (int x = 0; x < pic.width(); ++x) n += (pic.pixel(x, y) & 0xFFFFFF) == want ? 1 : 0;
  return n;
}

// 默认主图 美国线: the chart draws OHLC bars (their own colour) instead of candles, and the
// next start does too.
TEST_F(OptionsHostTest, DefaultMainChartSetsTheBarStyleAndIsKept) {
  // 120 day bars give the chart enough to draw for the pixel counts.
  ASSERT_TRUE(apptest::WriteMovingDays(frame->Stores().Doc().KlineFiles(), "600000", KIND_SH_A, 120, 2024, 1, 2));
  CPlimoKlineShowView* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  const uint32_t ohlc = frame->Stores().Doc().m_sysCfg.colors.colors[5];
  // Baseline in candle style. After the switch the count must exceed it by more than 100 pixels,
  // so a few stray matches cannot pass.
  const int candles = PixelsOf(chart->RenderToImage(), ohlc);
  RunSheet([](COPTION& sheet) { sheet.m_setupPage->m_chartStyle[1]->setChecked(true); });
  EXPECT_EQ(frame->Stores().Doc().m_barStyle, 1);
  const int bars = PixelsOf(chart->RenderToImage(), ohlc);
  EXPECT_GT(bars, candles + 100) << "the bars are drawn in the OHLC colour";

  // The style must survive in three places: the document, the sheet's setup page and a newly
  // opened chart.
  Restart();
  EXPECT_EQ(frame->Stores().Doc().m_barStyle, 1);
  EXPECT_EQ(SheetShows().mainChartStyle, 1);
  chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  EXPECT_GT(PixelsOf(chart->RenderToImage(), ohlc), candles + 100);
}

// 多图组合 9图: the grid on screen and every grid opened later hold nine stocks.
TEST_F(OptionsHostTest, MultiChartCountSizesTheGridAndIsKept) {
  CPlimoDoc& doc = frame->Stores().Doc();
  for (const char* code : {"600001", "600002", "600003", "600004", "600005", "600006", "600007", "600008", "600009"})
    doc.m_stockData.AddOrRenameStock(code, "B", "", KIND_SH_A);
  CPlimoKlineShowView* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  chart->EnterMultiStock();
  EXPECT_EQ(chart->m_multiStocks.size(), 4u);
  const QImage four = chart->RenderToImage();
  // The choice applies at once to the grid already on screen; the later pick of m_chartCount[0]
  // takes it back to four.
  RunSheet([](COPTION& sheet) { sheet.m_setupPage->m_chartCount[1]->setChecked(true); });
  EXPECT_EQ(chart->m_multiStocks.size(), 9u);
  // Comparing images confirms the drawing changed, not just the stock list.
  EXPECT_NE(chart->RenderToImage(), four);

  Restart();
  EXPECT_EQ(SheetShows().multiChartCount, 1);
  chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  chart->EnterMultiStock();
  EXPECT_EQ(chart->m_multiStocks.size(), 9u);
  RunSheet([](COPTION& sheet) { sheet.m_setupPage->m_chartCount[0]->setChecked(true); });
  EXPECT_EQ(chart->m_multiStocks.size(), 4u);
}

// 十字光标显示行情 off: the data window leaves at once and stays away from the cross-hair, also
// after a restart.
TEST_F(OptionsHostTest, CrossCursorQuoteDecidesTheDataWindowAndIsKept) {
  ASSERT_TRUE(apptest::WriteMovingDays(frame->Stores().Doc().KlineFiles(), "600000", KIND_SH_A, 120, 2024, 1, 2));
  CPlimoKlineShowView* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  // The cross-hair menu command is then checked against this chart, so it has to be the active
  // view.
  ASSERT_EQ(frame->ActiveView(), chart);
  RunSheet([](COPTION& sheet) { sheet.m_setupPage->Check(1053)->setChecked(true); });
  ASSERT_TRUE(Choose(ID_KV_CROSS_HAIR));
  EXPECT_EQ(chart->m_bCrossHair, 1);
  EXPECT_TRUE(chart->DataWindow()->isVisible());
  // Turning the option off hides the data window while the cross hair stays on.
  RunSheet([](COPTION& sheet) { sheet.m_setupPage->Check(1053)->setChecked(false); });
  EXPECT_FALSE(chart->DataWindow()->isVisible());
  EXPECT_EQ(chart->m_bCrossHair, 1) << "only the window goes";

  Restart();
  EXPECT_EQ(SheetShows().crossCursorQuote, 0);
  chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  // With the option kept off after the restart, switching the cross hair on leaves the data window
  // hidden.
  ASSERT_TRUE(Choose(ID_KV_CROSS_HAIR));
  EXPECT_EQ(chart->m_bCrossHair, 1);
  EXPECT_FALSE(chart->DataWindow()->isVisible());
}

// 自动保存指标参数 on: the chart's indicator takes its value for the day period, and after a
// restart the switch and the stored value still give it.
TEST_F(OptionsHostTest, AutoSaveIndicatorParamsIsThePerPeriodSwitchAndIsKept) {
  ASSERT_TRUE(apptest::WriteMovingDays(frame->Stores().Doc().KlineFiles(), "600000", KIND_SH_A, 120, 2024, 1, 2));
  CPlimoKlineShowView* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  // With the per-period switch off, GetFormularParamValue is expected to give the fallback, not
  // the stored day value.
  RunSheet([](COPTION& sheet) { sheet.m_setupPage->Check(1052)->setChecked(false); });
  ASSERT_FALSE(FormularParamsPerPeriod(&frame->Stores().Doc()));
  CFormularContent* f = chart->WindowFormula(1);
  ASSERT_NE(f, nullptr);
  ASSERT_GT(f->ParamCount(), 0);
  f->SyncPeriodParams();
  const int column = PeriodToIndex(PERIOD_DAY);
  ASSERT_GE(column, 0);
  const float fallback = GetFormularParamValue(0, PERIOD_DAY, f, FormularParamsPerPeriod(&frame->Stores().Doc()));
  // daily is chosen to differ from the fallback: the block's minimum, or its maximum when the
  // minimum equals the fallback. Example: fallback 12, min 12, max 100 gives 100; the next ASSERT
  // catches a max that is also 12.
  const float daily = f->m_block.minValue[0] == fallback ? f->m_block.maxValue[0] : f->m_block.minValue[0];
  ASSERT_NE(daily, fallback);
  f->m_periodParams[0][static_cast<size_t>(column)] = daily;
  const std::string name = f->m_name;
  // The day value is written into the period table and the library saved, so the restarted frame
  // can load it.
  ASSERT_TRUE(SerializeFormularLibrary(&frame->Stores().Doc(), 0, false));
  const QImage before = chart->RenderToImage();

  RunSheet([](COPTION& sheet) { sheet.m_setupPage->Check(1052)->setChecked(true); });
  EXPECT_EQ(GetFormularParamValue(0, PERIOD_DAY, f, FormularParamsPerPeriod(&frame->Stores().Doc())), daily);
  EXPECT_NE(chart->RenderToImage(), before) << "the indicator is drawn with the day's value";

  Restart();
  EXPECT_EQ(SheetShows().autoSaveIndicatorParams, 1);
  // The formula is looked up by name in the library loaded after the restart.
  const CFormularContent* loaded = FindFormula(&frame->Stores().Doc(), 0, name);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(GetFormularParamValue(0, PERIOD_DAY, loaded, FormularParamsPerPeriod(&frame->Stores().Doc())), daily);
}

}  // namespace
