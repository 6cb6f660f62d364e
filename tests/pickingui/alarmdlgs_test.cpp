// The alert dialogs offscreen: the proposed name, the refusals of the editor, deleting conditions
// with their hits, the popup's 分析窗口, and the toggle of the scan.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <cstring>
#include <fstream>

#include "controls/misc/helpfile.h"
#include "controls/uitext.h"
#include "datastore/prompt_recorder.h"
#include "picking/picking_fixture.h"
#include "picking/pickindicate.h"
#include "pickingui/alarmdlgs.h"
#include "pickingui/paramoptimizedlg.h"
#include "pickingui/pickindicatedlg.h"
#include "pickingui/pickingui.h"
#include "pickingui/stockpickdlg.h"
#include "platform/gbk.h"
#include "platform/paths.h"

namespace {

// Stub host for the scan. The tick count is always zero, and the timer calls only record the
// requested period, so a test reads an armed timer as its period in ms and a killed one as 0.
struct NullAlarmHost : IAlarmHost {
  int64_t TickCount() override { return 0; }
  int timerPeriod = 0;
  void SetScanTimer(int ms) override { timerPeriod = ms; }
  void KillScanTimer() override { timerPeriod = 0; }
};

// Each test gets an empty store, the stub host, a prompt recorder whose questions Last reads back,
// and a scan built from these and the document.
class AlarmDialogs : public zvtest::PickingTest {
 protected:
  void SetUp() override {
    PickingTest::SetUp();
    // The scan takes the document pointer, so it can only be built after PickingTest::SetUp has
    // made doc.
    scan = std::make_unique<CAlarmScan>(store, host, doc.get());
  }
  // Appends a price-alarm condition with params 9 and 11 and `stocks` stock items to the store,
  // and returns the stored condition, which stays owned by the store. Codes count up from 600000
  // and wrap every 1000, so i = 1002 gives 600002.
  CAlarmCondition& AddCondition(const char* utf8Name, int stocks = 1) {
    auto c = std::make_unique<CAlarmCondition>();
    // The UTF-8 name is converted to GBK before it is copied into the fixed field, the form in
    // which the tests read names back.
    zv::CopyGbkField(c->name, sizeof c->name, zv::Utf8ToGbk(utf8Name));
    ConditionItem item{};
    item.kind = COND_PRICE_ALARM;
    item.params[0] = 9;
    item.params[1] = 11;
    c->conditions.push_back(item);
    for (int i = 0; i < stocks; ++i) {
      AlarmStockItem s{};
      const std::string code = std::to_string(600000 + i % 1000);
      // Only the six digits are copied; the rest of the code field stays zero from the value
      // initialisation.
      std::memcpy(s.code, code.data(), 6);
      s.kind = KIND_SH_A;
      c->stocks.push_back(s);
    }
    store.m_conditions.push_back(std::move(c));
    return *store.m_conditions.back();
  }
  // Returns the last prompt as UTF-8, or an empty string when nothing was asked, so a case can
  // expect "" for no message.
  std::string Last() const { return prompt.asked.empty() ? std::string() : zv::GbkToUtf8(prompt.asked.back()); }

