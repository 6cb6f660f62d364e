#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QProgressBar>
#include <QTreeWidget>

#include "controls/board_fixture.h"
#include "quoteboard/indicatorcolumndlg.h"
#include "datastore/prompt_recorder.h"
#include "formula/formularcontent.h"
#include "picking/conditionengine.h"
#include "platform/gbk.h"

namespace {

class ColumnDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    Add("MACD", "dif:ema(c,s)-ema(c,l);dea:ema(dif,m);", {{"s", 12}, {"l", 26}, {"m", 9}}, 1);
    Add("HIDDEN", "x:c;", {}, 0);
    Add("VOLX", "v1:vol;v2:ma(vol,5);", {}, 1);
  }
  void TearDown() override {
    for (CFormularContent* f : f_.doc.m_formulaLists[0]) delete f;
    f_.doc.m_formulaLists[0].clear();
  }
  void Add(const std::string& name, const std::string& source, const std::vector<std::pair<std::string, float>>& params,
           int common) {
    auto* f = new CFormularContent();
    f->m_name = name;
    f->m_source = source;
    f->m_description = name + " note";
    f->m_block.commonFlag = common;
    f->m_block.paramCount = static_cast<uint8_t>(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      f->m_paramNames[i] = params[i].first;
      f->m_block.defaultValue[i] = params[i].second;
      f->m_block.minValue[i] = 1;
      f->m_block.maxValue[i] = 100;
    }
    f->ResetPeriodParams();
    f_.doc.m_formulaLists[0].push_back(f);
  }
  zvtest::BoardFixture f_;
  zvtest::PromptRecorder prompts;
};

// An existing column opens on its own line, period and parameters; choosing another indicator
// starts again from its first line, the day period and its defaults; "计算" hands the choices back
// and fills the column's slot of every stock.
TEST_F(ColumnDialog, ExistingColumnKeepsItsChoicesAndComputeHandsThemBack) {
  const int slot = f_.Add("600001", KIND_SH_A);
  ConditionItem item = MakeConditionItem(&f_.doc, -1, "MACD", 1);
  item.periodIndex = 7;
  item.params[0] = 5;
  CIndicatorColumnDlg dlg(&f_.doc, item, 9002, true);
  EXPECT_EQ(dlg.IndicatorList()->topLevelItemCount(), 2);  // the common ones only
  EXPECT_EQ(dlg.IndicatorList()->topLevelItem(1)->text(0), QStringLiteral("VOLX"));
  ASSERT_EQ(dlg.LineBox()->count(), 2);
  EXPECT_EQ(dlg.LineBox()->currentIndex(), 1);
  EXPECT_EQ(dlg.LineBox()->currentText(), QStringLiteral("DEA"));
  EXPECT_EQ(dlg.PeriodBox()->count(), 11);
  EXPECT_EQ(dlg.PeriodBox()->currentIndex(), 7);
  EXPECT_EQ(dlg.Param(0)->value(), 5);
  EXPECT_FALSE(dlg.Param(3)->isVisibleTo(&dlg));

  f_.Stock(slot)->customValues[2] = 77;
  dlg.Param(1)->setValue(30);
  dlg.accept();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_strLineName, "DEA");
  EXPECT_EQ(dlg.m_item.line, 1);
  EXPECT_EQ(dlg.m_item.periodIndex, 7);
  EXPECT_EQ(dlg.m_item.params[1], 30);
  EXPECT_EQ(f_.Stock(slot)->customValues[2], 0);  // computed: no bars give 0

  CIndicatorColumnDlg other(&f_.doc, item, 9002, true);
  QTreeWidgetItem* volx = other.IndicatorList()->topLevelItem(1);
  volx->setSelected(true);
  other.IndicatorList()->setCurrentItem(volx);
  emit other.IndicatorList()->itemClicked(volx, 0);
  EXPECT_EQ(other.LineBox()->currentIndex(), 0);
  EXPECT_EQ(other.LineBox()->currentText(), QStringLiteral("V1"));
  EXPECT_EQ(other.PeriodBox()->currentIndex(), CONDITION_DAY_INDEX);
  other.LineBox()->setCurrentIndex(1);
  other.accept();
  EXPECT_STREQ(other.m_item.name, "VOLX");
  EXPECT_EQ(other.m_item.line, 1);
  EXPECT_EQ(other.m_strLineName, "V2");
}

// Recomputing starts by itself when shown, covers the sector indices too (unlike defining), and
// closes with OK.
TEST_F(ColumnDialog, RecomputeStartsWhenShownAndCoversEveryKind) {
  const int share = f_.Add("600001", KIND_SH_A), sector = f_.Add("8K0001", KIND_SECTOR);
  const ConditionItem item = MakeConditionItem(&f_.doc, -1, "MACD", 0);
  f_.Stock(share)->customValues[5] = f_.Stock(sector)->customValues[5] = 9;
  CIndicatorColumnDlg define(&f_.doc, item, 9005, true);
  define.accept();
  EXPECT_EQ(f_.Stock(share)->customValues[5], 0);
  EXPECT_EQ(f_.Stock(sector)->customValues[5], 9);

  f_.Stock(share)->customValues[5] = 9;
  CIndicatorCalcDlg recalc(&f_.doc, item, 9005);
  EXPECT_EQ(recalc.windowTitle(), QStringLiteral("MACD 技术指标"));
  EXPECT_EQ(recalc.exec(), QDialog::Accepted);
  EXPECT_EQ(f_.Stock(share)->customValues[5], 0);
  EXPECT_EQ(f_.Stock(sector)->customValues[5], 0);
  EXPECT_EQ(recalc.Progress()->value(), 100);
}

// A dialog made after a reversed range was set refuses to compute, says so, and still hands the
// definition back; the range set before it was made is the one it uses.
TEST_F(ColumnDialog, ReversedRangeIsRefusedWithAMessage) {
  const int share = f_.Add("600001", KIND_SH_A);
  const int32_t from = 2000000, to = 1000000;
  f_.doc.m_columnPeriod.Select(1, &from, &to);
  CIndicatorColumnDlg dlg(&f_.doc, MakeConditionItem(&f_.doc, -1, "MACD", 0), 9001, true);
  f_.doc.m_columnPeriod = InitialIndicatorColumnPeriod();
  EXPECT_EQ(dlg.m_period.mode, 1);
  f_.Stock(share)->customValues[1] = 9;
  dlg.accept();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(f_.Stock(share)->customValues[1], 9);
  EXPECT_EQ(prompts.asked, std::vector<std::string>{zv::Utf8ToGbk("请重新设置时间段！")});
  EXPECT_STREQ(dlg.m_item.name, "MACD");
}

}  // namespace
