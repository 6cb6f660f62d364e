/*
 * Hosts the parameter-optimisation dialog: a table of the formula's parameters (step, range and
 * optimise mark), the rounds and holding period, and a run of CParamOptimizer with its progress
 * and result text. SetOptimizeTarget or OnInitDialog's own lookup points m_opt at a formula, and
 * TakeFormula records its state in m_kept and seeds trial values. ApplyList writes the table and
 * check box into the formula block, and OnRunButton runs the search and then either keeps the
 * found trials or puts back the state from before the run. OK replaces m_kept, while reject and
 * the destructor put it back; TellCharts compares each change with m_told so the document hears
 * only of real differences.
 */
#include "pickingui/paramoptimizedlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "controls/edits/numericedit.h"
#include "controls/misc/helpfile.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "pickingui/pickprogress.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

QString OptU(const char* utf8) { return QString::fromUtf8(utf8); }

// Prompt takes GBK text, so the UTF-8 literal is converted first; the prompt has only an OK
// button.
void TellOptimize(const char* utf8) { zv::Prompt().Ask(zv::Utf8ToGbk(utf8), "", zv::PB_OK, zv::PI_WARNING); }

// Column indices of the table; OC_COUNT sizes the width and cell arrays and the table itself.
enum OptimizeColumn { OC_NAME = 0, OC_STEP, OC_MIN, OC_MAX, OC_MARK, OC_COUNT };

// The run button's caption doubles as the running state: OnRunButton, closeEvent and reject
// compare the button text with kRunningCaption to tell whether a run is going on.
const char* const kIdleCaption = "进行优化计算";
const char* const kRunningCaption = "取消计算";

}  // namespace

CParamOptimizeDlg::CParamOptimizeDlg(CPlimoDoc* doc, QWidget* parent)
    : QDialog(parent), m_opt(doc), m_doc(doc), m_settings(doc ? doc->m_paramSettings : m_ownSettings) {
  zv::InstallHelpKey(this);
  LoadParamSettings(m_settings);
  // The optimizer starts from the saved rounds and holding period, and OnInitDialog puts these
  // into the edit boxes.
  m_opt.m_rounds = SettingsRounds(m_settings);
  m_opt.m_holdPeriod = SettingsHoldPeriod(m_settings);
  setWindowTitle(OptU("参数优化"));
  auto* all = new QVBoxLayout(this);
  m_list = new QTableWidget(0, OC_COUNT, this);
  m_list->setObjectName("1005");
  m_list->setHorizontalHeaderLabels({OptU("参数名"), OptU("步长"), OptU("最小"), OptU("最大"), OptU("是否优化")});
  const int widths[OC_COUNT] = {85, 42, 42, 42, 85};
  for (int c = 0; c < OC_COUNT; ++c) m_list->setColumnWidth(c, widths[c]);
  m_list->verticalHeader()->hide();
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setShowGrid(true);
  m_list->setMinimumHeight(140);
  auto* grid = new QGridLayout;
  m_rounds = new QLineEdit(this);
  m_rounds->setObjectName("1041");
  // The validator only admits integers; ReadControls narrows rounds to 2..1000 and the holding
  // period to 1..kMaxOptimizeHold.
  m_rounds->setValidator(new QIntValidator(-100000, 100000, m_rounds));
  m_hold = new QLineEdit(this);
  m_hold->setObjectName("1042");
  m_hold->setValidator(new QIntValidator(-100000, 100000, m_hold));
  grid->addWidget(new QLabel(OptU("优化轮数(2-1000)："), this), 0, 0);
  grid->addWidget(m_rounds, 0, 1);
  grid->addWidget(new QLabel(OptU("持有周期N："), this), 1, 0);
  grid->addWidget(m_hold, 1, 1);
  m_check = new QCheckBox(OptU("使用优化后的参数"), this);
  m_check->setObjectName("1086");
  m_runButton = new QPushButton(OptU(kIdleCaption), this);
  m_runButton->setObjectName("1006");
  m_runButton->setAutoDefault(false);
  m_progress = new QProgressBar(this);
  m_progress->setObjectName("1062");
  m_progress->setTextVisible(false);
  m_result = new QPlainTextEdit(this);
  m_result->setObjectName("1015");
  m_result->setReadOnly(true);
  auto* ok = new QPushButton(OptU("确定"), this);
  ok->setObjectName("1");
  ok->setAutoDefault(false);
  auto* cancel = new QPushButton(OptU("取消"), this);
  cancel->setObjectName("2");
  cancel->setAutoDefault(false);
  auto* runRow = new QHBoxLayout;
  runRow->addWidget(m_check);
  runRow->addStretch();
  runRow->addWidget(m_runButton);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  all->addWidget(m_list);
  all->addLayout(grid);
  all->addLayout(runRow);
  all->addWidget(m_progress);
  all->addWidget(m_result, 1);
  all->addLayout(buttons);
  m_timer = new QTimer(this);
  m_timer->setInterval(100);
  // The timer is used once: it stops itself before starting the run, so an auto run begins from
  // the event loop about 100 ms after the dialog is shown, not inside showEvent.
  connect(m_timer, &QTimer::timeout, this, [this] {
    m_timer->stop();
    OnRunButton();
  });
  connect(m_runButton, &QPushButton::clicked, this, [this] { OnRunButton(); });
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_list, &QTableWidget::cellClicked, this, [this](int r, int c) { OnListClick(r, c); });
  // m_checkValue mirrors the check box; ApplyList turns it into the formula's trialFlag.
  connect(m_check, &QCheckBox::toggled, this, [this](bool on) { m_checkValue = on ? 1 : 0; });
  resize(420, 480);
}

