// 快捷选股 and 参数优化 offscreen: the close question of a running scheme, 查看, the optimisation
// list applied to the formula, a run with its result text, a stop by the button, the refusal to
// leave while running, OK writing the settings, and a condition taking the optimised values.
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <functional>

#include "controls/edits/numericedit.h"
#include "datastore/prompt_recorder.h"
#include "formula/formularcontent.h"
#include "picking/alarmstore.h"
#include "picking/conditionset.h"
#include "picking/picking_fixture.h"
#include "pickingui/conditiondlgbase.h"
#include "pickingui/paramoptimizedlg.h"
#include "pickingui/pickingui.h"
#include "pickingui/pickprogress.h"
#include "pickingui/quickselectdlg.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "support/qtwait.h"

namespace {

std::string Shown(const QPlainTextEdit* e) { return e->toPlainText().toStdString(); }

class QuickSelect : public ::testing::Test {
 protected:
  zvtest::PromptRecorder prompt;
};

TEST_F(QuickSelect, CloseAsksOnlyWhileRunningAndViewHandsTheStocksOn) {
  int cancels = 0, closings = 0;
  std::vector<std::string> viewed;
  auto make = [&] {
    auto* d = new CQuickSelectDlg();
    d->cancelRun = [&] { ++cancels; };
    d->closing = [&] { ++closings; };
    d->showPicked = [&](const std::vector<StockListItem>& list) {
      for (const StockListItem& s : list) viewed.push_back(s.code);
    };
    d->SetRange(10);
    d->SetPos(4);
    d->show();
    return d;
  };
  // Halfway, No: run and window stay.
  CQuickSelectDlg* d = make();
  prompt.answerYes = false;
  d->close();
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(cancels, 0);
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(zv::GbkToUtf8(prompt.asked[0]), "选股正在执行中，是否取消？");
  // Yes: the run is cancelled and the window goes.
  prompt.answerYes = true;
  d->close();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(closings, 1);
  delete d;

  // Finished without a stock: 查看 stays greyed; closing asks nothing.
  d = make();
  d->SetPos(10);
  d->SetResult({});
  EXPECT_FALSE(d->m_view->isEnabled());
  prompt.asked.clear();
  d->close();
  EXPECT_TRUE(prompt.asked.empty());
  delete d;

  // Finished with stocks: 查看 passes them on and closes without a question.
  d = make();
  d->SetText(zv::Utf8ToGbk("选股结束，共10，已选中2"));
  EXPECT_EQ(d->m_status->text().toStdString(), "选股结束，共10，已选中2");
  d->SetPos(10);
  d->SetResult({MakeStockListItem("600000", 1), MakeStockListItem("000002", 4)});
  ASSERT_TRUE(d->m_view->isEnabled());
  d->m_view->click();
  EXPECT_EQ(viewed, (std::vector<std::string>{"600000", "000002"}));
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->m_pResult, nullptr);
  EXPECT_TRUE(prompt.asked.empty());
  delete d;
}

// The hand-worked stock of the core's optimisation test: c < n buys, best n = 15.
class OptimizeDlg : public zvtest::PickingTest {
 protected:
  void SetUp() override {
    PickingTest::SetUp();
    CPickProgress::SetSliceMs(0);
    AddStock("600100", KIND_SH_A, 16, 17);
    WriteCloses("600100", KIND_SH_A, {10, 12, 11, 13, 12, 15, 14, 28, 17, 16});
    BuySellAdditional a{};
    a.SetDefaults();
    a.buyPrice = 4;
    ASSERT_TRUE(SaveBuySellAdditional(a));
    f = AddFormula(FORMULAR_INDICATOR, "HOLD", "b:c<n,buycase;", {{"n", 12}});
    f->m_block.minValue[0] = 10;
    f->m_block.maxValue[0] = 20;
    f->m_block.step[0] = 1;
    f->m_block.optimize[0] = 1;
    f->m_block.trialFlag = 1;
  }
  void TearDown() override {
    CPickProgress::SetSliceMs(25);
    PickingTest::TearDown();
  }
  std::unique_ptr<CParamOptimizeDlg> Open() {
    auto d = std::make_unique<CParamOptimizeDlg>(doc.get());
    EXPECT_TRUE(d->SetOptimizeTarget(nullptr, nullptr, 0, f, PERIOD_DAY, nullptr, {MakeStockListItem("600100", KIND_SH_A)}));
    d->show();
    d->m_rounds->setText("2");
    d->m_hold->setText("2");
    return d;
  }
  CFormularContent* f = nullptr;
  zvtest::PromptRecorder prompt;
};

