/*
 * Back-tests the chosen conditions over a date range on the listed stocks, and opens the result
 * dialog when every stock was tested. The constructor lays out the base's condition panel with
 * side radios, stock range, dates, targets, progress and buttons; OnInitDialog then fills them.
 * OnTest checks the inputs, compiles the conditions once and walks the stocks, building signals
 * and simulating trades for each while CPickProgress pumps events. The running flag is shared: a
 * second click on the test button clears it so the progress stop test ends the loop, and reject
 * and closeEvent refuse to close while it is set.
 */
#include "pickingui/picktestdlg.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/misc/helpfile.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/investbook.h"
#include "datastore/files/klinetransfer.h"
#include "formulaui/formulartreectrl.h"
#include "picking/conditionset.h"
#include "pickingui/additionaldlg.h"
#include "pickingui/pickprogress.h"
#include "pickingui/picktestresultdlg.h"
#include "pickingui/stockpickdlg.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

QString TestU(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

CPickTestDlg::CPickTestDlg(CPlimoDoc* doc, const PickingUiHooks& hooks, QWidget* parent, IKeyboardWizard* wizard)
    : CConditionDlgBase(doc, hooks, parent, wizard) {
  zv::InstallHelpKey(this);
  setWindowTitle(TestU("条件选股评测"));
  setModal(false);
  m_defaultSide = 0;
  m_sideInText = true;
  auto* all = new QVBoxLayout(this);
  all->addWidget(BuildConditionPanel(), 1);
  m_buyRadio = new QRadioButton(TestU("买入"), this);
  m_buyRadio->setObjectName("1120");
  m_sellRadio = new QRadioButton(TestU("卖出"), this);
  m_sellRadio->setObjectName("1121");
  auto* sideGroup = new QButtonGroup(this);  // one of two, apart from the and/or radios
  sideGroup->addButton(m_buyRadio);
  sideGroup->addButton(m_sellRadio);
  m_andRadio->setText(TestU("与"));
  m_orRadio->setText(TestU("或"));
  auto* sides = new QHBoxLayout;
  sides->addWidget(new QLabel(TestU("加入条件作为:"), this));
  sides->addWidget(m_buyRadio);
  sides->addWidget(m_sellRadio);
  sides->addStretch();
  all->addLayout(sides);

  auto button = [this](int id, const char* text) {
    auto* b = new QPushButton(TestU(text), this);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    return b;
  };
  auto* middle = new QHBoxLayout;
  auto* rangeBox = new QVBoxLayout;
  m_pStockList = MakeStockList(this, 1112);
  m_pStockList->setMaximumHeight(110);
  rangeBox->addWidget(m_pStockList);
  auto* rangeButtons = new QHBoxLayout;
  m_addStocks = button(1111, "加入");
  m_delStocks = button(1012, "删除");
  rangeButtons->addWidget(m_addStocks);
  rangeButtons->addWidget(m_delStocks);
  rangeBox->addLayout(rangeButtons);
  middle->addLayout(rangeBox, 2);

  auto* form = new QGridLayout;
  auto edit = [this](int id, bool readOnly) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    e->setReadOnly(readOnly);
    e->setMaximumWidth(90);
    return e;
  };
  m_totalEdit = edit(1087, true);
  m_profitEdit = edit(1041, false);
  m_periodEdit = edit(1042, false);
  m_startEdit = new QDateTimeEdit(this);
  m_startEdit->setObjectName("1134");
  m_endEdit = new QDateTimeEdit(this);
  m_endEdit->setObjectName("1011");
  // Both date edits share one fixed range and show minutes with a calendar popup.
  const QDateTime lo(QDate(1988, 9, 1), QTime(1, 1, 1)), hi(QDate(2037, 9, 1), QTime(1, 1, 1));
  for (QDateTimeEdit* e : {m_startEdit, m_endEdit}) {
    e->setDateTimeRange(lo, hi);
    e->setDisplayFormat("yyyy-MM-dd HH:mm");
    e->setCalendarPopup(true);
  }
  form->addWidget(new QLabel(TestU("总数"), this), 0, 0);
  form->addWidget(m_totalEdit, 0, 1);
  form->addWidget(new QLabel(TestU("从"), this), 1, 0);
  form->addWidget(m_startEdit, 1, 1);
  form->addWidget(new QLabel(TestU("到"), this), 2, 0);
  form->addWidget(m_endEdit, 2, 1);
  form->addWidget(new QLabel(TestU("目标利润"), this), 3, 0);
  form->addWidget(m_profitEdit, 3, 1);
  form->addWidget(new QLabel(TestU("%"), this), 3, 2);
  form->addWidget(new QLabel(TestU("目标周期"), this), 4, 0);
  form->addWidget(m_periodEdit, 4, 1);
  middle->addLayout(form, 3);
  all->addLayout(middle);

  m_progress = new QProgressBar(this);
  m_progress->setObjectName("1062");
  m_progress->setTextVisible(false);
  all->addWidget(m_progress);
  m_status = new QLabel(this);
  m_status->setObjectName("status");
  all->addWidget(m_status);
  // The template holds the optimisation switch hidden: adding a condition never tunes it.
  m_optimizeCheck = new QCheckBox(TestU("加入条件时优化参数"), this);
  m_optimizeCheck->setObjectName("1086");
  m_optimizeCheck->hide();
  auto* buttons = new QHBoxLayout;
  m_noteButton = button(1007, "用法说明");
  m_pExtraWnd = m_noteButton;
  m_additionalButton = button(1006, "设置附加条件");
  m_testButton = button(1, "测试");
  m_testButton->setDefault(true);
  m_closeButton = button(2, "关闭");
  buttons->addWidget(m_noteButton);
  buttons->addWidget(m_additionalButton);
  buttons->addStretch();
  buttons->addWidget(m_testButton);
  buttons->addWidget(m_closeButton);
  all->addLayout(buttons);

  connect(m_testButton, &QPushButton::clicked, this, [this] { OnTest(); });
  connect(m_closeButton, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_noteButton, &QPushButton::clicked, this, [this] { ShowFormulaNote(m_pCurFormula); });
  connect(m_additionalButton, &QPushButton::clicked, this, [this] { OnAdditional(); });
  connect(m_addStocks, &QPushButton::clicked, this, [this] { OnAddStocks(); });
  connect(m_delStocks, &QPushButton::clicked, this, [this] { OnDeleteStocks(); });
  // toggled fires on the buy radio both when it is checked and when it is unchecked, so reading
  // the sell radio covers either change: 0 for buy, 1 for sell.
  connect(m_buyRadio, &QRadioButton::toggled, this, [this] { m_defaultSide = m_sellRadio->isChecked() ? 1 : 0; });
  resize(760, 640);
  OnInitDialog();
}

