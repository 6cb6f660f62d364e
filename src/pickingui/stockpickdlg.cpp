/*
 * Runs condition-based stock picking over a range of stocks and combines stored result lists. The
 * constructor builds the widgets on top of the base class's condition panel, then calls
 * OnInitDialog to fill the formula tree, the range, the dates and the list combos. OnPick copies
 * the conditions, range and date window into a CStockPickRun held on its own stack frame and runs
 * it synchronously through a CPickProgress. While that run lasts, m_running and m_run let the same
 * button stop it, and they make reject and closeEvent refuse to close the dialog. Results go to
 * the showPicked callback when the target combo reads 显示牌, and are otherwise saved as a named
 * condition-result list. The advanced panel's set operation reads two stored lists and combines
 * them by kind and code.
 */
#include "pickingui/stockpickdlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <utility>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/misc/helpfile.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/conditionblock.h"
#include "formulaui/formulartreectrl.h"
#include "picking/pickrun.h"
#include "pickingui/pickprogress.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "quoteboard/conditionlists.h"
#include "quoteboard/newcondblockdlg.h"

namespace {

// The source literals are UTF-8, so every caption goes through fromUtf8.
QString PickU(const char* utf8) { return QString::fromUtf8(utf8); }

// Seconds since the epoch of the date at hour:00 local time, narrowed to int32_t.
int32_t DateOf(const QDate& d, int hour) {
  return static_cast<int32_t>(QDateTime(d, QTime(hour, 0)).toSecsSinceEpoch());
}
// The inverse keeps only the day, so a time stored at 08:00 or 12:00 reads back as the same date.
QDate QDateOf(int32_t t) { return QDateTime::fromSecsSinceEpoch(t).date(); }

// Two items are the same stock when the market kind and the fixed-size code field match, read as
// strings. Any other fields are ignored.
bool SameStock(const StockListItem& a, const StockListItem& b) {
  return a.kind == b.kind && zv::FieldString(a.code, sizeof a.code) == zv::FieldString(b.code, sizeof b.code);
}

}  // namespace

// Function-local statics are shared by every dialog for the program's life and are initialised on
// first use. The end value is the clock's time at that first call.
int32_t& RememberedStartDate() {
  static int32_t start = static_cast<int32_t>(QDateTime(QDate(2010, 1, 1), QTime(8, 0)).toSecsSinceEpoch());
  return start;
}
int32_t& RememberedEndDate() {
  static int32_t end = static_cast<int32_t>(zv::Clock().Now());
  return end;
}

