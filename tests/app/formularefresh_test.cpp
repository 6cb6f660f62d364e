// 公式管理 and the open charts: a formula changed or deleted in the manager is what the charts
// draw once the manager is closed.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <functional>
#include <memory>
#include <string>

#include "app/formulahost.h"
#include "app/mainframe.h"
#include "app_support.h"
#include "datastore/document/plimodoc.h"
#include "formula/formulaedit.h"
#include "formula/formulalib.h"
#include "formulaui/formulareditdlg.h"
#include "formulaui/formularmanagerdlg.h"
#include "formulaui/formulartreectrl.h"
#include "formulaui/functionpick.h"
#include "support/tempdir.h"
#include "taview/klineshowview.h"

namespace {

class FormulaRefreshFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    apptest::App();
    ASSERT_EQ(apptest::PrepareFrameRoot(root.path()), "");
    frame = apptest::CreateOfflineFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(apptest::StartOffline(*frame));
  }
  void TearDown() override { frame.reset(); }
  // Runs the manager with the formula selected; act works in it before 关闭. An editor the manager
  // opens gets the text source.
  void InManager(CFormularContent* f, const std::function<void(CFormularManagerDlg&)>& act,
                 const std::string& source = {}) {
    frame->FormulaHost().Ui().runDialog = [&](QDialog& d) {
      if (auto* manager = dynamic_cast<CFormularManagerDlg*>(&d)) {
        manager->Tree()->SelectFormular(f);
        act(*manager);
        manager->OnOK();
        return manager->result();
      }
      auto& editor = dynamic_cast<CFormularEditDlg&>(d);
      editor.TextEdit()->setPlainText(QString::fromStdString(source));
      editor.OnOK();
      return editor.result();
    };
    frame->FormulaHost().OpenManager();
    frame->FormulaHost().Ui().runDialog = nullptr;
  }
  // The chart's window 1 line J at the last bar over the bar's close; -1 without the line.
  static float JOverClose(CPlimoKlineShowView* v) {
    v->ComposePicture();
    const CVekKlineShowKline& k = *v->Kline();
    if (k.m_lines[1].m_count != 1 || k.m_lineNames[1][0] != "j" || v->m_barCount < 1) return -1;
    const int last = v->m_barCount - 1;
    return k.m_lines[1].m_line[0].m_values[last] / v->m_pBars[static_cast<size_t>(last)].close;
  }

  zvtest::TempRoot root;
  apptest::Recorder prompt;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(FormulaRefreshFrameTest, ChartsDrawWhatTheManagerLeft) {
  CPlimoDoc& doc = frame->Stores().Doc();
  doc.m_stockData.AddOrRenameStock("600000", "A", "", KIND_SH_A);
  ASSERT_TRUE(apptest::WriteMovingDays(doc.KlineFiles(), "600000", KIND_SH_A, 60, 2020, 3, 2));
  FormularEditState s;
  s.editKind = EDIT_KIND_INDICATOR;
  s.name = "MYJ";
  s.source = "J:CLOSE*2;";
  ASSERT_EQ(StoreFormular(doc.m_formulaLists[FORMULAR_INDICATOR], s, &doc).status, FormularStoreStatus::Stored);
  frame->OnShowStockChart("600000", 12);
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  chart->ShowIndicator("MYJ", 1, false);
  ASSERT_FLOAT_EQ(JOverClose(chart), 2);

  InManager(
      FindFormula(&doc, FORMULAR_INDICATOR, "MYJ"), [](CFormularManagerDlg& m) { m.OnModifyFormular(); }, "J:CLOSE*3;");
  EXPECT_FLOAT_EQ(JOverClose(chart), 3);

  prompt.answers.push_back(zv::PA_YES);  // 是否真的删除公式？
  InManager(FindFormula(&doc, FORMULAR_INDICATOR, "MYJ"), [](CFormularManagerDlg& m) { m.OnDeleteFormular(); });
  ASSERT_EQ(FindFormula(&doc, FORMULAR_INDICATOR, "MYJ"), nullptr);
  EXPECT_FLOAT_EQ(JOverClose(chart), -1);
  EXPECT_EQ(chart->Kline()->m_lines[1].m_count, 0);
}

}  // namespace
