// Ctrl+O's sheet and the investment book's command in the terminal: Cancel keeps every setting,
// OK commits and the board and the charts repaint with the new colours.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenu>
#include <filesystem>

#include "app/mainframe.h"
#include "app/mainmenu.h"
#include "app/settingshost.h"
#include "app_support.h"
#include "quoteboard/reportview.h"
#include "controls/draw/syscolor.h"
#include "controls/grid/gridctrl.h"
#include "datastore/stockkind.h"
#include "net/webrequest.h"
#include "settings/accountlogindlg.h"
#include "settings/optionsface.h"
#include "settings/optionsheet.h"
#include "support/runcommand.h"
#include "support/tempdir.h"
#include "taview/klineshowview.h"

namespace {

class OptionsHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    apptest::App();
    g_strWebBase.clear();
    ASSERT_EQ(apptest::PrepareFrameRoot(root.path()), "");
    frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->Create());
    CPlimoDoc& doc = frame->Stores().Doc();
    doc.m_stockData.AddOrRenameStock("600000", "PF", "", KIND_SH_A);
    frame->StartOffline();
    ASSERT_NE(frame->Board(), nullptr);
  }
  void TearDown() override {
    frame.reset();
    g_strWebBase = savedWebBase;
  }
  bool Choose(int id) {
    QAction* a = FindMenuAction(frame->MainMenu(), id);
    if (!a) return false;
    if (auto* menu = qobject_cast<QMenu*>(a->parent())) emit menu->aboutToShow();
    if (!a->isEnabled()) return false;
    a->trigger();
    return true;
  }

  const std::string savedWebBase = g_strWebBase;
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
  const uint32_t* light = doc.m_sysCfg.colorSchemes.schemes[1];  // 白黑
  ASSERT_NE(light[0], before.colors.colors[0]);

  int runs = 0;
  bool answer = false;
  frame->SettingsHost().runSheet = [&](COPTION& sheet) {
    ++runs;
    sheet.m_facePage->m_schemeCombo->setCurrentIndex(2);
    return answer && sheet.OnOK();
  };
  ASSERT_TRUE(Choose(ID_SETTINGS_SHEET));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(std::memcmp(&doc.m_sysCfg, &before, sizeof before), 0) << "Cancel changes nothing";

  answer = true;
  ASSERT_TRUE(Choose(ID_SETTINGS_SHEET));
  EXPECT_EQ(std::memcmp(doc.m_sysCfg.colors.colors, light, sizeof doc.m_sysCfg.colors), 0);
  EXPECT_EQ(frame->Board()->Grid()->GetBkColour(), light[18]) << "the board took the new background";
  CGridCellData cell;
  ASSERT_TRUE(frame->Board()->Grid()->FillCell(cell, 1, 3));
  EXPECT_EQ(cell.bkColour, light[18]) << "and its cells are drawn on it";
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
    EXPECT_EQ(dlg.m_accountCombo->count(), 0);
  };
  ASSERT_TRUE(Choose(ID_INVEST_ACCOUNTS));
  EXPECT_EQ(runs, 1);
}

}  // namespace