CStockPickDlg::CStockPickDlg(CPlimoDoc* doc, const PickingUiHooks& hooks, QWidget* parent, IKeyboardWizard* wizard,
                             PickedStocksFn showPicked)
    : CConditionDlgBase(doc, hooks, parent, wizard), m_showPicked(std::move(showPicked)) {
  zv::InstallHelpKey(this);
  setWindowTitle(PickU("条件选股"));
  setModal(false);
  auto* all = new QVBoxLayout(this);
  all->addWidget(BuildConditionPanel(), 1);

  auto* middle = new QHBoxLayout;
  auto* rangeBox = new QVBoxLayout;
  m_pStockList = MakeStockList(this, 1081);
  m_pStockList->setMaximumHeight(120);
  rangeBox->addWidget(m_pStockList);
  auto* rangeButtons = new QHBoxLayout;
  // The object name carries the numeric control id. autoDefault is off so that Enter reaches the
  // default pick button rather than whichever button has focus.
  auto button = [this](int id, const char* text) {
    auto* b = new QPushButton(PickU(text), this);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    return b;
  };
  m_addStocks = button(1111, "加入股票");
  m_delStocks = button(1015, "删除股票");
  rangeButtons->addWidget(m_addStocks);
  rangeButtons->addWidget(m_delStocks);
  rangeBox->addLayout(rangeButtons);
  middle->addLayout(rangeBox, 2);

  auto* modeBox = new QGridLayout;
  m_todayRadio = new QRadioButton(PickU("当日选股"), this);
  m_todayRadio->setObjectName("1020");
  m_historyRadio = new QRadioButton(PickU("历史时间段选股"), this);
  m_historyRadio->setObjectName("1096");
  m_startEdit = new QDateEdit(this);
  m_startEdit->setObjectName("1134");
  m_endEdit = new QDateEdit(this);
  m_endEdit->setObjectName("1011");
  for (QDateEdit* e : {m_startEdit, m_endEdit}) {
    e->setDateRange(QDate(1988, 9, 1), QDate(2037, 9, 1));
    e->setDisplayFormat("yyyy-MM-dd");
    e->setCalendarPopup(true);
  }
  // The counters are read-only displays that only ShowCounts writes.
  auto edit = [this](int id) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    e->setReadOnly(true);
    e->setMaximumWidth(70);
    return e;
  };
  m_totalEdit = edit(1087);
  m_doneEdit = edit(1019);
  m_pickedEdit = edit(1088);
  modeBox->addWidget(m_todayRadio, 0, 0);
  modeBox->addWidget(m_historyRadio, 0, 1);
  modeBox->addWidget(new QLabel(PickU("开始日期:"), this), 1, 0);
  modeBox->addWidget(m_startEdit, 1, 1);
  modeBox->addWidget(new QLabel(PickU("结束日期:"), this), 2, 0);
  modeBox->addWidget(m_endEdit, 2, 1);
  auto* counts = new QHBoxLayout;
  counts->addWidget(new QLabel(PickU("选股总数"), this));
  counts->addWidget(m_totalEdit);
  counts->addWidget(new QLabel(PickU("已选股数"), this));
  counts->addWidget(m_doneEdit);
  counts->addWidget(new QLabel(PickU("选中股数"), this));
  counts->addWidget(m_pickedEdit);
  modeBox->addLayout(counts, 3, 0, 1, 2);
  middle->addLayout(modeBox, 3);
  all->addLayout(middle);

  m_progress = new QProgressBar(this);
  m_progress->setObjectName("1062");
  m_progress->setTextVisible(false);
  all->addWidget(m_progress);
  m_status = new QLabel(this);
  m_status->setObjectName("status");
  all->addWidget(m_status);

  auto* buttons = new QHBoxLayout;
  m_noteButton = button(1007, "用法注释");
  m_pExtraWnd = m_noteButton;
  m_pickButton = button(3, "执行选股");
  m_pickButton->setDefault(true);
  m_advancedButton = button(1006, "高级>>");
  m_closeButton = button(1049, "关闭");
  buttons->addWidget(m_noteButton);
  buttons->addStretch();
  buttons->addWidget(m_pickButton);
  buttons->addWidget(m_advancedButton);
  buttons->addWidget(m_closeButton);
  all->addLayout(buttons);

  m_advancedPanel = new QWidget(this);
  auto* adv = new QGridLayout(m_advancedPanel);
  auto combo = [this](int id, bool editable) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::number(id));
    c->setEditable(editable);
    return c;
  };
  // Only the two target combos are editable, so a new list name can be typed there. The sources
  // can only name existing lists.
  m_target = combo(1091, true);
  m_setA = combo(1092, false);
  m_setOp = combo(1013, false);
  m_setB = combo(1012, false);
  m_setTarget = combo(1014, true);
  // The item order is the index OnSetOperation switches on: 0 union, 1 difference, anything else
  // intersection.
  m_setOp->addItems({PickU("+   (并)"), PickU("-   (差)"), PickU("*   (交)")});
  m_setButton = button(1074, "集合运算");
  m_storeSetButton = button(1008, "保存结果");
  m_setList = new QListWidget(this);
  m_setList->setObjectName("1080");
  m_setList->setContextMenuPolicy(Qt::PreventContextMenu);
  m_setList->setMaximumHeight(110);
  adv->addWidget(new QLabel(PickU("选股结果放入:"), this), 0, 0);
  adv->addWidget(m_target, 0, 1, 1, 2);
  adv->addWidget(m_setA, 1, 0);
  adv->addWidget(m_setOp, 1, 1);
  adv->addWidget(m_setB, 1, 2);
  adv->addWidget(new QLabel(PickU("="), this), 1, 3);
  adv->addWidget(m_setTarget, 1, 4);
  adv->addWidget(m_setButton, 1, 5);
  adv->addWidget(m_setList, 2, 0, 1, 5);
  adv->addWidget(m_storeSetButton, 2, 5, Qt::AlignTop);
  all->addWidget(m_advancedPanel);

  connect(m_pickButton, &QPushButton::clicked, this, [this] { OnPick(); });
  connect(m_advancedButton, &QPushButton::clicked, this, [this] { OnToggleAdvanced(); });
  connect(m_closeButton, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_noteButton, &QPushButton::clicked, this, [this] { ShowFormulaNote(m_pCurFormula); });
  connect(m_addStocks, &QPushButton::clicked, this, [this] { OnAddStocks(); });
  connect(m_delStocks, &QPushButton::clicked, this, [this] { OnDeleteStocks(); });
  connect(m_setButton, &QPushButton::clicked, this, [this] { OnSetOperation(); });
  connect(m_storeSetButton, &QPushButton::clicked, this, [this] { OnStoreSetResult(); });
  // The two radios are exclusive siblings, so a change to either one toggles m_todayRadio. This
  // one handler therefore covers both and reads the history radio to set the mode.
  connect(m_todayRadio, &QRadioButton::toggled, this, [this] {
    m_historyMode = m_historyRadio->isChecked() ? 1 : 0;
    m_startEdit->setEnabled(m_historyMode == 1);
    m_endEdit->setEnabled(m_historyMode == 1);
  });
  resize(760, 640);
  // Runs last because it touches the widgets created above.
  OnInitDialog();
}