TEST_F(OptimizeDlg, ListAppliedRunShowsTheResultAndOkSaves) {
  auto d = Open();
  ASSERT_EQ(d->m_list->rowCount(), 1);
  EXPECT_EQ(d->m_list->item(0, 0)->text().toStdString(), "n");
  EXPECT_EQ(d->m_list->item(0, 1)->text().toStdString(), "1");
  EXPECT_EQ(d->m_list->item(0, 4)->text().toStdString(), "√");
  EXPECT_TRUE(d->m_check->isChecked());
  // The mark toggles; a step beyond half the range is cut to it.
  d->OnListClick(0, 4);
  EXPECT_EQ(d->m_list->item(0, 4)->text().toStdString(), "×");
  d->m_list->item(0, 1)->setText("8");
  ASSERT_TRUE(d->ApplyList());
  EXPECT_EQ(f->m_block.optimize[0], 0);
  EXPECT_EQ(f->m_block.step[0], 5.0f);
  d->OnListClick(0, 4);
  // The step cell edits in place: a numeric edit over the cell, written back when it loses the focus.
  d->OnListClick(0, 1);
  QPointer<CListItemEdit> step = d->m_list->findChild<CListItemEdit*>("1234");
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->text().toStdString(), "8");
  EXPECT_EQ(step->selectedText().toStdString(), "8");
  EXPECT_EQ(step->geometry(), d->m_list->visualItemRect(d->m_list->item(0, 1)));
  QTest::keyClicks(step, "1");  // replaces the selected text
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(step, &out);
  EXPECT_EQ(d->m_list->item(0, 1)->text().toStdString(), "1");
  ASSERT_TRUE(zvtest::WaitFor([&] { return step.isNull(); }, 30000));

  d->m_runButton->click();
  EXPECT_EQ(d->m_done, 1);
  EXPECT_EQ(d->m_runButton->text().toStdString(), "进行优化计算");
  EXPECT_EQ(Shown(d->m_result),
            "优化后的参数为：\nn:15  \n参数：13 \n平均收益：13.71 盈亏系数：75 交易次数：4\n"
            "参数：15 \n平均收益：24.53 盈亏系数：66 交易次数：6\n");
  EXPECT_EQ(f->m_trialValues[0], 15.0f);

  // Rounds outside 2..1000 stop at the controls.
  d->m_rounds->setText("1");
  prompt.asked.clear();
  d->m_runButton->click();
  EXPECT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(d->m_runButton->text().toStdString(), "进行优化计算");

  d->m_rounds->setText("7");
  d->m_hold->setText("3");
  d->OnOK();
  std::string bytes;
  ASSERT_TRUE(zv::ReadWholeFile(zv::StorePath("data\\ParamSetting.par"), bytes));
  ASSERT_EQ(bytes.size(), 256u);
  int32_t v[4];
  std::memcpy(v, bytes.data(), sizeof v);
  EXPECT_EQ(v[1], 7);
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(v[3], 1200);
  EXPECT_TRUE(d->isVisible());  // OK keeps the dialog open
}

TEST_F(OptimizeDlg, ButtonStopsARunAndLeavingWaitsForTheStop) {
  auto d = Open();
  // Pressed again and closed while the run turns the event loop.
  bool triedClose = false;
  QTimer::singleShot(0, d.get(), [&] {
    triedClose = true;
    d->reject();
    EXPECT_TRUE(d->isVisible());
    d->m_runButton->click();
  });
  d->m_runButton->click();
  EXPECT_TRUE(triedClose);
  EXPECT_EQ(d->m_done, 0);
  EXPECT_EQ(Shown(d->m_result), "计算已经取消!");
  EXPECT_FALSE(d->m_check->isChecked());
  ASSERT_FALSE(prompt.asked.empty());
  EXPECT_EQ(zv::GbkToUtf8(prompt.asked[0]), "请先停止计算！");
  d->reject();
  EXPECT_FALSE(d->isVisible());

  // A formula that may not be optimised is refused with its message.
  auto e = Open();
  e->m_list->item(0, 4)->setText("×");
  prompt.asked.clear();
  e->m_runButton->click();
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(zv::GbkToUtf8(prompt.asked[0]), "没有需要优化的参数！");
  EXPECT_EQ(Shown(e->m_result), "计算已经取消!");
}

