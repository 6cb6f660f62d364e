// The picking and back-test dialogs offscreen over a fixture market: the base dialog's
// refusals, a pick to the board and into a named list, a stop that keeps its partial result,
// the back-test's checks, and a back-test whose trades are worked out by hand below.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>

#include "controls/misc/helpfile.h"
#include "controls/misc/iconlistbox.h"
#include "controls/uitext.h"
#include "datastore/files/conditionblock.h"
#include "datastore/files/investbook.h"
#include "datastore/prompt_recorder.h"
#include "formulaui/formulartreectrl.h"
#include "formulaui/formulaui.h"
#include "formulaui/paramrichedit.h"
#include "picking/picking_fixture.h"
#include "pickingui/additionaldlg.h"
#include "pickingui/formulapickdlgs.h"
#include "pickingui/pickingui.h"
#include "pickingui/pickprogress.h"
#include "pickingui/picktestdlg.h"
#include "pickingui/picktestresultdlg.h"
#include "pickingui/stockpickdlg.h"
#include "platform/paths.h"
#include "quoteboard/conditionlists.h"
#include "support/fakewizard.h"

namespace {

using zvtest::PickDay;

class PickingUi : public zvtest::PickingTest {
 protected:
  // The slice time is static, so it is set to 0 ms here and put back to 25 ms in TearDown, which
  // keeps the setting from carrying into other tests.
  void SetUp() override {
    PickingTest::SetUp();
    CPickProgress::SetSliceMs(0);
    // Each call replaces the set of shown codes and counts itself, so shown holds only the latest
    // list sent to the board.
    showPicked = [this](const std::vector<StockListItem>& list) {
      shown.clear();
      for (const StockListItem& s : list) shown.insert(s.code);
      ++showCount;
    };
  }
  void TearDown() override {
    // Clearing runModal first makes the hooks fall back to exec() before the base fixture tears
    // down the document.
    runModal = nullptr;
    CPickProgress::SetSliceMs(25);
    PickingTest::TearDown();
  }
  static void Select(CConditionDlgBase& d, CFormularContent* f) { d.m_tree->SelectFormular(f); }
  // Selects a tree root by its item data rather than a formula, for example -1 -
  // FORMULAR_CONDITION for the condition root.
  static void SelectRoot(CConditionDlgBase& d, qint64 data) {
    d.m_tree->setCurrentItem(d.m_tree->FindItemByData(data));
  }
  std::string Last() const { return prompt.asked.empty() ? std::string() : zv::GbkToUtf8(prompt.asked.back()); }

  zvtest::PromptRecorder prompt;
  std::set<std::string> shown;
  int showCount = 0;
  PickedStocksFn showPicked;  // handed to the picking dialogs the tests build
  // The dialogs keep a copy of their hooks: these reach the test's current modal runner.
  std::function<int(QDialog&)> runModal;
  // Only the first hook is filled: it sends every modal dialog through runModal when a test sets
  // one, or through exec() otherwise.
  PickingUiHooks hooks{[this](QDialog& d) { return runModal ? runModal(d) : d.exec(); }, {}, {}};
};

// 40 closes: falling, then a jump on the last bar when cross is set (ma5 crosses ma20 today).
std::vector<float> Closes(bool cross) {
  std::vector<float> v;
  // The close falls by 0.1 per bar, from 20.0 at k = 0 down to 16.2 at k = 38.
  for (int k = 0; k < 39; ++k) v.push_back(20.0f - 0.1f * k);
  // Without the cross, the last close keeps the same 0.1 step (16.1), so only stocks given the
  // jump to 40 can cross.
  v.push_back(cross ? 40.0f : 16.1f);
  return v;
}

class PickingMarket : public PickingUi {
 protected:
  void SetUp() override {
    PickingUi::SetUp();
    // Sixty stocks that alternate between the two A-share kinds; every third one (i = 0, 3, …,
    // 57), 20 stocks in all, gets the crossing closes.
    for (int i = 0; i < kStocks; ++i) {
      const int kind = i % 2 ? KIND_SZ_A : KIND_SH_A;
      AddStock(Code(i), kind, 10, 10);
      WriteCloses(Code(i), kind, Closes(i % 3 == 0));
    }
    xma = AddFormula(FORMULAR_CONDITION, "XMA", "cross(ma(c,n),ma(c,m));", {{"n", 5}, {"m", 20}});
  }
  static std::string Code(int i) {
    char buf[16];
    // Odd indexes become Shenzhen codes and even ones Shanghai codes; for example i = 3 gives
    // "001003" and i = 2 gives "600002".
    std::snprintf(buf, sizeof buf, "%06d", i % 2 ? 1000 + i : 600000 + i);
    return buf;
  }
  // Builds the expected pick with the same every-third rule the fixture used to write the jumps.
  std::set<std::string> Crossing() const {
    std::set<std::string> s;
    for (int i = 0; i < kStocks; i += 3) s.insert(Code(i));
    return s;
  }
  static constexpr int kStocks = 60;
  CFormularContent* xma = nullptr;
};

TEST_F(PickingMarket, BaseDialogRefusals) {
  CFormularContent* macd = AddFormula(FORMULAR_INDICATOR, "MYMACD", "DIF:ema(c,s)-ema(c,l);DEA:ema(DIF,9);",
                                      {{"s", 12}, {"l", 26}});
  // The alarm formula's two default values are saved here and put back after the loop, because the
  // cases below change them.
  CFormularContent* alarm = BuildAlarmFormula(0);
  const float keep0 = alarm->m_block.defaultValue[0], keep1 = alarm->m_block.defaultValue[1];
  auto alarmValues = [&](float lo, float hi) {
    alarm->m_block.defaultValue[0] = lo;
    alarm->m_block.defaultValue[1] = hi;
    // ResetPeriodParams is called after each change so that the formula uses the new values.
    alarm->ResetPeriodParams();
  };
  struct Case {
    const char* what;
    std::function<void(CStockPickDlg&)> act;
    const char* message;  // "" none
    size_t conditions;    // afterwards
  };
  // Each case gives the action, the last prompt it should leave ("" when none) and how many
  // conditions the list should then hold.
  const std::vector<Case> cases = {
      {"a root, not a formula",
       [&](CStockPickDlg& d) {
         SelectRoot(d, -1 - FORMULAR_CONDITION);
         d.OnAddCondition();
       },
       "请选择一个条件组合", 0},
      {"the same condition twice",
       [&](CStockPickDlg& d) {
         Select(d, xma);
         d.OnAddCondition();
         // The second add of the unchanged condition is refused, so the list stays at one.
         d.OnAddCondition();
       },
       "指标已选入,请选择其他指标或改变参数!", 1},
      {"another period is another condition",
       [&](CStockPickDlg& d) {
         Select(d, xma);
         d.OnAddCondition();
         // The period box holds GBK text, so the UTF-8 literal is converted first.
         d.m_periodBox->setCurrentText(zv::UiText(zv::Utf8ToGbk("周线")));
         d.OnAddCondition();
       },
       "", 2},
      {"another value is another condition",
       [&](CStockPickDlg& d) {
         Select(d, macd);
         d.m_relationBox->setCurrentIndex(REL_ABOVE);
         d.m_value1->setEditText("0");
         d.OnAddCondition();
         // Values 0 and 0.5 give two separate conditions.
         d.m_value1->setEditText("0.5");
         d.OnAddCondition();
       },
       "", 2},
      {"price alert 20 / 10",
       [&](CStockPickDlg& d) {
         // A low of 20 above a high of 10 is refused; the next case, 10 and 20, is accepted.
         alarmValues(20, 10);
         d.m_tree->AddSpecialRoot(COND_PRICE_ALARM, false);
         SelectRoot(d, COND_PRICE_ALARM);
         d.OnAddCondition();
       },
       "指标参数设置不合理！", 0},
      {"price alert 10 / 20",
       [&](CStockPickDlg& d) {
         alarmValues(10, 20);
         d.m_tree->AddSpecialRoot(COND_PRICE_ALARM, false);
         SelectRoot(d, COND_PRICE_ALARM);
         d.OnAddCondition();
       },
       "", 1},
      {"delete without a selection",
       [&](CStockPickDlg& d) {
         d.m_conditionList->setCurrentRow(-1);
         d.OnDeleteCondition();
       },
       "请选择要删除的指标!", 0},
      {"a pick without a condition",
       [&](CStockPickDlg& d) {
         // With only a root selected there is no condition to use, so the pick is refused before
         // it starts.
         SelectRoot(d, -1 - FORMULAR_CONDITION);
         d.OnPick();
       },
       "请先选择指标", 0},
      {"an empty value reads as 0, not refused",
       [&](CStockPickDlg& d) {
         Select(d, macd);
         d.m_value1->setEditText("");
         d.OnAddCondition();
       },
       "", 1},
  };
  // Each case runs on a new dialog with the prompt record cleared, so only that case's last prompt
  // is compared. The list widget's row count must match the stored conditions.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prompt.asked.clear();
    CStockPickDlg d(doc.get(), hooks, nullptr, nullptr, showPicked);
    c.act(d);
    EXPECT_EQ(Last(), c.message);
    EXPECT_EQ(d.m_conditions.size(), c.conditions);
    EXPECT_EQ(d.m_conditionList->count(), static_cast<int>(c.conditions));
  }
  alarmValues(keep0, keep1);
}