CStockPickDlg::~CStockPickDlg() {
  // A run still going (the window destroyed from its event loop) ends at its next stock.
  if (m_run) m_run->Stop();
}

void CStockPickDlg::OnInitDialog() {
  CConditionDlgBase::OnInitDialog();
  // Indicators and conditions are filled with true and K-line patterns with false. The fundamental
  // conditions are added as a root of their own.
  m_tree->FillTree(FORMULAR_INDICATOR, true, CFormularTreeCtrl::MODE_GROUPED);
  m_tree->FillTree(FORMULAR_CONDITION, true, CFormularTreeCtrl::MODE_GROUPED);
  m_tree->FillTree(FORMULAR_KLINEMODE, false, CFormularTreeCtrl::MODE_GROUPED);
  m_tree->AddSpecialRoot(COND_FUNDAMENTAL, false);
  if (m_tree->topLevelItemCount() > 0) m_tree->scrollToItem(m_tree->topLevelItem(0));
  m_andOr = 0;
  ShowAndOr();
  InitStockRangeColumns(m_pStockList);
  // The two default range entries are the Shanghai and Shenzhen A-share kinds, with names
  // converted to GBK into fixed fields.
  StockRangeItem sh{}, sz{};
  zv::CopyGbkField(sh.name, sizeof sh.name, zv::Utf8ToGbk("上证Ａ股"));
  sh.code = KIND_SH_A;
  zv::CopyGbkField(sz.name, sizeof sz.name, zv::Utf8ToGbk("深证Ａ股"));
  sz.code = KIND_SZ_A;
  AddRangeEntry(sh);
  AddRangeEntry(sz);
  ReadStockRange();
  // The total comes from m_stocks after ReadStockRange has filled it.
  m_totalCount = static_cast<int>(m_stocks.size());
  m_relationBox->setCurrentIndex(0);
  // Set to 1 so that the toggle below flips it to 0, hides the advanced panel and labels the
  // button 高级>>.
  m_advanced = 1;
  OnToggleAdvanced();
  m_todayRadio->setChecked(true);
  m_startEdit->setEnabled(false);
  m_endEdit->setEnabled(false);
  m_startEdit->setDate(QDateOf(RememberedStartDate()));
  m_endEdit->setDate(QDateOf(RememberedEndDate()));
  FillListCombos();
  ShowCounts();
}