// A trial value never outlives the dialog unless OK keeps it. A new formula (trial flag off, trial
// values never set) stays as the chart shows it after a refused run, a stopped one, and 取消 after
// a completed one; the formula stamp moves with each change the charts must follow.
TEST_F(OptimizeDlg, TrialValuesGoWithTheDialogUnlessKept) {
  f->m_block.trialFlag = 0;
  auto shown = [&] { return GetFormularParamValue(0, PERIOD_DAY, f, false); };
  struct Case {
    const char* name;
    std::function<void(CParamOptimizeDlg&)> run;
    float during;  // the value shown once the run is over, before the dialog closes
  };
  const Case cases[] = {
      {"no parameter marked",
       [&](CParamOptimizeDlg& d) {
         d.m_list->item(0, 4)->setText("×");
         d.m_runButton->click();
         ASSERT_EQ(prompt.asked.size(), 1u);
         EXPECT_EQ(zv::GbkToUtf8(prompt.asked[0]), "没有需要优化的参数！");
       },
       12},
      {"stopped by the button",
       [&](CParamOptimizeDlg& d) {
         QTimer::singleShot(0, &d, [&d] { d.m_runButton->click(); });
         d.m_runButton->click();
         EXPECT_EQ(Shown(d.m_result), "计算已经取消!");
       },
       12},
      {"completed", [&](CParamOptimizeDlg& d) { d.m_runButton->click(); }, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FormularBlock before = f->m_block;
    prompt.asked.clear();
    auto d = Open();
    EXPECT_FALSE(d->m_check->isChecked());
    const uint64_t opened = doc->FormulaStamp();
    c.run(*d);
    EXPECT_EQ(shown(), c.during);
    EXPECT_EQ(f->m_block.trialFlag, c.during == 15 ? 1 : 0);
    const uint64_t ran = doc->FormulaStamp();
    if (c.during == 15) {
      EXPECT_NE(ran, opened);
    }
    d->reject();
    EXPECT_EQ(shown(), 12);
    EXPECT_EQ(std::memcmp(&f->m_block, &before, sizeof before), 0) << "the list's changes go too";
    if (c.during == 15) {
      EXPECT_NE(doc->FormulaStamp(), ran);
    }
  }

  // OK keeps the values: closing after it leaves them in use.
  auto d = Open();
  d->m_runButton->click();
  d->OnOK();
  d->reject();
  EXPECT_EQ(shown(), 15);
  EXPECT_EQ(f->m_block.trialFlag, 1);
  d.reset();
  EXPECT_EQ(shown(), 15);

  // A new formula kept without a run shows its own values, not trial values never set.
  f->m_block.trialFlag = 0;
  f->m_trialValues[0] = 0;
  d = Open();
  d->m_check->setChecked(true);
  d->OnOK();
  d.reset();
  EXPECT_EQ(f->m_block.trialFlag, 1);
  EXPECT_EQ(shown(), 12);
}

TEST_F(OptimizeDlg, ConditionTakesTheOptimisedValuesOnYes) {
  doc->m_paramSettings.rounds = 2;
  doc->m_paramSettings.holdPeriod = 2;
  ASSERT_TRUE(SaveParamSettings(doc->m_paramSettings));
  PickingUiHooks hooks;
  hooks.runModal = [](QDialog& dlg) {
    auto& d = static_cast<CParamOptimizeDlg&>(dlg);
    d.show();  // the auto-run starts from its timer
    QElapsedTimer t;
    t.start();
    while (!d.m_done && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(d.m_check->isEnabled());
    return static_cast<int>(QDialog::Accepted);
  };
  ConditionItem c{};
  c.kind = COND_INDICATOR;
  zv::CopyGbkField(c.name, sizeof c.name, "HOLD");
  c.periodIndex = CONDITION_DAY_INDEX;
  c.value1Line = c.value2Line = -1;
  c.params[0] = 12;
  const std::vector<StockListItem> stocks{MakeStockListItem("600100", KIND_SH_A)};
  prompt.answerYes = false;
  EXPECT_EQ(CParamOptimizeDlg::OptimizeCondition(doc.get(), hooks, &c, stocks), 0);
  EXPECT_EQ(c.params[0], 12.0f);
  prompt.answerYes = true;
  EXPECT_EQ(CParamOptimizeDlg::OptimizeCondition(doc.get(), hooks, &c, stocks), 1);
  EXPECT_EQ(c.params[0], 15.0f);
  EXPECT_EQ(zv::GbkToUtf8(prompt.asked.back()), "是否使用优化后的参数？");

  // Closed by 取消 as the user ends it: the condition still gets the values, the formula keeps its own.
  f->m_block.trialFlag = 0;
  hooks.runModal = [](QDialog& dlg) {
    auto& d = static_cast<CParamOptimizeDlg&>(dlg);
    d.show();
    EXPECT_TRUE(zvtest::WaitFor([&] { return d.m_done == 1; }, 30000));
    d.reject();
    return static_cast<int>(QDialog::Rejected);
  };
  c.params[0] = 12;
  EXPECT_EQ(CParamOptimizeDlg::OptimizeCondition(doc.get(), hooks, &c, stocks), 1);
  EXPECT_EQ(c.params[0], 15.0f);
  EXPECT_EQ(f->m_block.trialFlag, 0);
  EXPECT_EQ(GetFormularParamValue(0, PERIOD_DAY, f, false), 12.0f);
}

}  // namespace