CPickTestDlg::~CPickTestDlg() { running = 0; }

void CPickTestDlg::OnInitDialog() {
  CConditionDlgBase::OnInitDialog();
  // The tree lists condition formulas, the fundamental root, indicators and K-line modes in that
  // order.
  m_tree->FillTree(FORMULAR_CONDITION, true, CFormularTreeCtrl::MODE_GROUPED);
  m_tree->AddSpecialRoot(COND_FUNDAMENTAL, false);
  m_tree->FillTree(FORMULAR_INDICATOR, true, CFormularTreeCtrl::MODE_GROUPED);
  m_tree->FillTree(FORMULAR_KLINEMODE, false, CFormularTreeCtrl::MODE_GROUPED);
  if (m_tree->topLevelItemCount() > 0) m_tree->scrollToItem(m_tree->topLevelItem(0));
  m_andOr = 0;
  ShowAndOr();
  m_buyRadio->setChecked(true);
  // The dates come from the values StoreDates writes back on closing, so each opening starts from
  // the last range.
  m_startEdit->setDateTime(QDateTime::fromSecsSinceEpoch(RememberedStartDate()));
  m_endEdit->setDateTime(QDateTime::fromSecsSinceEpoch(RememberedEndDate()));
  m_profitEdit->setText("10");
  m_periodEdit->setText("20");
  InitStockRangeColumns(m_pStockList);
  // The range is seeded with the Shanghai and Shenzhen A-share kinds before ReadStockRange runs.
  // Their names are converted to GBK for the fixed-size fields.
  StockRangeItem sh{}, sz{};
  zv::CopyGbkField(sh.name, sizeof sh.name, zv::Utf8ToGbk("上证Ａ股"));
  sh.code = KIND_SH_A;
  zv::CopyGbkField(sz.name, sizeof sz.name, zv::Utf8ToGbk("深证Ａ股"));
  sz.code = KIND_SZ_A;
  AddRangeEntry(sh);
  AddRangeEntry(sz);
  ReadStockRange();
  OnStockListChanged();
  m_pStockList->setCurrentItem(m_pStockList->topLevelItem(0));
  m_relationBox->setCurrentIndex(0);
}