CParamOptimizeDlg::~CParamOptimizeDlg() {
  // Puts back m_kept with steps and marks, so closing without OK undoes the dialog's changes;
  // after OK, m_kept already equals the formula and the charts are not told again.
  if (m_opt.m_formula) PutBack(m_kept, true);
}

CParamOptimizeDlg::FormulaState CParamOptimizeDlg::StateOfFormula() const {
  FormulaState s;
  // Needs a formula; it copies the whole trial, step and optimize arrays, not only the first
  // ParamCount entries.
  const FormularBlock& b = m_opt.m_formula->m_block;
  s.trialFlag = b.trialFlag;
  std::copy(std::begin(m_opt.m_formula->m_trialValues), std::end(m_opt.m_formula->m_trialValues), s.trialValues);
  std::copy(std::begin(b.step), std::end(b.step), s.step);
  std::copy(std::begin(b.optimize), std::end(b.optimize), s.optimize);
  return s;
}

// listToo false restores only the flag and trial values, so a failed run keeps the user's edits to
// steps and marks.
void CParamOptimizeDlg::PutBack(const FormulaState& state, bool listToo) {
  CFormularContent& f = *m_opt.m_formula;
  f.m_block.trialFlag = state.trialFlag;
  std::copy(std::begin(state.trialValues), std::end(state.trialValues), f.m_trialValues);
  if (listToo) {
    std::copy(std::begin(state.step), std::end(state.step), f.m_block.step);
    std::copy(std::begin(state.optimize), std::end(state.optimize), f.m_block.optimize);
  }
  TellCharts();
}

// The charts compute with the trial values while the flag is set: they must see every change
// before they next draw, and need not redraw for none.
void CParamOptimizeDlg::TellCharts() {
  if (!m_opt.m_formula) return;
  const FormulaState now = StateOfFormula();
  if (now == m_told) return;
  m_told = now;
  if (m_doc) m_doc->FormulasChanged();
}

void CParamOptimizeDlg::TakeFormula(bool fromCondition, int period) {
  CFormularContent& f = *m_opt.m_formula;
  // m_kept is taken before seeding, so a later put-back restores the trial values as they were
  // found, not the seeded ones.
  m_kept = StateOfFormula();
  // Trial values not in use are what an earlier run left, or never set: a run and the check box
  // start from the values the formula is used with now.
  if (f.m_block.trialFlag != 1)
    for (int i = 0; i < f.ParamCount(); ++i)
      f.m_trialValues[i] = fromCondition ? m_opt.m_condition.params[i]
                                         : GetFormularParamValue(i, period, &f, FormularParamsPerPeriod(m_doc));
  // The charts are not told here: the seeding changes only trials, and with the flag not set the
  // charts do not compute with them.
  m_told = StateOfFormula();
}