TEST_F(PickingMarket, ConditionTextAndSignalLine) {
  CFormularContent* macd = AddFormula(FORMULAR_INDICATOR, "MYMACD", "DIF:ema(c,s)-ema(c,l);DEA:ema(DIF,9);",
                                      {{"s", 12}, {"l", 26}});
  CStockPickDlg d(doc.get(), hooks, nullptr, nullptr, showPicked);
  Select(d, macd);
  // The two entries come from the formula's two output lines, DIF and DEA.
  ASSERT_EQ(d.m_lineBox->count(), 2);
  EXPECT_FALSE(d.m_lineBox->isHidden());
  d.m_relationBox->setCurrentIndex(REL_CROSS_UP);
  d.m_value1->setCurrentIndex(1);  // the line DEA stands for 参数1
  EXPECT_TRUE(d.m_value2->isHidden());
  d.OnAddCondition();
  ASSERT_EQ(d.m_conditions.size(), 1u);
  EXPECT_EQ(d.m_conditions[0].value1Line, 1);
  // The condition text is the name with its parameters (12,26), then the period, then the relation
  // written as line against line.
  EXPECT_EQ(d.m_conditionList->item(0)->text().toStdString(), "MYMACD(12,26) 日线 DIF上穿DEA");
  d.m_relationBox->setCurrentIndex(REL_BETWEEN);
  // The second value box only appears for the between relation.
  EXPECT_FALSE(d.m_value2->isHidden());

  // A screening formula hides the line and relation boxes.
  Select(d, xma);
  EXPECT_TRUE(d.m_lineBox->isHidden());
  EXPECT_TRUE(d.m_relationBox->isHidden());
  EXPECT_FALSE(d.m_periodBox->isHidden());
}

TEST_F(PickingMarket, PickToTheBoardIsExactlyTheCrossingStocks) {
  CStockPickDlg d(doc.get(), hooks, nullptr, nullptr, showPicked);
  // The dialog starts with all 60 stocks in its range.
  EXPECT_EQ(d.m_totalCount, kStocks);
  Select(d, xma);
  d.OnAddCondition();
  d.OnPick();
  EXPECT_EQ(showCount, 1);
  EXPECT_EQ(shown, Crossing());
  EXPECT_FALSE(d.m_stopped);
  // After a full run, done shows all 60 stocks, picked shows the 20 crossing ones, and the button
  // and status return to their idle text.
  EXPECT_EQ(d.m_doneEdit->text().toInt(), kStocks);
  EXPECT_EQ(d.m_pickedEdit->text().toInt(), static_cast<int>(Crossing().size()));
  EXPECT_EQ(d.m_pickButton->text().toStdString(), "执行选股");
  EXPECT_TRUE(d.m_status->text().contains(QString::fromUtf8("选股完成")));
}

