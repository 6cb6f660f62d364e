// 条件选股指示 offscreen: its refusals, and 确定 handing the conditions, targets and the side to
// the chart's indication and its file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "datastore/prompt_recorder.h"
#include "formulaui/formulartreectrl.h"
#include "picking/picking_fixture.h"
#include "picking/pickindicate.h"
#include "pickingui/pickindicatedlg.h"
#include "pickingui/pickingui.h"
#include "platform/gbk.h"
#include "platform/paths.h"

namespace {

class PickIndicateDialog : public zvtest::PickingTest {
 protected:
  void SetUp() override {
    PickingTest::SetUp();
    up = AddFormula(FORMULAR_CONDITION, "UP", "c>ref(c,1);");
    indication = std::make_unique<CPickIndication>(doc.get());
  }
  // Gives the newest recorded prompt converted from GBK to UTF-8, or an empty string when nothing
  // was asked, so tests can compare it with plain UTF-8 literals.
  std::string Last() const { return prompt.asked.empty() ? std::string() : zv::GbkToUtf8(prompt.asked.back()); }

  zvtest::PromptRecorder prompt;
  std::unique_ptr<CPickIndication> indication;
  CFormularContent* up = nullptr;
};

// Each refusal must leave no trace: OnOK returns false, the prompt carries the case's message, the
// indication holds no conditions and nothing is written at CPickIndication::FilePath().
TEST_F(PickIndicateDialog, RefusesWithoutConditionOrWithBadTargets) {
  struct Case {
    const char* what;
    bool withCondition;
    const char *period, *profit, *message;
  } cases[] = {
      {"no condition", false, "20", "10", "请先选择指标"},
      {"negative profit", true, "20", "-1", "目标利润不能为负"},
      {"profit not a number", true, "20", "x", "目标利润不能为负"},
      {"period zero", true, "0", "10", "目标周期应为大于0的整数"},
      {"period empty", true, "", "10", "目标周期应为大于0的整数"},
  };
  // Each case gets a new dialog so that one case's conditions and edits cannot carry into the
  // next.
  for (const Case& c : cases) {
    CPickIndicateDlg dlg(doc.get(), PickingUiHooks{}, *indication, "600000", KIND_SH_A);
    // Only the cases that need a condition get one, so the first case reaches the
    // missing-condition check while the others reach the target checks.
    if (c.withCondition) dlg.m_conditions = {MakeConditionItem(doc.get(), COND_SCREEN, "UP")};
    dlg.m_periodEdit->setText(QString::fromUtf8(c.period));
    dlg.m_profitEdit->setText(QString::fromUtf8(c.profit));
    EXPECT_FALSE(dlg.OnOK()) << c.what;
    EXPECT_EQ(Last(), c.message) << c.what;
    EXPECT_TRUE(indication->m_conditions.empty()) << c.what;
    EXPECT_FALSE(zv::FileExists(CPickIndication::FilePath())) << c.what;
  }
}

// The dialog opens with period 20 and profit 10 and with the stock it was given as its only
// target. Every choice made here must reach the indication after OnOK: the sell side, or (m_andOr
// 1), period 7 and profit 2.5.
TEST_F(PickIndicateDialog, OkHandsEverythingToTheIndicationAndItsFile) {
  CPickIndicateDlg dlg(doc.get(), PickingUiHooks{}, *indication, "600000", KIND_SH_A);
  EXPECT_EQ(dlg.m_periodEdit->text(), "20");
  EXPECT_EQ(dlg.m_profitEdit->text(), "10");
  ASSERT_EQ(dlg.m_stocks.size(), 1u);
  EXPECT_STREQ(dlg.m_stocks[0].code, "600000");
  dlg.m_sellRadio->setChecked(true);
  EXPECT_EQ(dlg.m_defaultSide, 1);  // conditions added now are sell conditions
  ConditionItem c = MakeConditionItem(doc.get(), COND_SCREEN, "UP");
  c.side = 1;
  dlg.m_conditions = {c};
  dlg.m_orRadio->setChecked(true);
  dlg.m_periodEdit->setText("7");
  dlg.m_profitEdit->setText("2.5");
  dlg.m_selectedOnly->setChecked(true);
  ASSERT_TRUE(dlg.OnOK());
  // Streaming Last() shows any prompt that did appear if the expectation fails.
  EXPECT_TRUE(prompt.asked.empty()) << Last();
  EXPECT_EQ(doc->m_indicateSelectedOnly, 1);
  ASSERT_EQ(indication->m_conditions.size(), 1u);
  EXPECT_EQ(indication->m_conditions[0].side, 1);
  EXPECT_EQ(indication->m_andOr, 1);
  EXPECT_EQ(indication->m_targetPeriod, 7);
  EXPECT_FLOAT_EQ(indication->m_targetProfit, 2.5f);

  // A separate CPickIndication that loads from the file proves the values were written out, not
  // only kept in memory.
  CPickIndication back;
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.m_targetPeriod, 7);
  EXPECT_EQ(back.m_andOr, 1);

  // Opened again, the dialog shows the indication's conditions.
  CPickIndicateDlg again(doc.get(), PickingUiHooks{}, *indication, "600000", KIND_SH_A);
  EXPECT_EQ(again.m_conditions.size(), 1u);
  EXPECT_TRUE(again.m_orRadio->isChecked());
}

// The same formula as a buy and as a sell condition: both are kept, and their lines say which
// side each is.
TEST_F(PickIndicateDialog, ListLinesTellBuyFromSell) {
  // The same formula is added once on each side, with the side switched between the two adds, and
  // neither add is refused as a duplicate.
  CPickIndicateDlg dlg(doc.get(), PickingUiHooks{}, *indication, "600000", KIND_SH_A);
  dlg.m_tree->SelectFormular(up);
  dlg.OnAddCondition();
  dlg.m_sellRadio->setChecked(true);
  dlg.OnAddCondition();
  EXPECT_TRUE(prompt.asked.empty()) << Last();
  ASSERT_EQ(dlg.m_conditions.size(), 2u);
  EXPECT_EQ(dlg.m_conditions[0].side, 0);
  EXPECT_EQ(dlg.m_conditions[1].side, 1);
  ASSERT_EQ(dlg.m_conditionList->count(), 2);
  // The expected text is the side word, the formula name, the period name and a trailing space.
  EXPECT_EQ(dlg.m_conditionList->item(0)->text().toStdString(), "买入 UP 日线 ");
  EXPECT_EQ(dlg.m_conditionList->item(1)->text().toStdString(), "卖出 UP 日线 ");
}

}  // namespace
