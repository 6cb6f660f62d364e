/*
 * Two dialogs that run CalcIndicatorColumn for a quote-board formula column. CIndicatorColumnDlg
 * lists the flagged common formulas of the document's first formula list and shows the chosen
 * one's lines, periods, note and parameters through ShowFormular. On 计算 it copies the choices into
 * m_item and computes kinds 0..10 with the period captured when it was made. CIndicatorCalcDlg
 * holds only a progress bar: once shown, it computes an existing column over kinds 0..12 and
 * accepts itself. Both report progress through ShowProgressIn and refuse to close while
 * m_bCalculating is set.
 */
#include "quoteboard/indicatorcolumndlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "formula/formularcontent.h"
#include "picking/conditionengine.h"
#include "picking/indicatorcolumn.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

// Indexed by the period box's row, which is stored as m_item.periodIndex, so the order here is the
// order of the stored index.
const char* const kPeriodNames[CONDITION_PERIOD_COUNT] = {"明细", "1分钟", "5分钟", "15分钟", "30分钟", "60分钟",
                                                           "日线", "周线", "月线", "年线", "多日线"};
constexpr int kLastColumnKind = 10;  // defining covers kinds 0..10
constexpr int kLastRecalcKind = 12;  // recomputing also fills the sector indices

void RefuseCloseWhileCalculating() {
  zv::Prompt().Ask(zv::Utf8ToGbk("程序正在运算不能进行退出操作!"), zv::Utf8ToGbk("提示"), zv::PB_OK, zv::PI_INFO);
}

QString ColumnTitle(const std::string& gbkName) { return zv::UiText(gbkName) + QStringLiteral(" 技术指标"); }

// The computation's progress into the bar, with one waiting event per stock: it keeps the
// window and the board's timer alive.
std::function<void(int, int)> ShowProgressIn(QProgressBar* bar) {
  // The percentage is done × 100 / total, so 37 of 1480 shows 2, and a zero total shows 0. User
  // input is held back during the run while paint and timer events still run.
  return [bar](int done, int total) {
    bar->setValue(total > 0 ? done * 100 / total : 0);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
}

}  // namespace

CIndicatorColumnDlg::CIndicatorColumnDlg(CPlimoDoc* doc, const ConditionItem& item, int columnId, bool existing,
                                         QWidget* parent)
    : QDialog(parent),
      m_item(item),
      m_columnId(columnId),
      m_bExisting(existing),
      m_period(doc ? doc->m_columnPeriod : InitialIndicatorColumnPeriod()),
      m_pDoc(doc) {
  m_list = new QTreeWidget;
  m_list->setColumnCount(2);
  m_list->setHeaderLabels({QStringLiteral("技术指标"), QStringLiteral("指标简要说明")});
  m_list->setRootIsDecorated(false);
  m_lineBox = new QComboBox;
  m_periodBox = new QComboBox;
  for (const char* name : kPeriodNames) m_periodBox->addItem(QString::fromUtf8(name));
  m_note = new QPlainTextEdit;
  m_note->setReadOnly(true);
  m_progress = new QProgressBar;
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("计算周期："), m_periodBox);
  form->addRow(QStringLiteral("指标数值："), m_lineBox);
  // Eight boxes are always built; ShowFormular shows only as many as the formula has parameters,
  // up to eight.
  for (int i = 0; i < 8; ++i) {
    m_params[i] = new QDoubleSpinBox;
    m_params[i]->setDecimals(3);
    form->addRow(QString(), m_params[i]);
  }
  auto* calc = new QPushButton(QStringLiteral("计算"));
  auto* cancel = new QPushButton(QStringLiteral("取消"));
  calc->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_progress, 1);
  buttons->addWidget(calc);
  buttons->addWidget(cancel);
  auto* right = new QVBoxLayout;
  right->addLayout(form);
  right->addWidget(m_note, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(m_list, 3);
  top->addLayout(right, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(buttons);
  resize(760, 480);
  connect(calc, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  // A clicked row shows that formula afresh, with keep false. Its name is cut to 49 bytes, as
  // accept() cuts it.
  connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) {
    ShowFormular(zv::GbkText(row->text(0)).substr(0, 49), false);
  });

  if (m_pDoc)
    for (const CFormularContent* f : m_pDoc->m_formulaLists[0])
      if (f && f->m_block.commonFlag)
        new QTreeWidgetItem(m_list, {zv::UiText(f->m_name), zv::UiText(f->m_description)});
  // The first show keeps m_item's line, period and parameters only when the column already exists.
  ShowFormular(zv::FieldString(m_item.name, sizeof m_item.name), m_bExisting);
}