// With nothing added to the list, the pick uses the condition selected in the tree and does not
// add it to the list.
TEST_F(PickingMarket, EditedConditionAloneWhenTheListIsEmpty) {
  CStockPickDlg d(doc.get(), hooks, nullptr, nullptr, showPicked);
  Select(d, xma);
  d.OnPick();
  EXPECT_EQ(shown, Crossing());
  EXPECT_TRUE(d.m_conditions.empty());
}

TEST_F(PickingMarket, StopKeepsThePartialResultAndSaysSo) {
  CStockPickDlg d(doc.get(), hooks, nullptr, nullptr, showPicked);
  Select(d, xma);
  d.OnAddCondition();
  // The stop arrives from the event loop the run turns after its first stock.
  QTimer::singleShot(0, &d, [&d] { d.OnPick(); });
  // Calling OnPick again while a run is going stops it, which the expectations below check.
  d.OnPick();
  EXPECT_TRUE(d.m_stopped);
  // The run stopped after one stock; Code(0) crosses, so it is the only stock shown.
  EXPECT_EQ(d.m_doneCount, 1);
  EXPECT_EQ(showCount, 1);  // the stocks found so far still go to the board
  EXPECT_EQ(shown, std::set<std::string>{Code(0)});
  EXPECT_TRUE(d.m_status->text().contains(QString::fromUtf8("选股已停止"))) << d.m_status->text().toStdString();
  EXPECT_FALSE(d.m_status->text().contains(QString::fromUtf8("完成")));
  EXPECT_EQ(d.m_running, 0);
  // The next run starts from the first stock and completes.
  d.OnPick();
  EXPECT_FALSE(d.m_stopped);
  EXPECT_EQ(shown, Crossing());
}

// "../up" is refused before any file or list exists: nothing is shown and no condition block is
// made.
TEST_F(PickingMarket, ResultListNameIsCheckedBeforeItBecomesAFile) {
  CStockPickDlg d(doc.get(), hooks, nullptr, nullptr, showPicked);
  Select(d, xma);
  d.OnAddCondition();
  d.m_target->setEditText("../up");
  d.OnPick();
  EXPECT_EQ(Last(), "条件选股名字不能含有路径字符或控制字符！");
  EXPECT_EQ(showCount, 0);
  EXPECT_TRUE(doc->m_conditionBlocks.empty());

  d.m_target->setEditText(QString::fromUtf8("金叉"));
  d.OnPick();
  ASSERT_EQ(doc->m_conditionBlocks.size(), 1u);
  EXPECT_EQ(zv::GbkToUtf8(doc->m_conditionBlocks[0]->m_strName), "金叉");
  // The saved list holds the 20 crossing stocks.
  EXPECT_EQ(doc->m_conditionBlocks[0]->m_items.size(), Crossing().size());
  // The new list is offered to the set operations.
  EXPECT_GE(d.m_setA->findText(QString::fromUtf8("金叉")), 0);
}

TEST_F(PickingMarket, SetOperationsOverStoredLists) {
  // Builds stored lists by fixture index, using the same kind rule as the market: odd indexes are
  // Shenzhen, even ones Shanghai.
  auto list = [](std::initializer_list<int> idx) {
    std::vector<StockListItem> v;
    for (int i : idx) v.push_back(MakeStockListItem(Code(i), i % 2 ? KIND_SZ_A : KIND_SH_A));
    return v;
  };
  CStockPickDlg d(doc.get(), hooks, nullptr, nullptr, showPicked);
  ASSERT_EQ(SaveConditionResult(*doc, list({0, 1, 2}), zv::Utf8ToGbk("甲")), ConditionSaveResult::Saved);
  ASSERT_EQ(SaveConditionResult(*doc, list({2, 3}), zv::Utf8ToGbk("乙")), ConditionSaveResult::Saved);
  // The combos only list stored lists once they are refilled after the saves.
  d.FillListCombos();
  d.m_setA->setCurrentText(QString::fromUtf8("甲"));
  d.m_setB->setCurrentText(QString::fromUtf8("乙"));
  struct Case {
    int op;
    std::vector<int> expect;
  };
  // Lists A = {0,1,2} and B = {2,3}: operation 0 gives {0,1,2,3}, operation 1 gives {0,1} (A
  // without B) and operation 2 gives {2}. Each result is expected in list A's order, followed by
  // B's new item.
  for (const Case& c : std::vector<Case>{{0, {0, 1, 2, 3}}, {1, {0, 1}}, {2, {2}}}) {
    d.m_setOp->setCurrentIndex(c.op);
    d.OnSetOperation();
    std::vector<std::string> got, want;
    for (const StockListItem& s : d.m_setResult) got.push_back(s.code);
    for (int i : c.expect) want.push_back(Code(i));
    EXPECT_EQ(got, want) << c.op;
    EXPECT_EQ(d.m_setList->count(), static_cast<int>(want.size()));
  }
  EXPECT_EQ(d.m_setList->item(0)->text().left(6).toStdString(), Code(2));
  // shown holds only the latest showPicked call, so this checks what the last operation, the
  // intersection, sent.
  EXPECT_EQ(shown, std::set<std::string>{Code(2)});  // 显示牌: the intersection on the board
}