// Both target combos start with 显示牌 at index 0, which the handlers read as "hand to the board".
// The source combos hold list names only. Null blocks are skipped. With no document, the targets
// hold just 显示牌 and the sources are left empty at index -1.
void CStockPickDlg::FillListCombos() {
  std::vector<std::string> names;
  if (m_pDoc)
    for (const CConditionBlock* b : m_pDoc->m_conditionBlocks)
      if (b) names.push_back(b->m_strName);
  for (QComboBox* c : {m_target, m_setA, m_setB, m_setTarget}) {
    c->clear();
    if (c == m_target || c == m_setTarget) c->addItem(PickU("显示牌"));
    for (const std::string& n : names) c->addItem(zv::UiText(n));
    c->setCurrentIndex(c->count() ? 0 : -1);
  }
}

void CStockPickDlg::RefreshFormulaTree() {
  m_tree->clear();
  m_tree->FillTree(FORMULAR_CONDITION, false, CFormularTreeCtrl::MODE_GROUPED);
  m_tree->FillTree(FORMULAR_INDICATOR, false, CFormularTreeCtrl::MODE_GROUPED);
  m_tree->FillTree(FORMULAR_KLINEMODE, false, CFormularTreeCtrl::MODE_GROUPED);
  // Forgetting the formula makes OnPick refuse until one is chosen again from the refilled tree.
  m_pCurFormula = nullptr;
  m_hasItem = false;
}

void CStockPickDlg::OnStockListChanged() {
  m_totalCount = static_cast<int>(m_stocks.size());
  ShowCounts();
}

void CStockPickDlg::ShowCounts() {
  m_totalEdit->setText(QString::number(m_totalCount));
  m_doneEdit->setText(QString::number(m_doneCount));
  m_pickedEdit->setText(QString::number(m_pickedCount));
}

void CStockPickDlg::OnToggleAdvanced() {
  m_advanced = m_advanced ? 0 : 1;
  m_advancedPanel->setVisible(m_advanced == 1);
  m_advancedButton->setText(PickU(m_advanced ? "<<高级" : "高级>>"));
  // The dialog is resized only when it is shown; during construction the layout sizes it later.
  if (isVisible()) adjustSize();
}

void CStockPickDlg::EnableRunControls(bool enable) {
  for (QWidget* w : std::initializer_list<QWidget*>{m_addButton, m_deleteButton, m_loadButton, m_saveButton, m_addStocks,
                                                    m_delStocks, m_pStockList, m_tree, m_todayRadio, m_historyRadio})
    w->setEnabled(enable);
  // The end date is touched only in history mode, so today mode keeps both editors disabled.
  if (m_historyMode) m_endEdit->setEnabled(enable);
  // The pick button doubles as the stop button while a run lasts.
  m_pickButton->setText(PickU(enable ? "执行选股" : "停止"));
}

