// 修改指标参数: every accepted keystroke goes into the formula and the chart follows; 关闭窗口
// keeps the values (and saves the library), the other ways out put the opening values back.
#include <QCheckBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/misc/helpfile.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/services.h"
#include "taview/chartdialogs.h"
#include "taview/klineshowview.h"

// Eight hidden rows, each a label, an edit and a spin box, are built first. Only the formula's
// first ParamCount rows, at most 8, are then filled and shown. m_initialised stays false until the
// end, so filling the edits writes nothing into the formula.
CIndicatorParamDlg::CIndicatorParamDlg(CPlimoKlineShowView* view, int window, QPoint at)
    : QDialog(view, Qt::Tool), m_view(view), m_window(window) {
  zv::InstallHelpKey(this);
  setWindowTitle(QStringLiteral("修改指标参数"));
  auto* grid = new QGridLayout;
  for (int i = 0; i < 8; ++i) {
    const size_t k = static_cast<size_t>(i);
    m_labels[k] = new QLabel(this);
    m_edits[k] = new QLineEdit(this);
    m_edits[k]->setValidator(new QDoubleValidator(m_edits[k]));
    m_edits[k]->setFixedWidth(70);
    m_spins[k] = new QSpinBox(this);
    m_spins[k]->setFixedWidth(18);
    m_spins[k]->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    grid->addWidget(m_labels[k], i, 0);
    grid->addWidget(m_edits[k], i, 1);
    grid->addWidget(m_spins[k], i, 2);
    // Every row starts hidden, so rows past the formula's parameter count never appear.
    for (QWidget* w : {static_cast<QWidget*>(m_labels[k]), static_cast<QWidget*>(m_edits[k]),
                       static_cast<QWidget*>(m_spins[k])})
      w->hide();
    // textChanged also fires on setText, so spin steps and restores reach OnEdited the same way as
    // typing does.
    connect(m_edits[k], &QLineEdit::textChanged, this, [this, i] { OnEdited(i); });
    // The arrows step the edit as its buddy.
    connect(m_spins[k], &QSpinBox::valueChanged, this, [this, k](int v) {
      // The spin box's setRange and setValue during construction emit valueChanged. The
      // m_initialised check keeps those from overwriting the edits.
      if (m_initialised) m_edits[k]->setText(QString::number(v));
    });
  }
  auto* close = new QPushButton(QStringLiteral("关闭窗口"), this);
  auto* setDefault = new QPushButton(QStringLiteral("设为缺省"), this);
  auto* restore = new QPushButton(QStringLiteral("恢复缺省"), this);
  close->setDefault(true);
  m_perPeriodCheck = new QCheckBox(QStringLiteral("保存不同周期参数"), this);
  connect(close, &QPushButton::clicked, this, [this] { OnCloseWindow(); });
  connect(setDefault, &QPushButton::clicked, this, [this] { OnSetDefaults(); });
  connect(restore, &QPushButton::clicked, this, [this] { OnRestoreDefaults(); });
  // The box is the document's saved switch 自动保存指标参数, which the formulas read.
  connect(m_perPeriodCheck, &QCheckBox::toggled, this, [this](bool on) {
    if (CPlimoDoc* doc = m_view->GetDocument()) doc->m_sysCfg.params.autoSaveParams = on ? 1 : 0;
  });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(close);
  buttons->addWidget(setDefault);
  buttons->addWidget(restore);
  auto* box = new QVBoxLayout(this);
  box->addLayout(grid);
  box->addWidget(m_perPeriodCheck);
  box->addLayout(buttons);

  const CPlimoDoc* doc = m_view->GetDocument();
  // The per-period choice is read before the values, so GetFormularParamValue uses the same
  // setting the check box shows.
  const bool perPeriod = FormularParamsPerPeriod(doc);
  m_perPeriodCheck->setChecked(perPeriod);
  // The window's formula: its name compared exactly with the indicator list's.
  if (m_window >= 0 && m_window <= 4) m_formula = m_view->WindowFormula(m_window);
  if (m_formula) {
    // At most eight parameters are shown; a formula with ten shows only its first eight.
    m_count = std::min(m_formula->ParamCount(), 8);
    for (int i = 0; i < m_count; ++i) {
      const size_t k = static_cast<size_t>(i);
      // m_opening keeps the values as they were at opening. Restoring and cancelling write these
      // back.
      m_opening[i] = GetFormularParamValue(i, m_view->m_nPeriod, m_formula, perPeriod);
      m_labels[k]->setText(zv::UiText(m_formula->m_paramNames[i]));
      // The spin range is the formula's limits truncated to int, so limits of 0.5 and 99.9 give a
      // range of 0 to 99.
      m_spins[k]->setRange(static_cast<int>(m_formula->m_block.minValue[i]),
                           static_cast<int>(m_formula->m_block.maxValue[i]));
      m_spins[k]->setValue(static_cast<int>(m_opening[i]));
      m_edits[k]->setText(QString::fromStdString(FormatParamValue(m_opening[i])));
      m_labels[k]->show();
      m_edits[k]->show();
      m_spins[k]->show();
    }
    setWindowTitle(QStringLiteral("修改指标参数 - ") + zv::UiText(m_formula->m_name));
  }
  adjustSize();
  move(at);
  // This is set last, so every signal raised while building and filling the dialog is ignored.
  m_initialised = true;
}