TEST_F(PickingUi, BackTestChecks) {
  AddStock("600000", KIND_SH_A, 10, 10);
  WriteCloses("600000", KIND_SH_A, Closes(true));
  CFormularContent* up = AddFormula(FORMULAR_CONDITION, "UP", "c>ref(c,1);");
  // The times are taken from the fixture's clock, so future and past are judged against it.
  const QDateTime now = QDateTime::fromSecsSinceEpoch(clock.Now());
  struct Case {
    QDateTime start, end;
    const char* profit;
    const char* period;
    const char* message;
  };
  // Case by case: an end before the start, a start one hour ahead, and an end one hour ahead. An
  // empty or negative profit is refused with the negative-profit message, and a period of 0, empty
  // or 2.5 is refused.
  const QDateTime past = now.addDays(-100), earlier = now.addDays(-200);
  const std::vector<Case> cases = {
      {past, earlier, "10", "20", "时间设置颠倒，请重新设置！"},
      {now.addSecs(3600), now.addSecs(7200), "10", "20", "开始时间设置错误，请重新设置！"},
      {past, now.addSecs(3600), "10", "20", "结束时间设置错误，请重新设置！"},
      {earlier, past, "-1", "20", "目标利润不能为负"},
      {earlier, past, "", "20", "目标利润不能为负"},
      {earlier, past, "10", "0", "目标周期应为大于0的整数"},
      {earlier, past, "10", "", "目标周期应为大于0的整数"},
      {earlier, past, "10", "2.5", "目标周期应为大于0的整数"},
  };
  int resultRuns = 0;
  // Counts any result dialog, so the test can show that none opened for a refused run.
  runModal = [&](QDialog&) {
    ++resultRuns;
    return 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    prompt.asked.clear();
    // A new dialog per case leaves no results from an earlier case to hide a refusal.
    CPickTestDlg d(doc.get(), hooks);
    Select(d, up);
    d.m_startEdit->setDateTime(c.start);
    d.m_endEdit->setDateTime(c.end);
    d.m_profitEdit->setText(c.profit);
    d.m_periodEdit->setText(c.period);
    d.OnTest();
    EXPECT_EQ(Last(), c.message);
    // After a refusal, running is back to 0 and there are no results.
    EXPECT_EQ(d.running, 0);
    EXPECT_TRUE(d.m_testResults.empty());
  }
  EXPECT_EQ(resultRuns, 0);
}

// 买入/卖出 are one of two, apart from the and/or choice.
TEST_F(PickingUi, BackTestSideIsOneOfTwo) {
  CPickTestDlg d(doc.get(), hooks);
  d.show();
  struct Step {
    QAbstractButton* click;
    bool buy, sell;
    int side;
  };
  // Expected states, step by step: opened on buy, then sell clicked twice and still sell. Clicking
  // or leaves the side alone. Buy is clicked twice and stays buy. Clicking and leaves it on buy.
  // m_defaultSide follows the side each time.
  const Step steps[] = {{nullptr, true, false, 0},         {d.m_sellRadio, false, true, 1},
                        {d.m_sellRadio, false, true, 1},   {d.m_orRadio, false, true, 1},
                        {d.m_buyRadio, true, false, 0},    {d.m_buyRadio, true, false, 0},
                        {d.m_andRadio, true, false, 0}};
  for (const Step& s : steps) {
    const std::string what = s.click ? s.click->text().toStdString() : "opened";
    if (s.click) QTest::mouseClick(s.click, Qt::LeftButton);
    EXPECT_EQ(d.m_buyRadio->isChecked(), s.buy) << what;
    EXPECT_EQ(d.m_sellRadio->isChecked(), s.sell) << what;
    EXPECT_EQ(d.m_defaultSide, s.side) << what;
  }
  EXPECT_TRUE(d.m_andRadio->isChecked());
}

// The back-test's optimisation switch is hidden: the window offers no 加入条件时优化参数, and a
// condition added over a stock range goes into the list as edited, with no optimisation run.
TEST_F(PickingUi, BackTestOffersNoOptimisationOnAdding) {
  AddStock("600000", KIND_SH_A, 10, 10);
  WriteCloses("600000", KIND_SH_A, Closes(true));
  CFormularContent* up = AddFormula(FORMULAR_CONDITION, "UP", "c>ref(c,1);");
  int modalRuns = 0;
  runModal = [&](QDialog&) {
    ++modalRuns;
    return 0;
  };
  CPickTestDlg d(doc.get(), hooks);
  d.show();
  // The dialog has to be shown and exposed before isVisible can tell hidden check boxes apart.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  for (QCheckBox* box : d.findChildren<QCheckBox*>())
    EXPECT_FALSE(box->isVisible() && box->text() == QString::fromUtf8("加入条件时优化参数")) << box->objectName().toStdString();
  ASSERT_FALSE(d.m_stocks.empty());
  Select(d, up);
  d.OnAddCondition();
  EXPECT_EQ(d.m_conditions.size(), 1u);
  // No modal run and no prompt: adding over a stock range starts no optimisation dialog.
  EXPECT_EQ(modalRuns, 0);
  EXPECT_TRUE(prompt.asked.empty());
}

// The remembered end starts as the program's start time; 条件选股 (date pickers without a time)
// closed on that day leaves it there, so a morning's first 测试 is not refused as ending at noon.
TEST_F(PickingUi, BackTestEndsAtTheRememberedStartTimeAfterThePickingDialog) {
  AddStock("600000", KIND_SH_A, 10, 10);
  WriteCloses("600000", KIND_SH_A, Closes(true));
  CFormularContent* up = AddFormula(FORMULAR_CONDITION, "UP", "c>ref(c,1);");
  // RememberedEndDate() is a stored value shared across dialogs, so it is saved here and restored
  // at the end.
  const int32_t savedEnd = RememberedEndDate();
  // Sixty seconds before the clock's now; the fixture's now is a morning, as the trailing comment
  // notes.
  const int32_t started = static_cast<int32_t>(clock.Now()) - 60;  // a morning, before noon
  RememberedEndDate() = started;
  {
    CStockPickDlg pick(doc.get(), hooks, nullptr, nullptr, showPicked);
    pick.m_closeButton->click();  // 关闭
  }
  EXPECT_EQ(RememberedEndDate(), started);
  runModal = [](QDialog&) { return 0; };
  CPickTestDlg d(doc.get(), hooks);
  // The back-test's end is no later than the remembered time and at most a minute before it, so
  // OnTest is not refused for an end in the future.
  EXPECT_LE(d.m_endEdit->dateTime().toSecsSinceEpoch(), started);
  EXPECT_GT(d.m_endEdit->dateTime().toSecsSinceEpoch(), started - 60);
  Select(d, up);
  prompt.asked.clear();
  d.OnTest();
  EXPECT_EQ(Last(), "");
  // One result, for the single stock.
  EXPECT_EQ(d.m_testResults.size(), 1u);
  // Another end date chosen there is that day's noon, as the picking run reads it.
  {
    CStockPickDlg pick(doc.get(), hooks, nullptr, nullptr, showPicked);
    pick.m_endEdit->setDate(QDate(2029, 6, 1));
    pick.m_closeButton->click();  // 关闭
  }
  // A newly picked date is stored as 12:00 on that day.
  EXPECT_EQ(RememberedEndDate(), QDateTime(QDate(2029, 6, 1), QTime(12, 0)).toSecsSinceEpoch());
  RememberedEndDate() = savedEnd;
}