bool CParamOptimizeDlg::SetOptimizeTarget(const ConditionItem* condition, const KlineRecord* bars, int count,
                                          CFormularContent* formula, int period, TickList* ticks,
                                          const std::vector<StockListItem>& stocks) {
  const OptimizeStatus s = m_opt.SetTarget(condition, bars, count, formula, period, ticks, stocks);
  if (s != OPT_OK) {
    TellOptimize(OptimizeStatusText(s));
    return false;
  }
  TakeFormula(condition != nullptr, period);
  // The check box starts as the formula's current trial flag.
  m_checkValue = m_opt.m_formula->m_block.trialFlag;
  return true;
}

void CParamOptimizeDlg::showEvent(QShowEvent* e) {
  // The table is built on the first show only, after any SetOptimizeTarget call.
  if (!m_initialised) OnInitDialog();
  QDialog::showEvent(e);
}

void CParamOptimizeDlg::OnInitDialog() {
  m_initialised = true;
  m_list->setRowCount(0);
  m_rounds->setText(QString::number(m_opt.m_rounds));
  m_hold->setText(QString::number(m_opt.m_holdPeriod));
  m_check->setChecked(m_checkValue == 1);
  // Kinds outside -4..COND_INDICATOR get a warning, and the table stays empty because its rows
  // were cleared above.
  if (m_opt.m_condition.kind < -4 || m_opt.m_condition.kind > COND_INDICATOR) {
    TellOptimize(OptimizeStatusText(OPT_BAD_KIND));
    return;
  }
  if (!m_opt.m_formula) {
    // Without a target formula, it is found by the condition's kind and name; the name is a
    // fixed-width field, read no further than its size.
    m_opt.m_formula = CConditionEngine::FindFormula(
        m_opt.m_condition.kind, zv::FieldString(m_opt.m_condition.name, sizeof m_opt.m_condition.name), m_doc);
    if (!m_opt.m_formula) {
      TellOptimize(OptimizeStatusText(OPT_NO_FORMULA));
      return;
    }
    TakeFormula(true, m_opt.m_period);
  }
  const CFormularContent& f = *m_opt.m_formula;
  m_list->setRowCount(f.ParamCount());
  for (int i = 0; i < f.ParamCount(); ++i) {
    // Parameter names are GBK and go through UiText, while the other cells are UTF-8; ApplyList
    // and OnListClick compare the mark cell's text with "×".
    const std::string cells[OC_COUNT] = {f.m_paramNames[i], FormatConditionNumber(f.m_block.step[i]),
                                         FormatConditionNumber(f.m_block.minValue[i]),
                                         FormatConditionNumber(f.m_block.maxValue[i]),
                                         f.m_block.optimize[i] ? "√" : "×"};
    for (int c = 0; c < OC_COUNT; ++c)
      m_list->setItem(i, c, new QTableWidgetItem(c == OC_NAME ? zv::UiText(cells[c]) : QString::fromUtf8(cells[c].c_str())));
  }
  ShowResultText(m_opt.SummaryText(m_checkValue));
  // In an auto run the check box is locked, because the run itself sets and clears it.
  if (m_autoRun) {
    m_check->setEnabled(false);
    m_timer->start();
  }
}

void CParamOptimizeDlg::ShowResultText(const std::string& gbk) {
  QString text = zv::UiText(gbk);
  // The result text comes with CRLF breaks, which are turned into plain \n for the text edit.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  m_result->setPlainText(text);
  // Repainting at once matters when this is called during a run from the log callback, between
  // event pumps.
  m_result->repaint();
}

bool CParamOptimizeDlg::ReadControls() {
  bool ok = false;
  const int rounds = m_rounds->text().toInt(&ok);
  // For example, "1", "1001" or "abc" is refused and focus returns to the rounds box, with nothing
  // changed.
  if (!ok || rounds < 2 || rounds > 1000) {
    TellOptimize("请输入一个介于 2 和 1000 之间的整数。");
    m_rounds->setFocus();
    return false;
  }
  bool holdOk = false;
  const int hold = m_hold->text().toInt(&holdOk);
  m_opt.m_rounds = rounds;
  // An unusable holding period such as "0" is ignored and the previous value stays, with no
  // message.
  if (holdOk && hold > 0 && hold <= kMaxOptimizeHold) m_opt.m_holdPeriod = hold;
  m_checkValue = m_check->isChecked() ? 1 : 0;
  return true;
}