// Drops the current selection along with the tree, so OnTest asks for a formula again instead of
// using a stale pointer.
void CPickTestDlg::RefreshFormulaTree() {
  m_tree->clear();
  m_tree->FillTree(FORMULAR_CONDITION, false, CFormularTreeCtrl::MODE_GROUPED);
  m_tree->FillTree(FORMULAR_INDICATOR, false, CFormularTreeCtrl::MODE_GROUPED);
  m_tree->FillTree(FORMULAR_KLINEMODE, false, CFormularTreeCtrl::MODE_GROUPED);
  m_pCurFormula = nullptr;
  m_hasItem = false;
}

void CPickTestDlg::OnStockListChanged() {
  // The total counts m_stocks, not the rows of the range list.
  total = static_cast<int>(m_stocks.size());
  m_totalEdit->setText(QString::number(total));
}

void CPickTestDlg::OnAdditional() {
  CAdditionalConditionDlg dlg(this, this);
  m_hooks.Run(dlg);
}

// Shows an error box, moves focus to the offending field and always returns false.
bool CPickTestDlg::Refuse(const char* utf8, QWidget* focus) {
  zv::Prompt().Ask(zv::Utf8ToGbk(utf8), std::string(), zv::PB_OK, zv::PI_ERROR);
  if (focus) focus->setFocus();
  return false;
}

void CPickTestDlg::EnableRunControls(bool enable) {
  // Everything that feeds the run is disabled during a test. The test button stays enabled and
  // becomes the stop button.
  for (QWidget* w : std::initializer_list<QWidget*>{m_addButton, m_deleteButton, m_loadButton, m_saveButton, m_addStocks,
                                                    m_delStocks, m_additionalButton, m_startEdit, m_endEdit,
                                                    m_profitEdit, m_periodEdit, m_tree, m_pStockList})
    w->setEnabled(enable);
  m_testButton->setText(TestU(enable ? "测试" : "停止"));
}