TEST_F(PickingUi, AdditionalConditionsBarLimitAndFile) {
  struct Case {
    const char* bars;
    bool accepted;
  };
  // Blank, 10001, -1 and x are all refused with the same 0–10000 message; only 15 is accepted.
  for (const Case& c : std::vector<Case>{{"", false}, {"10001", false}, {"-1", false}, {"x", false}, {"15", true}}) {
    SCOPED_TRACE(c.bars);
    prompt.asked.clear();
    CPickTestDlg owner(doc.get(), hooks);
    // Fields the dialog does not edit are filled with marker values (0x5A bytes and an other price
    // of 7) to show that saving writes them back unchanged.
    std::memset(owner.m_buySellAdditional.reserved2, 0x5A, sizeof owner.m_buySellAdditional.reserved2);
    owner.m_buySellAdditional.otherPrice[0] = 7;
    CAdditionalConditionDlg dlg(&owner);
    dlg.m_barsCheck->setChecked(true);
    dlg.m_barsEdit->setText(c.bars);
    dlg.m_tabs->setCurrentIndex(1);
    dlg.m_entry->setCurrentIndex(3);
    // Entry 3 is chosen on tab 1, which supplies sellPrice 3 below.
    dlg.OnEntryChanged(3);
    dlg.m_tabs->setCurrentIndex(0);
    EXPECT_EQ(dlg.m_entry->currentIndex(), 5);  // tab 0 keeps its own choice
    EXPECT_EQ(dlg.OnOK(), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(Last(), "请输入一个0到10000之间的整数。");
      continue;
    }
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_EQ(owner.m_buySellAdditional.maxDays, 15.0f);
    EXPECT_EQ(owner.m_buySellAdditional.sellPrice, 3);
    // The reloaded record matches what the owner holds, including the checked bar limit (maxDaysOn
    // 1).
    const BuySellAdditional saved = LoadBuySellAdditional();
    EXPECT_EQ(saved.maxDays, 15.0f);
    EXPECT_EQ(saved.maxDaysOn, 1);
    EXPECT_EQ(saved.sellPrice, 3);
    EXPECT_EQ(saved.otherPrice[0], 7);  // not edited here: written back as it was
    EXPECT_EQ(saved.reserved2[15], 0x5A);
  }
}