bool CParamOptimizeDlg::ApplyList() {
  // The settings copy gets the rounds and period even without a formula; OnOK is what saves them.
  m_settings.rounds = m_opt.m_rounds;
  m_settings.holdPeriod = m_opt.m_holdPeriod;
  if (!m_opt.m_formula) return true;
  CFormularContent& f = *m_opt.m_formula;
  f.m_block.trialFlag = m_checkValue == 1 ? 1 : 0;
  for (int i = 0; i < f.ParamCount() && i < m_list->rowCount(); ++i) {
    // atof gives 0 for text it cannot parse.
    const float step = static_cast<float>(std::atof(m_list->item(i, OC_STEP)->text().toLatin1().constData()));
    // The step is capped at half the range: for example, min 0, max 10 and step 8 store 5.
    f.m_block.step[i] = std::min(step, (f.m_block.maxValue[i] - f.m_block.minValue[i]) / 2);
    // Any mark other than "×" counts as optimise.
    f.m_block.optimize[i] = m_list->item(i, OC_MARK)->text() != QString::fromUtf8("×") ? 1 : 0;
  }
  TellCharts();
  return true;
}

void CParamOptimizeDlg::OnRunButton() {
  if (m_runButton->text() == OptU(kRunningCaption)) {
    m_opt.m_running = 0;  // the run in progress stops at its next check
    return;
  }
  if (!ReadControls()) return;
  const bool haveFormula = m_opt.m_formula != nullptr;
  FormulaState beforeRun;
  // The state is saved before ApplyList sets the flag, so a failed run can undo the flag and
  // trials.
  if (haveFormula) beforeRun = StateOfFormula();
  // A run always turns the check on, so ApplyList stores trialFlag 1 and the charts follow the
  // trials as they change.
  m_checkValue = 1;
  m_check->setChecked(true);
  m_opt.m_running = 1;
  m_runButton->setText(OptU(kRunningCaption));
  ApplyList();
  m_result->clear();
  // Events are pumped during the run, so the dialog may be destroyed; then nothing of it is
  // touched afterwards.
  QPointer<CParamOptimizeDlg> self(this);
  const int completed = RunOptimize();
  if (!self) return;
  if (completed) {
    m_done = 1;
    ShowResultText(m_opt.SummaryText(m_checkValue) + m_opt.m_log);
    if (m_opt.m_formula)
      std::copy(std::begin(m_opt.m_formula->m_trialValues), std::end(m_opt.m_formula->m_trialValues), m_found);
    TellCharts();
  } else {
    // A stopped or refused run leaves no trial behind (a refused one set the flag before its checks).
    if (haveFormula) PutBack(beforeRun, false);
    // A run the user stopped or declined ends without a message, only the cancelled text.
    if (m_opt.m_status != OPT_STOPPED && m_opt.m_status != OPT_DECLINED)
      TellOptimize(OptimizeStatusText(m_opt.m_status));
    m_done = 0;
    m_checkValue = 0;
    m_check->setChecked(false);
    ShowResultText(zv::Utf8ToGbk("计算已经取消!"));
  }
  m_progress->setValue(0);
  m_runButton->setText(OptU(kIdleCaption));
  // After an auto run the check ends cleared whatever the outcome, so an OK afterwards writes
  // trialFlag 0.
  if (m_autoRun) {
    m_checkValue = 0;
    m_check->setChecked(false);
  }
}