void CStockPickDlg::OnPick() {
  // The progress pumps events, so a click during a run re-enters here while the earlier OnPick is
  // still on the stack. Clearing m_running makes the progress's cancel check return true, and Stop
  // ends the run.
  if (m_running) {
    m_running = 0;
    if (m_run) m_run->Stop();
    return;
  }
  ReadAndOr();
  // Without listed conditions, the one being edited is checked and used alone.
  std::vector<ConditionItem> conditions = m_conditions;
  if (conditions.empty()) {
    ConditionItem edited{};
    // Nothing runs when the condition list is hidden, nothing is selected, or no formula is chosen
    // for a non-fundamental kind.
    if (m_conditionList->isHidden() || !m_hasItem || (!m_pCurFormula && m_curKind != COND_FUNDAMENTAL)) {
      Tell("请先选择指标");
      return;
    }
    if (!CheckBeforeRun(edited)) return;
    conditions.push_back(edited);
  }
  m_results.clear();
  m_doneCount = m_pickedCount = 0;
  m_stopped = false;
  m_status->clear();
  ShowCounts();
  m_running = 1;
  EnableRunControls(false);

  // The run lives on this stack frame. m_run points at it so that a stop click and the destructor
  // can reach it while Run pumps events.
  CStockPickRun run(m_pDoc);
  run.m_conditions = conditions;
  run.m_andOr = m_andOr;
  run.m_stocks = m_stocks;
  run.m_historyMode = m_historyMode;
  // The window runs from 00:00 of the start day to 12:00 of the end day. For example, an end date
  // of 2020-03-05 gives noon of that day.
  run.m_startDate = DateOf(m_startEdit->date(), 0);
  run.m_endDate = DateOf(m_endEdit->date(), 12);
  m_run = &run;
  QPointer<CStockPickDlg> self(this);
  // The first callback tells the run to stop once m_running is cleared. The second shows the
  // stocks done so far and the size of run.m_results as the picked count.
  CPickProgress progress(this, m_progress, [this] { return m_running == 0; }, [this, &run](int done) {
    m_doneCount = done;
    m_pickedCount = static_cast<int>(run.m_results.size());
    ShowCounts();
  });
  run.Run(&progress);
  // The window went while the run pumped its events: nothing is left to show the result in.
  if (!self) return;
  // Cleared before anything else, since the run is about to go out of scope.
  m_run = nullptr;
  m_results = run.m_results;
  m_doneCount = run.m_doneCount;
  m_pickedCount = static_cast<int>(m_results.size());
  m_stopped = run.m_stopped;
  ShowCounts();
  m_progress->setValue(0);
  // A stopped run still hands over what it found, and says it is partial.
  if (m_stopped)
    m_status->setText(PickU("选股已停止：已选%1只中选中%2只（未选完）").arg(m_doneCount).arg(m_pickedCount));
  else
    m_status->setText(PickU("选股完成：共%1只，选中%2只").arg(m_doneCount).arg(m_pickedCount));
  // Both the index and the text are checked because the combo is editable: a typed name can leave
  // index 0 selected while the text has changed.
  if (m_target->currentIndex() == 0 && m_target->currentText() == PickU("显示牌")) {
    if (m_showPicked) m_showPicked(m_results);
  } else if (m_results.empty()) {
    Tell("选股结果为零！");
  } else if (m_pDoc) {
    // The results are saved under the shown name converted to GBK. On Saved the combos are
    // refilled, since a new list may exist, and the refill's reset to index 0 is undone by
    // restoring the text.
    const ConditionSaveResult r = SaveConditionResult(*m_pDoc, m_results, zv::GbkText(m_target->currentText()));
    if (r == ConditionSaveResult::Saved) {
      const QString keep = m_target->currentText();
      FillListCombos();
      m_target->setCurrentText(keep);
    }
  }
  // Controls come back and m_running clears only after the results have been handed over.
  EnableRunControls(true);
  m_running = 0;
}