// Three stocks, closes one a day; the screening formula "cross(c,10.5)" buys where the close
// rises through 10.5; entry at the next bar's price (the default choice 5), target period 3,
// target profit 10 %, so a trade succeeds when its change / bars held >= 0.1 / 3.
//   甲股 10 10 11 11 12 10 11 10.5 10 10 11 12
//     signal bar 2: in at bar 3 (11), out at bar 4 (12): +9.0909 %, 1/11 / 2 >= 0.0333: 成功
//     signal bar 6: in at bar 7 (10.5), out at bar 8 (10): -4.7619 %: 失败
//     signal bar 10: two bars left (< 3): 未完成, in at bar 11 (12), out at bar 10 (11): -8.3333 %
//   乙股 10 10 11 12 13 10
//     signal bar 2: in at 12, out at bar 4 (13): +8.3333 %, 成功
//   丙股 all 10: no signal, no trade (a result without trades)
// Rows: 甲股 total -4.0043 avg -1.3348 success 50 profit 33.33 max 9.09 min -8.33 (1 1 2 / 1 1 1)
//       乙股 total 8.3333 avg 8.3333 success 100 profit 100 max 8.33 min 0 (1 0 / 1 0 0)
//       丙股 zeros
// Averages over the 2 stocks with trades; 平均收益 over the 4 trades: 4.329 / 4 = 1.0823.
TEST_F(PickingUi, BackTestResultOfAHandWorkedFixture) {
  AddStock("600000", KIND_SH_A, 10, 10);
  AddStock("600001", KIND_SH_A, 10, 10);
  AddStock("000001", KIND_SZ_A, 10, 10);
  doc->m_stockData.AddOrRenameStock("600000", zv::Utf8ToGbk("甲股").c_str(), "", KIND_SH_A);
  doc->m_stockData.AddOrRenameStock("600001", zv::Utf8ToGbk("乙股").c_str(), "", KIND_SH_A);
  doc->m_stockData.AddOrRenameStock("000001", zv::Utf8ToGbk("丙股").c_str(), "", KIND_SZ_A);
  WriteCloses("600000", KIND_SH_A, {10, 10, 11, 11, 12, 10, 11, 10.5f, 10, 10, 11, 12});
  WriteCloses("600001", KIND_SH_A, {10, 10, 11, 12, 13, 10});
  WriteCloses("000001", KIND_SZ_A, std::vector<float>(8, 10.0f));
  CFormularContent* up = AddFormula(FORMULAR_CONDITION, "UP", "cross(c,10.5);");

  // total counts the three stocks in range.
  CPickTestDlg d(doc.get(), hooks);
  ASSERT_EQ(d.total, 3);
  Select(d, up);
  d.m_startEdit->setDateTime(QDateTime(QDate(2019, 1, 1), QTime(9, 0)));
  d.m_endEdit->setDateTime(QDateTime(QDate(2029, 1, 1), QTime(9, 0)));
  d.m_profitEdit->setText("10");
  d.m_periodEdit->setText("3");
  std::string summary;
  std::vector<QStringList> grid;
  int details = 0;
  // Gets past the modal runs: the result dialog's summary and grid are captured and the detail for
  // one row is opened, and the detail dialog (乙股's single trade) is checked.
  runModal = [&](QDialog& dialog) {
    if (auto* r = dynamic_cast<CPickTestResultDlg*>(&dialog)) {
      summary = zv::GbkToUtf8(r->m_stats.SummaryText());
      // The dialog text uses \n, while SummaryText below uses \r\n.
      EXPECT_TRUE(r->m_text->toPlainText().startsWith(QString::fromUtf8("\n  测试股票数:3\n")));
      for (int row = 0; row < r->m_grid->rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < r->m_grid->columnCount(); ++c) cells << r->m_grid->item(row, c)->text();
        grid.push_back(cells);
      }
      r->m_tabs->setCurrentIndex(1);
      r->OpenDetail(2);  // the first stock row after the last sort (最小收益, largest first)
    } else if (auto* detail = dynamic_cast<CPickTestDetailDlg*>(&dialog)) {
      ++details;
      EXPECT_EQ(detail->windowTitle().toStdString(), "乙股条件选股测试明细");
      EXPECT_EQ(detail->m_grid->rowCount(), 1);
      EXPECT_EQ(detail->m_grid->item(0, 2)->text().toStdString(), "12.00");
      EXPECT_EQ(detail->m_grid->item(0, 5)->text().toStdString(), "8.33");
      EXPECT_EQ(detail->m_grid->item(0, 6)->text().toStdString(), "成功");
    }
    return 0;
  };
  // details is 1, so the detail dialog was run exactly once from inside the result dialog.
  d.OnTest();
  EXPECT_EQ(details, 1);
  EXPECT_TRUE(d.m_conditions.empty());  // the edited condition was the run's only one
  ASSERT_EQ(d.m_testResults.size(), 3u);
  // m_testResults[0] is 甲股, with three trades, the last one unfinished.
  ASSERT_EQ(d.m_testResults[0]->trades.size(), 3u);
  EXPECT_EQ(d.m_testResults[0]->trades[2].result, TRADE_UNFINISHED);

  // "成功率达到50%的股票有:66%" counts 2 of 3 stocks, shown as 66. Maximums and minimums are taken over all
  // three stocks, so 丙股 with no trades gives the minimum success rate 0.0.
  const std::string expected =
      "\r\n  测试股票数:3\r\n"
      "  共发出指示:4 成功指示:2 失败指示:1 未完成指示:1\r\n"
      "  平均成功率:75.00%\t成功率达到50%的股票有:66%\r\n\r\n"
      "  平均总收益率 : 2.2%\t最大总收益率:乙股 8.3% \t最小总收益率:甲股 -4.0% \t\r\n"
      "  平均平均收益 : 1.1%\t最大平均收益:乙股 8.3% \t最小平均收益:甲股 -1.3% \t\r\n"
      "  平均成 功 率 : 75.0%\t最大成 功 率:乙股 100.0% \t最小成 功 率:丙股 0.0% \t\r\n"
      "  平均盈 利 率 : 66.7%\t最大盈 利 率:乙股 100.0% \t最小盈 利 率:丙股 0.0% \t\r\n"
      "  平均最大收益 : 8.7%\t最大最大收益:甲股 9.1% \t \t\r\n"
      "  平均最小收益 : -4.2% \t最小最小收益:甲股 -8.3% \t\r\n"
      "\r\n"
      "  总收益率: 累计所有交易的收益率；\r\n"
      "  平均收益: 总收益率 / 累计交易次数；\r\n"
      "  成 功 率: 成功次数 / (成功次数 + 失败次数)；\r\n"
      "  盈 利 率: 盈利次数 / (盈利次数 + 亏损次数)；\r\n"
      "  最大收益: 最大的一次收益率；\r\n"
      "  最小收益: 最小的一次收益率；\r\n"
      "  盈利次数: 累计盈利交易次数；\r\n"
      "  亏损次数: 累计亏损交易次数；\r\n"
      "  成功次数: 指定周期内达到目标收益的交易次数\r\n"
      "  失败次数: 指定周期内没有达到目标收益的交易次数；\r\n"
      "  未完成次数: 指定周期内没有完成的交易次数；\r\n";
  EXPECT_EQ(summary, expected);

  ASSERT_EQ(grid.size(), 5u);
  EXPECT_EQ(grid[0].join("|").toStdString(),
            "股票名称|总收益率|平均收益|成 功 率|盈 利 率|最大收益|最小收益|盈利次数|亏损次数|成功次数|失败次数|未完成次数");
  // Averages over the 2 stocks with trades: 总收益率 (−4.0043 + 8.3333) / 2 = 2.2, 最小收益 (−8.33 + 0) /
  // 2 = −4.2, 失败次数 (1 + 0) / 2 = 0.5. 平均收益 is taken over the four trades instead.
  EXPECT_EQ(grid[1].join("|").toStdString(), "总平均|2.2|1.1|75.0|66.7|8.7|-4.2|1.0|1.0|1.0|0.5|0.5");
  // 乙股 has no losing trade, and its 最小收益 shows 0.0.
  EXPECT_EQ(grid[2].join("|").toStdString(), "乙股|8.3|8.3|100.0|100.0|8.3|0.0|1|0|1|0|0");
  EXPECT_EQ(grid[3].join("|").toStdString(), "丙股|0.0|0.0|0.0|0.0|0.0|0.0|0|0|0|0|0");
  EXPECT_EQ(grid[4].join("|").toStdString(), "甲股|-4.0|-1.3|50.0|33.3|9.1|-8.3|1|2|1|1|1");
}