  zvtest::PromptRecorder prompt;
  CAlarmStore store;
  NullAlarmHost host;
  std::unique_ptr<CAlarmScan> scan;  // made in SetUp, after the document
};

// NextAlarmName proposes the smallest free number after the prefix. An empty store gives 预警0, and
// with 预警0 and 预警2 taken it fills the gap at 1. Once 0..999 are all taken, it returns an empty
// name.
TEST_F(AlarmDialogs, ProposedNameIsTheSmallestFreeNumber) {
  EXPECT_EQ(zv::GbkToUtf8(CAlarmSystemDlg::NextAlarmName(store)), "预警0");
  AddCondition("预警0");
  AddCondition("预警2");
  EXPECT_EQ(zv::GbkToUtf8(CAlarmSystemDlg::NextAlarmName(store)), "预警1");
  // These conditions carry no stocks. 预警0 and 预警2 now appear twice, and the proposal must still
  // see every number as taken.
  for (int n = 0; n < 1000; ++n) AddCondition(("预警" + std::to_string(n)).c_str(), 0);
  EXPECT_EQ(CAlarmSystemDlg::NextAlarmName(store), "");
}

TEST_F(AlarmDialogs, NewConditionThroughTheEditorIsStoredWithClearedMarks) {
  AddStock("600000", KIND_SH_A, 10, 10);
  AddCondition("预警0");
  CAlarmSystemDlg dlg(store, *scan, doc.get(), PickingUiHooks{});
  std::string proposed;
  // The callback stands in for the modal run. It captures the proposed name, fills the editor and
  // returns Accepted only when Check passes, so OnAddCondition stores what a user's OK would.
  dlg.runEditor = [&](CAlarmConditionDlg& e) {
    proposed = e.m_name->text().toStdString();
    CAlarmCondition src;
    ConditionItem item{};
    item.kind = COND_PRICE_ALARM;
    item.params[0] = 9.5f;
    item.params[1] = 12;
    src.conditions.push_back(item);
    StockRangeItem r{};
    zv::CopyGbkField(r.name, sizeof r.name, "600000");
    r.code = ~KIND_SH_A;
    src.range.push_back(r);
    src.sound = 1;
    e.LoadCondition(src);
    e.m_name->setText(e.m_name->text());
    e.m_name->setText(QString::fromUtf8("预警1"));
    return e.Check() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  };
  dlg.OnAddCondition();
  // The proposal is 预警1 because 预警0 was stored before the dialog opened.
  EXPECT_EQ(proposed, "预警1");
  ASSERT_EQ(store.m_conditions.size(), 2u);
  const CAlarmCondition& c = *store.m_conditions[1];
  EXPECT_EQ(zv::GbkToUtf8(zv::FieldString(c.name, 16)), "预警1");
  ASSERT_EQ(c.stocks.size(), 1u);
  EXPECT_EQ(std::string(c.stocks[0].code, 6), "600000");
  // The stored stock comes from the range item, and byte 7 of its code is expected to be zero.
  EXPECT_EQ(c.stocks[0].code[7], 0);
  EXPECT_EQ(c.conditions[0].params[1], 12.0f);
  EXPECT_EQ(dlg.m_conditions->topLevelItemCount(), 2);
  // The new condition is in the file as well.
  CAlarmStore reread;
  ASSERT_TRUE(reread.LoadAlarmFile());
  EXPECT_EQ(reread.m_conditions.size(), 2u);
}

// Each case builds a fresh editor from a source with or without a condition and a stock range,
// then sets the name. It then checks Check's verdict, the single prompt raised (empty when
// accepted) and the name left in the field.
TEST_F(AlarmDialogs, EditorRefusals) {
  AddStock("600000", KIND_SH_A, 10, 10);
  AddCondition("预警0");
  struct Case {
    const char* what;
    const char* name;  // UTF-8
    bool withStock, withCondition;
    const char* message;  // "" accepted
    const char* nameAfter;
  };
  // The last case leaves the name empty. It is accepted, and the name is filled from the
  // condition's formula name.
  const Case cases[] = {
      {"another condition's name", "预警0", true, true, "预警名重复，请重新设置！", "预警0"},
      {"no stock", "甲", false, true, "请重新设置股票范围！", "甲"},
      {"no condition", "甲", true, false, "请重新设置条件！", "甲"},
      // 价格预警 is 8 GBK bytes; a long formula name is cut at 15 bytes on a character boundary.
      {"empty name takes the condition's", "", true, true, "", "价格预警价格预"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    prompt.asked.clear();
    CAlarmConditionDlg e(doc.get(), PickingUiHooks{}, store);
    CAlarmCondition src;
    if (k.withCondition) {
      ConditionItem item{};
      item.kind = COND_PRICE_ALARM;
      // This name is 24 GBK bytes (12 characters of 2 bytes). Cutting at 15 bytes on a character
      // boundary keeps 14 bytes, which is the seven characters 价格预警价格预.
      zv::CopyGbkField(item.name, sizeof item.name, zv::Utf8ToGbk("价格预警价格预警价格预警"));
      src.conditions.push_back(item);
    }
    if (k.withStock) {
      StockRangeItem r{};
      zv::CopyGbkField(r.name, sizeof r.name, "600000");
      r.code = ~KIND_SH_A;
      src.range.push_back(r);
    }
    e.LoadCondition(src);
    e.m_name->setText(QString::fromUtf8(k.name));
    const bool ok = e.Check();
    // A case should pass exactly when its expected message is empty.
    EXPECT_EQ(ok, k.message[0] == 0);
    EXPECT_EQ(Last(), k.message);
    EXPECT_EQ(e.m_name->text().toStdString(), k.nameAfter);
  }
  // Editing a condition may keep its own name.
  StockRangeItem r{};
  zv::CopyGbkField(r.name, sizeof r.name, "600000");
  r.code = ~KIND_SH_A;
  // The stored condition gets a range so that only the name rule is left to check. m_index = 0
  // makes the editor edit condition 0, so its own name does not count as a duplicate.
  store.m_conditions[0]->range.push_back(r);
  CAlarmConditionDlg e(doc.get(), PickingUiHooks{}, store);
  e.LoadCondition(*store.m_conditions[0]);
  e.m_index = 0;
  prompt.asked.clear();
  EXPECT_TRUE(e.Check()) << Last();
}

// One hit is recorded for each condition index, 0 and 1. After condition 1 is deleted, the store
// holds no hits at all, including the one for condition 0, and the hit table is empty too.
TEST_F(AlarmDialogs, DeletingAConditionDeletesEveryHit) {
  AddCondition("预警0");
  AddCondition("预警1");
  store.m_hits.push_back(AlarmHitRecord{0, "600000", 1, 9.0f, KIND_SH_A});
  store.m_hits.push_back(AlarmHitRecord{1, "600000", 2, 9.0f, KIND_SH_A});
  CAlarmSystemDlg dlg(store, *scan, doc.get(), PickingUiHooks{});
  ASSERT_EQ(dlg.m_hits->topLevelItemCount(), 2);
  // With nothing selected, the delete only asks for a selection.
  dlg.OnDeleteCondition();
  EXPECT_EQ(Last(), "请首先选中条件！");
  dlg.m_conditions->topLevelItem(1)->setSelected(true);
  // Answering No to the confirmation leaves both conditions.
  prompt.answerYes = false;
  dlg.OnDeleteCondition();
  EXPECT_EQ(store.m_conditions.size(), 2u);
  prompt.answerYes = true;
  dlg.OnDeleteCondition();
  ASSERT_EQ(store.m_conditions.size(), 1u);
  EXPECT_EQ(zv::GbkToUtf8(zv::FieldString(store.m_conditions[0]->name, 16)), "预警0");
  EXPECT_TRUE(store.m_hits.empty());
  EXPECT_EQ(dlg.m_hits->topLevelItemCount(), 0);
}

// Hit columns are code, condition name, month/day time, hit price, and the current price with its
// change since the hit.
TEST_F(AlarmDialogs, HitRowsAndClearingSelectedHits) {
  AddStock("600000", KIND_SH_A, 11, 10);
  AddCondition("预警0");
  const int32_t t = static_cast<int32_t>(zv::MakeLocalTime(2030, 1, 2, 9, 35, 7));
  store.m_hits.push_back(AlarmHitRecord{0, "600000", t, 10.0f, KIND_SH_A});
  // A hit with condition index -1 shows 趋势线预警 in place of a condition name.
  store.m_hits.push_back(AlarmHitRecord{-1, "600000", t, 0.0f, KIND_SH_A});
  store.m_hits.push_back(AlarmHitRecord{0, "600999", t, 5.0f, KIND_SH_A});
  CAlarmSystemDlg dlg(store, *scan, doc.get(), PickingUiHooks{});
  auto row = [&](int i) {
    std::string s;
    for (int c = 0; c < 5; ++c) s += dlg.m_hits->topLevelItem(i)->text(c).toStdString() + "|";
    return s;
  };
  // The current price 11 against the hit price 10 gives (11 - 10) / 10 = 10.00%.
  EXPECT_EQ(row(0), "600000|预警0|01/02 09:35:07|10.00|11.00/10.00%|");
  EXPECT_EQ(row(1), "600000|趋势线预警|01/02 09:35:07|0.00|11.00/0.00%|");
  // A stock without a current price shows no change rather than a loss of 100 %.
  EXPECT_EQ(row(2), "600999|预警0|01/02 09:35:07|5.00|-|");
  // The refresh follows the table: 600999 gets a price, 600000 loses its own.
  AddStock("600999", KIND_SH_A, 6, 5);
  // A current price of 0 counts as no price, so row 0 drops to "-".
  AddStock("600000", KIND_SH_A, 0, 10);
  dlg.RefreshRows();
  EXPECT_EQ(row(0), "600000|预警0|01/02 09:35:07|10.00|-|");
  // 600999 is now priced 6 against its hit at 5, which gives (6 - 5) / 5 = 20.00%.
  EXPECT_EQ(row(2), "600999|预警0|01/02 09:35:07|5.00|6.00/20.00%|");
  AddStock("600000", KIND_SH_A, 11, 10);
  dlg.RefreshRows();
  const std::string text = zv::GbkToUtf8(dlg.HitsText());
  // HitsText joins the same cells with tabs and ends each row with CRLF, in GBK. Only the first
  // row is compared here.
  EXPECT_EQ(text.substr(0, text.find("\r\n") + 2), "600000\t预警0\t01/02 09:35:07\t10.00\t11.00/10.00%\r\n");
  // Row 1, the -1 hit, is cleared. The 5.0 price then shows that 600999 moved up to second place.
  dlg.m_hits->topLevelItem(1)->setSelected(true);
  prompt.answerYes = true;
  dlg.OnClearHits();
  ASSERT_EQ(store.m_hits.size(), 2u);
  EXPECT_EQ(store.m_hits[1].price, 5.0f);
  // OnClearAll empties every hit; answerYes is still true here.
  dlg.OnClearAll();
  EXPECT_TRUE(store.m_hits.empty());
}

// "现价/盈亏": a change that rounds to zero reads 0.00 %, never -0.00 % (a hit price a float step
// above the current one, as a price read back from its text is).
TEST(AlarmHitChange, ZeroHasNoSign) {
  // nextafter puts the hit price one float step above 10.13, and 9.9996 rounds to 10.00. Both
  // changes round to zero and must print without a minus sign. 9.999 against 10 gives -0.01%. A
  // zero hit price shows 0.00%, and a zero current price shows "-".
  const struct {
    float now, hit;
    const char* shown;
  } cases[] = {
      {10.13f, std::nextafter(10.13f, 11.0f), "10.13/0.00%"},
      {9.9996f, 10.0f, "10.00/0.00%"},
      {10.13f, 10.13f, "10.13/0.00%"},
      {9.999f, 10.0f, "10.00/-0.01%"},
      {11.0f, 10.0f, "11.00/10.00%"},
      {9.0f, 10.0f, "9.00/-10.00%"},
      {10.0f, 0.0f, "10.00/0.00%"},
      {0.0f, 10.0f, "-"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CAlarmSystemDlg::NowAndChange(c.now, c.hit).toStdString(), c.shown) << c.now << " " << c.hit;
}

TEST_F(AlarmDialogs, ToggleStartsOnlyWithAConditionAndLocksEditing) {
  // An interval of 1 is expected to arm the scan timer at 1000 ms.
  doc->m_sysCfg.params.alertInterval = 1;
  CAlarmSystemDlg dlg(store, *scan, doc.get(), PickingUiHooks{});
  // With no conditions, the toggle leaves the scan stopped and the label unchanged.
  dlg.ToggleAlarm();
  EXPECT_EQ(dlg.m_toggle->text().toStdString(), "启动预警");
  EXPECT_FALSE(scan->IsRunning());
  AddCondition("预警0");
  dlg.ToggleAlarm();
  EXPECT_TRUE(scan->IsRunning());
  EXPECT_EQ(host.timerPeriod, 1000);
  EXPECT_EQ(dlg.m_toggle->text().toStdString(), "关闭预警");
  EXPECT_FALSE(dlg.m_add->isEnabled());
  // While the scan runs, Add is disabled and editing is refused with a prompt.
  dlg.OnEditCondition();
  EXPECT_EQ(Last(), "预警系统启动时无法修改条件，请先关闭预警！");
  // Toggling again stops the scan, kills the timer (period 0) and enables Add again.
  dlg.ToggleAlarm();
  EXPECT_FALSE(scan->IsRunning());
  EXPECT_EQ(host.timerPeriod, 0);
  EXPECT_TRUE(dlg.m_add->isEnabled());
}

// Each case fills a fresh popup and checks OnAnalyse. The selected line is used if there is one,
// otherwise the last line. The code before the colon opens a chart only with four or six
// characters, so the five-character 60000 opens nothing.
TEST_F(AlarmDialogs, PopupOpensTheChartOfAFourOrSixCharacterCode) {
  struct Case {
    std::vector<const char*> lines;
    int select;  // -1 none
    const char* code;  // "" nothing opened
  };
  const Case cases[] = {
      {{}, -1, ""},
      {{"600000: 预警0 9.85", "000001: 11.02"}, -1, "000001"},
      {{"600000: 预警0 9.85", "000001: 11.02"}, 0, "600000"},
      {{"60000: 预警0 9.85"}, -1, ""},
      {{"1234: x 1.00"}, -1, "1234"},
  };
  for (const Case& k : cases) {
    CAlarmWarnDlg w;
    std::string opened;
    int openedKind = -1;
    w.openChart = [&](const std::string& code, int kind) {
      opened = code;
      openedKind = kind;
    };
    for (const char* l : k.lines) w.AddLine(QString::fromUtf8(l), KIND_SZ_A);
    if (k.select >= 0) {
      w.m_list->setCurrentRow(k.select);
      w.m_list->item(k.select)->setSelected(true);
    }
    EXPECT_EQ(w.OnAnalyse(), k.code[0] != 0);
    EXPECT_EQ(opened, k.code);
    if (k.code[0]) {
      // The chart opens with the kind that was passed with the line.
      EXPECT_EQ(openedKind, KIND_SZ_A);
    }
  }
  CAlarmWarnDlg w;
  // The popup keeps at most 500 lines and drops the oldest. After 505 lines, 0 to 4 are gone and
  // the first line is "5".
  for (int i = 0; i < 505; ++i) w.AddLine(QString::number(i), 1);
  EXPECT_EQ(w.m_list->count(), 500);
  EXPECT_EQ(w.m_list->item(0)->text().toStdString(), "5");
}

}  // namespace

namespace {

// F1 with the focus in one of the dialog's fields (or on the dialog) opens the data root's help file.
TEST_F(AlarmDialogs, F1InTheAlertIndicationAndOptimisationDialogsOpensTheHelpFile) {
  // A one-byte help file is written under the data root, so a file exists at the path the case
  // expects.
  std::ofstream(zv::DataRoot() + "/help.chm") << "x";
  std::vector<std::string> opened;
  const zv::HelpOpener record = [&](const QString& p) { opened.push_back(p.toStdString()); };
  CAlarmSystemDlg system(store, *scan, doc.get(), PickingUiHooks{});
  CAlarmConditionDlg condition(doc.get(), PickingUiHooks{}, store);
  CPickIndication indication(doc.get());
  CPickIndicateDlg indicate(doc.get(), PickingUiHooks{}, indication, "600000", KIND_SH_A);
  CParamOptimizeDlg optimize(doc.get());
  const std::pair<const char*, QDialog*> dialogs[] = {
      {"alert system", &system}, {"alert condition", &condition}, {"indication", &indicate}, {"optimisation", &optimize}};
  for (const auto& [name, dialog] : dialogs) {
    SCOPED_TRACE(name);
    // Each dialog gets the recording opener, and the list is cleared, so each case sees only its
    // own F1.
    zv::ProvideHelpOpener(dialog, record);
    opened.clear();
    const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
    // F1 goes to the first line edit if the dialog has one, otherwise to the dialog itself.
    QTest::keyClick(edits.isEmpty() ? static_cast<QWidget*>(dialog) : edits.first(), Qt::Key_F1);
    EXPECT_EQ(opened, std::vector<std::string>{zv::DataRoot() + "/help.chm"});
  }
}

}  // namespace

namespace {

// The condition dialogs name their formula buttons and combine radios as each dialog's own
// texts: the alert editor and the indication add formulas, the picking dialogs conditions.
TEST_F(AlarmDialogs, ConditionDialogsNameTheirButtons) {
  // Every dialog is read through CConditionDlgBase, so the same four members are compared across
  // all three.
  CAlarmConditionDlg condition(doc.get(), PickingUiHooks{}, store);
  CPickIndication indication(doc.get());
  CPickIndicateDlg indicate(doc.get(), PickingUiHooks{}, indication, "600000", KIND_SH_A);
  CStockPickDlg pick(doc.get(), PickingUiHooks{});
  const struct {
    const char* name;
    CConditionDlgBase* dialog;
    const char *add, *remove, *andText, *orText;
  } cases[] = {{"alert condition", &condition, "加入公式", "删除公式", "与", "或"},
               {"indication", &indicate, "加入公式", "删除公式", "与", "或"},
               {"picking", &pick, "加入条件", "删除条件", "条件与", "条件或"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.dialog->m_addButton->text().toStdString(), c.add);
    EXPECT_EQ(c.dialog->m_deleteButton->text().toStdString(), c.remove);
    EXPECT_EQ(c.dialog->m_andRadio->text().toStdString(), c.andText);
    EXPECT_EQ(c.dialog->m_orRadio->text().toStdString(), c.orText);
  }
}

}  // namespace