// A value within the formula's limits is applied at once and the chart is repainted. A value
// outside them stays in the edit but is not applied. With a minimum of 2, typing "12" skips the
// "1" and applies the 12.
void CIndicatorParamDlg::OnEdited(int i) {
  if (!m_initialised || !m_formula || i >= m_count) return;
  const float v = m_edits[static_cast<size_t>(i)]->text().toFloat();  // not a number: 0
  if (v < m_formula->m_block.minValue[i] || v > m_formula->m_block.maxValue[i]) return;
  SetFormularParamValue(m_formula, m_view->m_nPeriod, i, m_perPeriodCheck->isChecked() ? 1 : 0, v);
  if (CPlimoDoc* doc = m_view->GetDocument()) doc->FormulasChanged();
  m_view->Kline()->m_resetRange = 0;
  m_view->Repaint();
}

// Only the edits are set here. Their textChanged signals carry the opening values into the formula
// through OnEdited, if m_initialised is still true.
void CIndicatorParamDlg::OnRestoreDefaults() {
  if (!m_formula) return;
  for (int i = 0; i < m_count; ++i)
    m_edits[static_cast<size_t>(i)]->setText(QString::fromStdString(FormatParamValue(m_opening[i])));
}

void CIndicatorParamDlg::OnSetDefaults() { reject(); }

// The restore runs while m_initialised is still true, so the opening values reach the formula. It
// is then cleared, the dialog closes, and the dialog is deleted once control returns to the event
// loop.
void CIndicatorParamDlg::reject() {
  OnRestoreDefaults();
  m_initialised = false;
  QDialog::reject();
  deleteLater();
}

// Each value is clamped to its limits, with one warning for each value that is out of range, and
// all values are written. The library is then saved and the chart repainted.
void CIndicatorParamDlg::OnCloseWindow() {
  if (!m_formula) return;
  for (int i = 0; i < m_count; ++i) {
    float v = m_edits[static_cast<size_t>(i)]->text().toFloat();
    if (v > m_formula->m_block.maxValue[i]) {
      zv::Prompt().Ask(zv::Utf8ToGbk("所设参数数值超过最大值，以最大值代替。"), zv::Utf8ToGbk("警告"), zv::PB_OK,
                       zv::PI_WARNING);
      v = m_formula->m_block.maxValue[i];
    } else if (v < m_formula->m_block.minValue[i]) {
      zv::Prompt().Ask(zv::Utf8ToGbk("所设参数数值超过最小值，以最小值代替。"), zv::Utf8ToGbk("警告"), zv::PB_OK,
                       zv::PI_WARNING);
      v = m_formula->m_block.minValue[i];
    }
    SetFormularParamValue(m_formula, m_view->m_nPeriod, i, m_perPeriodCheck->isChecked() ? 1 : 0, v);
  }
  CPlimoDoc* doc = m_view->GetDocument();
  if (doc) doc->FormulasChanged();
  zv::Notices told;
  // A failed save becomes a warning in the collected notices, which ShowNotices then displays.
  if (!SerializeFormularLibrary(doc, 0, false, &told)) told.Note(zv::PI_WARNING, zv::Utf8ToGbk("指标公式库保存失败"));
  zv::ShowNotices(told);
  m_view->Repaint();
  m_initialised = false;  // the restore of close() must not run
  QDialog::accept();
  // The dialog deletes itself once the event loop regains control, as reject does.
  deleteLater();
}