void CStockPickDlg::OnSetOperation() {
  std::vector<StockListItem> a, b;
  CDocumentRangeSource lists(m_pDoc);
  GetConditionBlockStocks(m_pDoc, lists, a, zv::GbkText(m_setA->currentText()), -1);
  GetConditionBlockStocks(m_pDoc, lists, b, zv::GbkText(m_setB->currentText()), -1);
  // Either list missing or empty stops the operation before the shown list is cleared.
  if (a.empty() || b.empty()) {
    Tell("请选择一个不为空的集合");
    return;
  }
  m_setList->clear();
  std::vector<StockListItem> result = a;
  // Membership is a linear scan by SameStock, so each operation is quadratic in the list sizes.
  auto in = [](const std::vector<StockListItem>& set, const StockListItem& s) {
    return std::any_of(set.begin(), set.end(), [&](const StockListItem& x) { return SameStock(x, s); });
  };
  // Take A = {600000, 600001} and B = {600001, 000001}. Union gives {600000, 600001, 000001}.
  // Difference removes every copy of each B stock and gives {600000}. Intersection walks B, so it
  // keeps B's order and gives {600001}.
  switch (m_setOp->currentIndex()) {
    case 0:
      for (const StockListItem& s : b)
        if (!in(result, s)) result.push_back(s);
      break;
    case 1:
      for (const StockListItem& s : b)
        result.erase(std::remove_if(result.begin(), result.end(), [&](const StockListItem& x) { return SameStock(x, s); }),
                     result.end());
      break;
    default:
      result.clear();
      for (const StockListItem& s : b)
        if (in(a, s)) result.push_back(s);
  }
  std::vector<StockListItem> shown;
  // Only stocks that the open stock data can find are listed and kept, each shown as code and
  // name. The others are dropped without notice, so m_setResult can be shorter than result.
  for (const StockListItem& s : result) {
    StockRecord* rec = nullptr;
    const std::string code = zv::FieldString(s.code, sizeof s.code);
    if (!m_pDoc || !m_pDoc->m_stockData.IsOpen() || !m_pDoc->m_stockData.FindStock(code.c_str(), rec, s.kind) || !rec)
      continue;
    m_setList->addItem(zv::UiText(code + "  " + zv::FieldString(rec->name, sizeof rec->name)));
    shown.push_back(s);
  }
  m_setResult = shown;
  if (m_setTarget->currentIndex() == 0 && m_setTarget->currentText() == PickU("显示牌")) {
    OnShowSetResult();
  } else if (!m_setResult.empty() && m_pDoc) {
    if (SaveConditionResult(*m_pDoc, m_setResult, zv::GbkText(m_setTarget->currentText())) ==
        ConditionSaveResult::Saved)
      FillListCombos();
  }
}

void CStockPickDlg::OnShowSetResult() {
  // The set result replaces the pick results only when it is non-empty. Otherwise the last pick's
  // results are shown again.
  if (m_setTarget->currentIndex() >= 0 && !m_setResult.empty()) m_results = m_setResult;
  if (m_showPicked) m_showPicked(m_results);
}

void CStockPickDlg::OnStoreSetResult() {
  // An empty result is refused before any name is asked for.
  if (m_setResult.empty()) {
    Tell("股票个数为零，请重新进行集合运算！");
    return;
  }
  if (!m_pDoc) return;
  // An empty name is passed, so the callback supplies it from the new-list dialog. Cancelling, or
  // accepting an empty name, returns false.
  SaveConditionResult(*m_pDoc, m_setResult, std::string(), [this](std::string& name) {
    // The list's name is asked for like the board's 存为条件选股板块.
    CNewCondBlockDlg dlg(m_pDoc, this);
    if (m_hooks.Run(dlg) != QDialog::Accepted) return false;
    name = dlg.m_strName;
    return !name.empty();
  });
  FillListCombos();
}

void CStockPickDlg::StoreDates() {
  // The pickers hold dates only: a date left as it was keeps the remembered time (the end's is
  // the program's start, which the back-test's "before now" check accepts, noon may not be).
  const auto store = [](int32_t& remembered, const QDate& date, int hour) {
    // If the start is remembered as 2010-01-01 08:00 and left at that day, nothing changes. Moving
    // it to 2015-06-01 stores 08:00 of that day, and a changed end date is stored at 12:00.
    if (date != QDateOf(remembered)) remembered = DateOf(date, hour);
  };
  store(RememberedStartDate(), m_startEdit->date(), 8);
  store(RememberedEndDate(), m_endEdit->date(), 12);
}

void CStockPickDlg::reject() {
  // While a run is on the stack, Esc and the close button are ignored.
  if (m_running) return;
  StoreDates();
  QDialog::reject();
}

void CStockPickDlg::closeEvent(QCloseEvent* e) {
  // Closing the window is refused during a run for the same reason as reject.
  if (m_running) {
    e->ignore();
    return;
  }
  StoreDates();
  QDialog::closeEvent(e);
}