void CIndicatorColumnDlg::ShowFormular(const std::string& name, bool keep) {
  // With an unknown name or no document, the title is still set, the boxes are emptied, every
  // parameter is hidden, and m_item is left untouched.
  CFormularContent* f = m_pDoc ? CConditionEngine::FindFormula(-1, name, m_pDoc) : nullptr;
  setWindowTitle(ColumnTitle(name));
  m_lineBox->clear();
  m_note->clear();
  for (auto* p : m_params) p->setVisible(false);
  m_paramCount = 0;
  if (!f) return;
  m_paramCount = std::min<int>(f->m_block.paramCount, 8);
  if (!keep) {
    // A fresh item is made with the day period forced, so switching indicators drops the previous
    // line and parameters.
    m_item = MakeConditionItem(m_pDoc, -1, name, 0);
    m_item.periodIndex = CONDITION_DAY_INDEX;
  }
  zv::CopyGbkField(m_item.name, sizeof m_item.name, name);
  // Line names are asked for by index until an empty one comes back, at most 64 of them.
  for (int i = 0; i < 64; ++i) {
    const std::string line = CConditionEngine::FormulaLineName(f, i, m_pDoc);
    if (line.empty()) break;
    m_lineBox->addItem(zv::UiText(line));
  }
  // A stored line or period outside the box's range falls back to the first entry.
  m_lineBox->setCurrentIndex(m_item.line >= 0 && m_item.line < m_lineBox->count() ? m_item.line : 0);
  m_periodBox->setCurrentIndex(m_item.periodIndex >= 0 && m_item.periodIndex < CONDITION_PERIOD_COUNT ? m_item.periodIndex : 0);
  m_note->setPlainText(zv::UiText(f->m_notes));
  for (int i = 0; i < 8; ++i) {
    QDoubleSpinBox* p = m_params[i];
    const bool used = i < m_paramCount;
    p->setVisible(used);
    if (!used) continue;
    // A maximum not above the minimum counts as no upper bound; for example, min 1 and max 0 give
    // the range 1..1e9.
    p->setRange(f->m_block.minValue[i], f->m_block.maxValue[i] > f->m_block.minValue[i] ? f->m_block.maxValue[i] : 1e9);
    p->setPrefix(zv::UiText(f->m_paramNames[i]) + QStringLiteral(": "));
    p->setValue(m_item.params[i]);
  }
}

void CIndicatorColumnDlg::accept() {
  // The flag stops a second accept from starting while a run is in progress, and it makes reject
  // refuse to close.
  if (m_bCalculating) return;
  m_bCalculating = true;
  m_item.line = std::max(0, m_lineBox->currentIndex());
  m_strLineName = zv::GbkText(m_lineBox->currentText());
  m_item.periodIndex = std::max(0, m_periodBox->currentIndex());
  // The list's row overrides m_item.name only when it is actually selected, not merely current.
  if (QTreeWidgetItem* row = m_list->currentItem(); row && row->isSelected())
    zv::CopyGbkField(m_item.name, sizeof m_item.name, zv::GbkText(row->text(0)).substr(0, 49));
  // Only the shown parameters are read back; the others keep their values in m_item.params.
  for (int i = 0; i < m_paramCount; ++i) m_item.params[i] = static_cast<float>(m_params[i]->value());
  // m_period, captured when the dialog was made, is passed as the run's column range; without a
  // document nothing is computed and done is 0.
  const int done = m_pDoc ? CalcIndicatorColumn(*m_pDoc, m_item, m_columnId, kLastColumnKind,
                                                 ShowProgressIn(m_progress), &m_period)
                          : 0;
  // The definition is kept even when the range is refused: the dialog still closes with OK.
  if (done == -2)
    zv::Prompt().Ask(zv::Utf8ToGbk("请重新设置时间段！"), zv::Utf8ToGbk("提示"), zv::PB_OK, zv::PI_WARNING);
  m_bCalculating = false;
  QDialog::accept();
}

void CIndicatorColumnDlg::reject() {
  if (m_bCalculating) return RefuseCloseWhileCalculating();
  QDialog::reject();
}

CIndicatorCalcDlg::CIndicatorCalcDlg(CPlimoDoc* doc, const ConditionItem& column, int columnId, QWidget* parent)
    : QDialog(parent), m_column(column), m_columnId(columnId), m_pDoc(doc) {
  m_progress = new QProgressBar;
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_progress);
  setWindowTitle(ColumnTitle(zv::FieldString(m_column.name, sizeof m_column.name)));
  resize(320, 60);
}

void CIndicatorCalcDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Queued: the window paints before the computation holds the thread.
  if (!m_started) {
    m_started = true;
    QTimer::singleShot(0, this, [this] {
      OnStartColumnCalc();
      // The dialog accepts after the run whatever count came back, so exec() returns OK.
      QDialog::accept();
    });
  }
}

int CIndicatorCalcDlg::OnStartColumnCalc() {
  m_bCalculating = true;
  // No period pointer is passed here, unlike in the defining dialog.
  const int done =
      m_pDoc ? CalcIndicatorColumn(*m_pDoc, m_column, m_columnId, kLastRecalcKind, ShowProgressIn(m_progress)) : 0;
  m_bCalculating = false;
  return done;
}

void CIndicatorCalcDlg::reject() {
  if (m_bCalculating) return RefuseCloseWhileCalculating();
  QDialog::reject();
}