void CPickTestDlg::OnTest() {
  // A click during a run is the stop. Clearing running makes the progress stop test true, so the
  // loop breaks before its next stock.
  if (running) {
    running = 0;
    EnableRunControls(true);
    return;
  }
  ReadAndOr();
  ConditionItem edited{};
  bool appended = false;
  // With no listed conditions, the one being edited in the panel is tested. It must be a chosen
  // formula or the fundamental kind, and CheckBeforeRun fills it in.
  if (m_conditions.empty()) {
    if (m_conditionList->isHidden() || !m_hasItem || (!m_pCurFormula && m_curKind != COND_FUNDAMENTAL)) {
      Tell("请先选择指标");
      return;
    }
    if (!CheckBeforeRun(edited)) return;
    appended = true;
  }
  // Dates are compared as seconds since the epoch against the clock's present. Start after end, or
  // either date in the future, is refused.
  const int32_t start = static_cast<int32_t>(m_startEdit->dateTime().toSecsSinceEpoch());
  const int32_t end = static_cast<int32_t>(m_endEdit->dateTime().toSecsSinceEpoch());
  const int64_t now = zv::Clock().Now();
  bool okProfit = false, okPeriod = false;
  const float targetProfit = m_profitEdit->text().toFloat(&okProfit);
  const int targetPeriod = m_periodEdit->text().toInt(&okPeriod);
  if (start > end) {
    Refuse("时间设置颠倒，请重新设置！", m_startEdit);
    return;
  }
  if (start > now) {
    Refuse("开始时间设置错误，请重新设置！", m_startEdit);
    return;
  }
  if (end > now) {
    Refuse("结束时间设置错误，请重新设置！", m_endEdit);
    return;
  }
  // A profit of 0 passes, but text that does not parse is refused. The period must lie in
  // 1..PICK_MAX_TARGET_PERIOD.
  if (!okProfit || targetProfit < 0) {
    Refuse("目标利润不能为负", m_profitEdit);
    return;
  }
  if (!okPeriod || targetPeriod <= 0 || targetPeriod > PICK_MAX_TARGET_PERIOD) {
    Refuse("目标周期应为大于0的整数", m_periodEdit);
    return;
  }
  ClearTestResults();
  // The investment book's fee rates, read at every run so a change in 交易费率 counts at the next
  // one; without "cfg\rate.dat" the defaults (nothing is written by a test run).
  FeeRates rates = DefaultFeeRates();
  ReadFeeRates(rates, FeeRatePath());
  // The fee callback captures this run's rates by value. A stock not found in the document is
  // still priced, with known set to false.
  m_feeRate = [this, rates](const std::string& code, int kind) {
    StockRecord* r = nullptr;
    const bool known = m_pDoc && m_pDoc->m_stockData.FindStock(code.c_str(), r, kind) > 0;
    return static_cast<float>(BackTestFeeRate(rates, known, kind, code));
  };
  m_stopped = false;
  m_doneCount = 0;
  m_status->clear();
  running = 1;
  EnableRunControls(false);
  // The bar period is the ConditionPeriods entry whose name matches the combo text. With no match
  // it stays the day period.
  int periodIndex = CONDITION_DAY_INDEX;
  for (int i = 0; i < CONDITION_PERIOD_COUNT; ++i)
    if (zv::UiText(ConditionPeriods()[i].name) == m_periodBox->currentText()) periodIndex = i;
  // The edited condition is pushed only now, after every check has passed, so no early return
  // leaves it in the list.
  if (appended) m_conditions.push_back(edited);

  // self becomes null if the dialog is destroyed while Pump runs the event loop. It is checked
  // after the loop, before any member is touched.
  QPointer<CPickTestDlg> self(this);
  CPickProgress progress(this, m_progress, [this] { return running == 0; });
  progress.Begin("", static_cast<int>(m_stocks.size()));
  // The conditions compile once; each stock only runs them.
  const int signalPeriod = m_conditions.back().periodIndex;
  std::vector<CCompiledCondition> compiled = CompileConditions(m_pDoc, m_conditions, signalPeriod);
  KlineArray bars;
  TickList ticks;
  const int periodCode = ConditionPeriods()[periodIndex].code;
  // The loop walks a copy of m_stocks taken before any event is pumped.
  const std::vector<StockListItem> stocks = m_stocks;
  for (const StockListItem& s : stocks) {
    if (progress.Cancelled()) break;
    const std::string code = zv::FieldString(s.code, sizeof s.code);
    // bars and ticks are reused for every stock. A stock with no bars is skipped but still
    // counted.
    const int n = LoadConditionKline(m_pDoc, code, s.kind, bars, -1, periodCode, &ticks, true, nullptr);
    if (n > 0) {
      KlineRecord* p = bars.data();
      // p is passed by address, and SimulateTrades gets p as the signal builder leaves it.
      const ConditionSignals sig = BuildConditionSignals(m_conditions, compiled, m_andOr, code, s.kind, n, &p, &ticks);
      if (sig.firstBar >= 0) {
        // A negative firstBar skips the stock. Otherwise, buy and sell conditions together test
        // both sides, buy conditions alone test buying only, and anything else tests selling only.
        const int mode = sig.buyConditions && sig.sellConditions ? TEST_BUY_SELL
                         : sig.buyConditions                     ? TEST_BUY_ONLY
                                                                 : TEST_SELL_ONLY;
        // The profit target goes in as a fraction: 10 in the field becomes 0.10.
        SimulateTrades(code, s.kind, sig.buy.data(), sig.sell.data(), sig.firstBar, n, p, targetPeriod,
                       targetProfit / 100.0f, mode, &end, &start);
      }
    }
    ++m_doneCount;
    progress.Step(m_doneCount, "");
  }
  // The window went while the test pumped its events.
  if (!self) return;
  progress.End();
  // Stopped when fewer stocks were done than listed. For example, stopping after 1200 of 3000
  // gives 1200 < 3000, so no result dialog opens.
  m_stopped = m_doneCount < static_cast<int>(stocks.size());
  EnableRunControls(true);
  if (m_stopped) {
    // The stocks tested so far keep their results; the run says it is partial.
    m_status->setText(TestU("测试已停止：已测试%1只股票（共%2只），未显示结果").arg(m_doneCount).arg(stocks.size()));
  } else {
    running = 0;
    m_status->setText(TestU("测试完成：共测试%1只股票").arg(m_doneCount));
    // The result dialog reads this dialog's results as its CConditionSet and runs modally through
    // the hooks.
    CPickTestResultDlg result(*this, m_pDoc, m_hooks, this, m_wizard);
    m_hooks.Run(result);
  }
  running = 0;
  // Only the condition appended for this run is removed, so the list stays as the user built it.
  if (appended && !m_conditions.empty()) m_conditions.pop_back();
}

void CPickTestDlg::StoreDates() {
  RememberedStartDate() = static_cast<int32_t>(m_startEdit->dateTime().toSecsSinceEpoch());
  RememberedEndDate() = static_cast<int32_t>(m_endEdit->dateTime().toSecsSinceEpoch());
}

void CPickTestDlg::reject() {
  // While a test runs, Escape and 关闭 do nothing; only the stop button ends it.
  if (running) return;
  StoreDates();
  QDialog::reject();
}

void CPickTestDlg::closeEvent(QCloseEvent* e) {
  // Closing the window is refused during a run as well. Otherwise the dates are stored, as on
  // reject.
  if (running) {
    e->ignore();
    return;
  }
  StoreDates();
  QDialog::closeEvent(e);
}