int CParamOptimizeDlg::RunOptimize() {
  QPointer<CParamOptimizeDlg> self(this);
  // No bar of its own: the progress shows candidates, not stocks.
  CPickProgress pump(this, nullptr, {});
  CParamOptimizer::Callbacks cb;
  cb.progress = [this](int position, int total) {
    // The range's top is at least 1, so a zero total still gives a valid bar, and the position is
    // clamped to it.
    m_progress->setRange(0, std::max(total, 1));
    m_progress->setValue(std::min(position, std::max(total, 1)));
  };
  // The whole log is shown again each time it grows.
  cb.logged = [this] { ShowResultText(m_opt.m_log); };
  // The back-test of each stock lets waiting events through (a turn every 25 ms of work), so
  // the button's second press and the close attempts reach the dialog, and the charts draw.
  cb.stockDone = [&] {
    TellCharts();
    pump.Pump();
    if (!self) m_opt.m_running = 0;
  };
  cb.confirmMany = [](int) {
    // The run goes on only when the user answers Yes.
    return zv::Prompt().Ask(zv::Utf8ToGbk("股票个数大于10个，这会使计算时间很长，是否继续？"), "", zv::PB_YESNO,
                            zv::PI_QUESTION) == zv::PA_YES;
  };
  return m_opt.Run(cb);
}

// Only the step column is edited in place and the mark column toggles; a click on another column
// just selects the row.
void CParamOptimizeDlg::OnListClick(int row, int column) {
  if (row < 0 || row >= m_list->rowCount()) return;
  m_list->selectRow(row);
  if (column == OC_STEP) {
    // In place over the cell: written back when it loses the focus, then gone.
    auto* edit = new CListItemEdit(m_list, row);
    edit->setObjectName("1234");
    edit->setFont(font());
    // The edit starts with at most 20 characters of the cell.
    edit->setText(edit->CellText().left(20));
    edit->show();
    edit->selectAll();
    edit->setFocus();
  } else if (column == OC_MARK) {
    QTableWidgetItem* item = m_list->item(row, column);
    item->setText(item->text() == QString::fromUtf8("×") ? QString::fromUtf8("√") : QString::fromUtf8("×"));
  }
}

// OK does not close the dialog: it applies, keeps and saves, and the dialog stays open until it is
// cancelled or closed.
void CParamOptimizeDlg::OnOK() {
  if (!ReadControls()) return;
  ApplyList();
  // With m_kept replaced, a later reject or the destructor no longer undoes what OK applied.
  if (m_opt.m_formula) m_kept = StateOfFormula();
  const int kind = m_opt.m_condition.kind;
  // Only kinds from COND_KLINEMODE to COND_INDICATOR write their formula library, whose index
  // -kind-1 comes from the kind.
  if (m_opt.m_formula && kind >= COND_KLINEMODE && kind <= COND_INDICATOR)
    SerializeFormularLibrary(m_doc, -kind - 1, false);
  if (!SaveParamSettings(m_settings)) TellOptimize("参数设置文件写入失败！");
}

void CParamOptimizeDlg::closeEvent(QCloseEvent* e) {
  // The close can arrive through events pumped during a run; it is refused until the run stops.
  if (m_runButton->text() == OptU(kRunningCaption)) {
    TellOptimize("请先停止计算！");
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void CParamOptimizeDlg::reject() {
  if (m_runButton->text() == OptU(kRunningCaption)) {
    TellOptimize("请先停止计算！");
    return;
  }
  // Cancel restores the formula as found, or as OK last kept it.
  if (m_opt.m_formula) PutBack(m_kept, true);
  QDialog::reject();
}

int CParamOptimizeDlg::OptimizeCondition(CPlimoDoc* doc, const PickingUiHooks& hooks, ConditionItem* condition,
                                         const std::vector<StockListItem>& stocks, QWidget* parent) {
  CParamOptimizeDlg dlg(doc, parent);
  dlg.m_autoRun = 1;
  // An auto run with no bars, ticks or formula given, and period 5; a refused target prompts and
  // returns 0.
  if (!dlg.SetOptimizeTarget(condition, nullptr, 0, nullptr, 5, nullptr, stocks)) return 0;
  hooks.Run(dlg);
  CFormularContent* f = dlg.m_opt.m_formula;
  // 0 unless the run completed, a formula exists and the user answers Yes.
  if (!dlg.m_done || !f ||
      zv::Prompt().Ask(zv::Utf8ToGbk("是否使用优化后的参数？"), "", zv::PB_YESNO, zv::PI_QUESTION) != zv::PA_YES)
    return 0;
  // Only the formula's ParamCount values are copied into the condition.
  for (int i = 0; i < f->ParamCount(); ++i) condition->params[i] = dlg.m_found[i];
  return 1;
}
