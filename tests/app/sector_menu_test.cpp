// The sector commands of the terminal: Ctrl+B and Ctrl+S open their dialogs over the frame's
// document, and the chart's 所属板块 opens the belonging-sectors dialog for the chart's stock.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <filesystem>

#include "app/datahost.h"
#include "app/mainframe.h"
#include "app/mainmenu.h"
#include "app/sectorhost.h"
#include "app_support.h"
#include "datamaint/supervisedata.h"
#include "datastore/document/plimodoc.h"
#include "net/webrequest.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "quoteboard/reportview.h"
#include "settings/codetablepage.h"
#include "settings/sectorbelongdlg.h"
#include "settings/sectormanagedlg.h"
#include "settings/watchlistdlg.h"
#include "support/runcommand.h"
#include "support/tempdir.h"
#include "taview/klineshowview.h"

namespace {

using apptest::App;

// Fixture that starts an offline frame over a fresh temporary root holding one stock, and swaps
// the sector host's modal runner so each dialog is recorded and rejected instead of being shown.
class SectorMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_EQ(apptest::PrepareFrameRoot(root.path()), "");
    frame = apptest::CreateOfflineFrame();
    ASSERT_NE(frame, nullptr);
    CPlimoDoc& doc = frame->Stores().Doc();
    // Stock 600000 is named PF here, which is why the belonging dialog's label is expected to read
    // "PF(600000)".
    doc.m_stockData.AddOrRenameStock("600000", "PF", "", KIND_SH_A);
    BaseInfoRecord* info = nullptr;
    ASSERT_TRUE(doc.m_stockData.BaseInfo().FindOrCreate("600000", KIND_SH_A, info));
    info->fin.totalShares = info->fin.tradableAShares = 100;
    // The risk-tip dialog is stubbed out so starting the frame does not stop on it.
    frame->runRiskTip = [](CRiskTipDlg&) {};
    ASSERT_TRUE(apptest::StartOffline(*frame));
    // The runner records which dialog class arrived, reads the belonging dialog's label and row
    // count, and rejects every dialog so none of them changes the stores.
    frame->SectorHost().runModal = [this](QDialog& dlg) {
      if (dynamic_cast<CBlockManageDlg*>(&dlg)) opened.push_back("manage");
      if (dynamic_cast<CWatchTypeDlg*>(&dlg)) opened.push_back("watch-types");
      if (dynamic_cast<CBelongBlockDlg*>(&dlg)) opened.push_back("belong");
      if (auto* belong = dynamic_cast<CBelongBlockDlg*>(&dlg)) {
        label = belong->StockLabel()->text().toStdString();
        rows = belong->BelongList()->topLevelItemCount();
      }
      // The document's open flag is sampled while the manager is up; the test expects 1 here and 0
      // once the command returns.
      if (dynamic_cast<CBlockManageDlg*>(&dlg)) managerFlag = frame->Stores().Doc().m_bSectorDlgOpen;
      dlg.reject();
      return QDialog::Rejected;
    };
  }
  void TearDown() override {
    frame.reset();
  }

  zvtest::TempRoot root;
  apptest::Recorder prompt;
  std::unique_ptr<CMainFrame> frame;
  std::vector<std::string> opened;
  std::string label;
  // -1 in rows or managerFlag means the runner never saw that dialog.
  int rows = -1;
  int managerFlag = -1;
};

TEST_F(SectorMenu, KeysOpenTheManagersAndTheChartItsBelongingSectors) {
  CPlimoDoc& doc = frame->Stores().Doc();
  ASSERT_TRUE(frame->CommandEnabled(ID_SECTOR_MANAGE));
  ASSERT_TRUE(frame->CommandEnabled(ID_WATCH_TYPES));
  ASSERT_TRUE(frame->OnCommand(ID_SECTOR_MANAGE));
  EXPECT_EQ(managerFlag, 1);
  EXPECT_EQ(doc.m_bSectorDlgOpen, 0);  // cleared by the way out
  ASSERT_TRUE(frame->OnCommand(ID_WATCH_TYPES));

  StockListItem member{};
  std::snprintf(member.code, sizeof member.code, "600000");
  member.kind = KIND_SH_A;
  // Putting 600000 into a block named "S" is what gives the belonging dialog exactly one row.
  ASSERT_TRUE(doc.m_blockStore.AddNewBlock("S", 2, {member}));
  frame->OnShowStockChart("600000", 12);
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  // The chart command goes through the same sector host, so its dialog is appended after the two
  // frame commands in opened.
  EXPECT_EQ(chart->DoCommand(ID_KV_BELONG_SECTORS), 1);
  EXPECT_EQ(opened, (std::vector<std::string>{"manage", "watch-types", "belong"}));
  EXPECT_EQ(label, "PF(600000)");
  EXPECT_EQ(rows, 1);

  // The data-management sheet ends with the code table, whose add and edit are live.
  bool sawCodeTable = false;
  // Instead of showing the sheet, the runner checks its last tab: a CSymbolContrast page captioned
  // 代码对照 whose add and edit buttons are both enabled.
  frame->DataHost()->runSheet = [&](CSuperviseData& sheet) {
    QWidget* last = sheet.m_tabs->widget(sheet.m_tabs->count() - 1);
    auto* page = dynamic_cast<CSymbolContrast*>(last);
    sawCodeTable = page && sheet.m_tabs->tabText(sheet.m_tabs->count() - 1) == QString::fromUtf8("代码对照") &&
                   page->AddButton()->isEnabled() && page->EditButton()->isEnabled();
  };
  ASSERT_TRUE(frame->OnCommand(ID_DATA_MANAGE));
  EXPECT_TRUE(sawCodeTable);
}

}  // namespace