// With 扣除手续费 each trade's return loses the fee of the stock's class from the investment book's
// rates: the defaults while there is no "cfg\rate.dat" (none is written), the saved rates once
// 交易费率 stored them, the 0.75 % fallback for a rate that is no fee.
TEST_F(PickingUi, BackTestChargesTheInvestmentBooksFeeRates) {
  AddStock("600000", KIND_SH_A, 10, 10);
  WriteCloses("600000", KIND_SH_A, {10, 10, 11, 11, 12, 10, 11, 10.5f, 10, 10, 11, 12});
  CFormularContent* up = AddFormula(FORMULAR_CONDITION, "UP", "cross(c,10.5);");
  runModal = [](QDialog&) { return 0; };
  // Runs one back-test over the single stock and returns each trade's return, which gives the
  // gross values and then the net values to compare.
  auto run = [&](bool deduct) {
    CPickTestDlg d(doc.get(), hooks);
    Select(d, up);
    d.m_startEdit->setDateTime(QDateTime(QDate(2019, 1, 1), QTime(9, 0)));
    d.m_endEdit->setDateTime(QDateTime(QDate(2029, 1, 1), QTime(9, 0)));
    d.m_profitEdit->setText("10");
    d.m_periodEdit->setText("3");
    d.m_buySellAdditional.deductFees = deduct;
    d.OnTest();
    std::vector<float> returns;
    if (d.m_testResults.size() == 1) {
      for (const PickTradeRecord& t : d.m_testResults[0]->trades) returns.push_back(t.returnPct);
    }
    return returns;
  };
  const std::vector<float> gross = run(false);
  ASSERT_EQ(gross.size(), 3u);
  // The changed and the 200 % rate sets differ from the defaults only in the first block's A-share
  // class.
  FeeRates changed = DefaultFeeRates();
  changed.blocks[0].classes[FEE_A_SHARE] = {0.001, 0.002, 5, 0.0005, 1};
  FeeRates absurd = DefaultFeeRates();
  absurd.blocks[0].classes[FEE_A_SHARE] = {2, 0, 0, 0, 0};
  struct Case {
    const char* name;
    const FeeRates* file;  // nullptr: no rate file
    float feePct;
  } cases[] = {
      {"no rate file: the defaults", nullptr, 0.85f},
      {"the saved rates", &changed, 0.35f},
      {"a rate of 200 %", &absurd, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rate file is removed before every case so that the previous case's file cannot carry
    // over.
    std::remove(FeeRatePath().c_str());
    if (c.file) {
      ASSERT_TRUE(WriteFeeRates(*c.file, FeeRatePath()));
    }
    const std::vector<float> net = run(true);
    ASSERT_EQ(net.size(), gross.size());
    // Each trade's net return is the gross return less the case's fee, within 1e-4.
    for (size_t i = 0; i < net.size(); ++i) EXPECT_NEAR(net[i], gross[i] - c.feePct, 1e-4) << i;
    // The run creates no rate file: one exists afterwards only when the case wrote it.
    EXPECT_EQ(zv::FileExists(FeeRatePath()), c.file != nullptr);
  }
}

// F1 in the picking and the back-test dialog, in a field or on the tree, opens the help file.
TEST_F(PickingUi, F1InThePickingDialogsOpensTheHelpFile) {
  // The help file is written so that it exists under the data root; only its path is checked.
  std::ofstream(zv::DataRoot() + "/help.chm") << "x";
  std::vector<std::string> opened;
  const zv::HelpOpener record = [&](const QString& p) { opened.push_back(p.toStdString()); };
  CStockPickDlg pick(doc.get(), hooks, nullptr, nullptr, showPicked);
  CPickTestDlg test(doc.get(), hooks);
  // The recording opener replaces the real one, so the key press lists the path it would open
  // instead of launching anything.
  zv::ProvideHelpOpener(&pick, record);
  zv::ProvideHelpOpener(&test, record);
  const std::pair<const char*, QWidget*> targets[] = {
      {"picking: tree", pick.m_tree}, {"back-test: tree", test.m_tree}, {"back-test: period", test.m_periodEdit}};
  for (const auto& [name, target] : targets) {
    SCOPED_TRACE(name);
    opened.clear();
    QTest::keyClick(target, Qt::Key_F1);
    EXPECT_EQ(opened, std::vector<std::string>{zv::DataRoot() + "/help.chm"});
  }
}

TEST_F(PickingUi, ResultGridSortsByAHeadingBothWays) {
  CConditionSet set(doc.get());
  // Three results with one trade each, returns 3, −2 and 7.
  for (auto [code, ret] : std::vector<std::pair<const char*, float>>{{"600000", 3}, {"600001", -2}, {"600002", 7}}) {
    doc->m_stockData.AddOrRenameStock(code, (std::string("N") + code).c_str(), "", KIND_SH_A);
    auto r = std::make_unique<CPickTestResult>();
    r->code = code;
    r->kind = KIND_SH_A;
    PickTradeRecord t{};
    t.returnPct = ret;
    r->trades.push_back(t);
    set.m_testResults.push_back(std::move(r));
  }
  // The fake wizard stands in for keyboard stock entry; the test sets its choose to decide the
  // code that typing yields.
  zvtest::FakeKeyboardWizard wizard;
  CPickTestResultDlg dlg(set, doc.get(), hooks, nullptr, &wizard);
  auto column = [&] {
    std::vector<std::string> v;
    // Stock rows start at grid row 2, after the heading and average rows.
    for (int row = 2; row < dlg.m_grid->rowCount(); ++row) v.push_back(dlg.m_grid->item(row, 1)->text().toStdString());
    return v;
  };
  // The first click on a heading sorts that column largest first, and a second click sorts it
  // smallest first.
  dlg.OnHeadingClicked(1);
  EXPECT_EQ(column(), (std::vector<std::string>{"7.0", "3.0", "-2.0"}));
  dlg.OnHeadingClicked(1);
  EXPECT_EQ(column(), (std::vector<std::string>{"-2.0", "3.0", "7.0"}));
  // Typing a code selects its row; a stock the test did not hold is told.
  wizard.choose = [](char, bool, std::string& code, int& kind) {
    code = "600002";
    kind = KIND_SH_A;
    return true;
  };
  dlg.OnTypedChar('6');
  // After the ascending sort the rows are −2 (600001), 3 (600000), 7 (600002), so 600002 sits at
  // row 4.
  EXPECT_EQ(dlg.m_grid->currentRow(), 4);
  doc->m_stockData.AddOrRenameStock("600009", "N600009", "", KIND_SH_A);
  wizard.choose = [](char, bool, std::string& code, int& kind) {
    code = "600009";
    kind = KIND_SH_A;
    return true;
  };
  // 600009 is a known stock but has no result here, so the prompt says it was not found.
  dlg.OnTypedChar('6');
  EXPECT_EQ(Last(), "在列表中未找到该股票!");
}

TEST_F(PickingUi, StockPickerAndIndicatorChoice) {
  AddFormula(FORMULAR_CONDITION, "Brennick", "c>1;");
  CFormularContent* first = AddFormula(FORMULAR_CONDITION, "TWICE", "c>2;");
  first->m_description = zv::Utf8ToGbk("第一个");
  AddFormula(FORMULAR_CONDITION, "TWICE", "c>3;");
  {
    CStockPickerDlg picker(doc.get());
    ASSERT_EQ(picker.m_list->count(), 2);  // Brennick left out, both TWICE listed
    EXPECT_EQ(picker.m_list->GetItemName(1), QStringLiteral("TWICE"));
    EXPECT_EQ(picker.m_list->item(1)->sizeHint().height(), CIconListBox::kItemHeight);
    // The first TWICE formula, which has the description, is chosen at open and stays chosen when
    // the second TWICE row is selected.
    EXPECT_EQ(picker.m_pFormula, first);
    picker.m_list->setCurrentRow(1);
    EXPECT_EQ(picker.m_pFormula, first);  // a name resolves to its first formula
    EXPECT_EQ(picker.m_description->text().toStdString(), "第一个");
  }
  {
    // With no document there is nothing to choose, so accept is refused with a prompt.
    CStockPickerDlg picker(nullptr);
    picker.accept();
    EXPECT_EQ(Last(), "请先选择一个指标参数再进行选股操作！");
  }
  CFormularContent* ind = AddFormula(FORMULAR_INDICATOR, "MYIND", "x:c;");
  CFormularContent* locked = AddFormula(FORMULAR_INDICATOR, "LOCKED", "y:c;");
  locked->m_block.passwordFlag = 1;
  // Only indicators are listed, and the modify button appears only after the password-protected
  // formula is selected.
  CSelectIndicatorDlg choose(doc.get(), hooks, nullptr, true);
  EXPECT_EQ(choose.m_tree->topLevelItemCount(), 1);  // indicators only
  EXPECT_TRUE(choose.m_modifyButton->isHidden());
  choose.accept();
  EXPECT_EQ(Last(), "请选择指标！");
  Select(choose, locked);
  EXPECT_FALSE(choose.m_modifyButton->isHidden());
  // Accepting the protected formula gives result 0 without a prompt.
  prompt.asked.clear();
  choose.accept();
  EXPECT_EQ(choose.result(), 0);
  EXPECT_TRUE(prompt.asked.empty());
  Select(choose, ind);
  choose.accept();
  EXPECT_EQ(choose.result(), QDialog::Accepted);
  EXPECT_EQ(choose.GetSelectedFormular(), ind);
}

TEST_F(PickingUi, ExportDialogShowsTheChosenFormula) {
  CFormularContent* locked = AddFormula(FORMULAR_INDICATOR, "LOCKED", "y:c;");
  locked->m_block.passwordFlag = 1;
  locked->m_description = zv::Utf8ToGbk("保护");
  CExportFormularDlg dlg(doc.get(), hooks);
  Select(dlg, locked);
  // For the protected formula the description is shown, but its source is replaced by the
  // protection message.
  EXPECT_EQ(dlg.m_shortText->text().toStdString(), "保护");
  EXPECT_EQ(dlg.m_sourceText->toPlainText().toStdString(), "此公式被密码保护！");
  EXPECT_TRUE(dlg.m_relationBox->isHidden());
  EXPECT_TRUE(dlg.m_lineBox->isHidden());
  // The formula manager's 公式导出 opens it once installed.
  FormulaUi formulas;
  // Installing the pick dialogs sets the formula UI's export hook.
  AddFormulaPickDialogs(formulas, &hooks);
  EXPECT_TRUE(static_cast<bool>(formulas.exportDialog));
}

// The formula editor's 其它公式 is 选择指标 over every kind: OK without a formula is refused,
// with one it gives that formula.
TEST_F(PickingUi, TheEditorsOtherFormulaIsTheIndicatorChoice) {
  CFormularContent* chosen = AddFormula(FORMULAR_CONDITION, "PICKME", "c>o;");
  FormulaUi formulas;
  AddFormulaPickDialogs(formulas, &hooks);
  ASSERT_TRUE(static_cast<bool>(formulas.selectDialog));
  // runDialog stands in for the modal run: accept is first refused with nothing selected, then
  // accepted once the condition formula is selected. A condition formula can be chosen because
  // m_indicatorsOnly is 0.
  formulas.runDialog = [&](QDialog& d) {
    auto& dlg = dynamic_cast<CSelectIndicatorDlg&>(d);
    EXPECT_EQ(dlg.m_indicatorsOnly, 0);
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Last(), "请选择指标！");
    Select(dlg, chosen);
    dlg.accept();
    return dlg.result();
  };
  EXPECT_EQ(formulas.selectDialog(nullptr, doc.get(), formulas), chosen);
}

}  // namespace

namespace {

TEST_F(PickingMarket, DeletingStocksNarrowsTheRange) {
  zvtest::FakeKeyboardWizard wizard;
  CStockPickDlg d(doc.get(), hooks, nullptr, &wizard, showPicked);
  EXPECT_EQ(d.m_totalCount, kStocks);
  // Top-level item 0 is the Shanghai A group, which holds half of the 60 stocks.
  d.m_pStockList->topLevelItem(0)->setSelected(true);  // 上证Ａ股
  d.OnDeleteStocks();
  EXPECT_EQ(d.m_totalCount, kStocks / 2);
  // With no selection left, the remaining group is removed, which leaves a range of 0.
  d.OnDeleteStocks();  // the first remaining entry was chosen for it
  EXPECT_EQ(d.m_totalCount, 0);
  wizard.choose = [](char, bool, std::string& code, int& kind) {
    code = "600000";
    kind = KIND_SH_A;
    return true;
  };
  // The typed character goes through the wizard, which supplies 600000, and the range and its
  // count field become 1.
  EXPECT_TRUE(d.OnStockListChar('6'));
  EXPECT_EQ(d.m_totalCount, 1);
  EXPECT_EQ(d.m_totalEdit->text().toInt(), 1);
}

}  // namespace
