/*
 * Implements the import prompt that asks whether to overwrite a formula of the same name, a spin
 * edit with arrow buttons, and a read-only text viewer with a copy button.
 * CImportFormularPrompt::AskOverwrite builds a CImportFormularDlg, gives it the GBK prompt, runs
 * it through FormulaUi::Run and returns m_nResult, so the import gets 1, 0 or 2. The two dialogs
 * fill their widgets in showEvent from GBK members, so the caller must set those members before
 * the dialog is shown.
 */
#include "formulaui/formulatooldlgs.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "controls/edits/numericedit.h"
#include "controls/uitext.h"
#include "formulaui/formulaui.h"

CImportFormularDlg::CImportFormularDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("导入公式"));
  auto* lay = new QVBoxLayout(this);
  m_prompt = new QLabel(this);
  m_prompt->setObjectName("1227");
  m_prompt->setWordWrap(true);
  lay->addWidget(m_prompt);
  auto* row = new QHBoxLayout;
  auto* yes = new QPushButton(QString::fromUtf8("覆盖公式"), this);
  yes->setObjectName("IDOK");
  yes->setDefault(true);
  auto* no = new QPushButton(QString::fromUtf8("不覆盖公式"), this);
  no->setObjectName("IDCANCEL");
  auto* all = new QPushButton(QString::fromUtf8("全部覆盖"), this);
  all->setObjectName("1006");
  row->addWidget(yes);
  row->addWidget(no);
  row->addWidget(all);
  lay->addLayout(row);
  connect(yes, &QPushButton::clicked, this, [this] { OnOverwrite(); });
  connect(no, &QPushButton::clicked, this, [this] { OnKeep(); });
  connect(all, &QPushButton::clicked, this, [this] { OnOverwriteAll(); });
  // Closing the window or pressing Esc rejects without any button, so that path also reports 0,
  // keep.
  connect(this, &QDialog::rejected, this, [this] { m_nResult = 0; });
  resize(320, 110);
}

void CImportFormularDlg::showEvent(QShowEvent* e) {
  // The prompt is converted here and not in the constructor because AskOverwrite assigns
  // m_strPrompt only after construction.
  m_prompt->setText(zv::UiText(m_strPrompt));
  QDialog::showEvent(e);
}

void CImportFormularDlg::OnOverwrite() {
  m_nResult = 1;
  done(Accepted);
}
void CImportFormularDlg::OnKeep() {
  m_nResult = 0;
  done(Rejected);
}
void CImportFormularDlg::OnOverwriteAll() {
  m_nResult = 2;
  done(Accepted);
}

int CImportFormularPrompt::AskOverwrite(const std::string& text) {
  CImportFormularDlg dlg(m_parent);
  dlg.m_strPrompt = text;
  // The result code of Run is ignored; the choice is read from m_nResult, which each button and
  // the rejected signal set.
  m_ui.Run(dlg);
  return dlg.m_nResult;
}

CSpinEditDlg::CSpinEditDlg(QWidget* parent) : QWidget(parent) {
  // The widget stays a plain child laid over its parent, not a window; the constructor ends
  // hidden, so the owner positions and shows it.
  setWindowFlags(Qt::Widget);
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  m_edit = new CNumericEdit(this);
  m_edit->setObjectName("1041");
  auto* arrows = new QVBoxLayout;
  arrows->setSpacing(0);
  m_up = new QToolButton(this);
  m_up->setArrowType(Qt::UpArrow);
  m_down = new QToolButton(this);
  m_down->setArrowType(Qt::DownArrow);
  for (auto* b : {m_up, m_down}) {
    b->setFixedSize(12, 10);
    // Auto-repeat lets a held arrow keep stepping, and NoFocus keeps the focus in the edit while
    // the arrows are clicked.
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    arrows->addWidget(b);
  }
  lay->addWidget(m_edit);
  lay->addLayout(arrows);
  connect(m_up, &QToolButton::clicked, this, [this] { StepBy(1); });
  connect(m_down, &QToolButton::clicked, this, [this] { StepBy(-1); });
  resize(60, 22);
  hide();
}

std::string CSpinEditDlg::GetText() const { return zv::GbkText(m_edit->text()); }

void CSpinEditDlg::SetValue(const std::string& text, int lower, int upper) {
  m_edit->setText(zv::UiText(text));
  m_lower = lower;
  m_upper = upper;
}

void CSpinEditDlg::FocusEdit() {
  m_edit->setFocus();
  m_edit->selectAll();
}

void CSpinEditDlg::StepBy(int steps) {
  // The arrows set the buddy's integer within the range, as an up-down control does.
  long v = std::strtol(m_edit->text().toUtf8().constData(), nullptr, 10) + steps;
  // strtol reads only a leading integer and gives 0 when there is none, so an empty edit stepped
  // up becomes 1 before clamping; with the default range, 1000 stepped up stays 1000.
  if (v < m_lower) v = m_lower;
  if (v > m_upper) v = m_upper;
  m_edit->setText(QString::number(v));
}

void CSpinEditDlg::keyPressEvent(QKeyEvent* e) {
  // Enter and Esc never close it: the owner hides it and reads the text.
  if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
    // The Up and Down keys step like the arrows and are not passed on, so the edit never receives
    // them.
    StepBy(e->key() == Qt::Key_Up ? 1 : -1);
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

CTextCopyDlg::CTextCopyDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Dialog");
  auto* lay = new QVBoxLayout(this);
  m_edit = new QPlainTextEdit(this);
  m_edit->setObjectName("1041");
  m_edit->setReadOnly(true);
  lay->addWidget(m_edit);
  auto* row = new QHBoxLayout;
  auto* copy = new QPushButton(QString::fromUtf8("拷贝"), this);
  copy->setObjectName("IDOK");
  copy->setDefault(true);
  auto* close = new QPushButton(QString::fromUtf8("关闭"), this);
  close->setObjectName("IDCANCEL");
  row->addStretch();
  row->addWidget(copy);
  row->addWidget(close);
  lay->addLayout(row);
  connect(copy, &QPushButton::clicked, this, [this] { OnCopy(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  resize(460, 340);
}

void CTextCopyDlg::showEvent(QShowEvent* e) {
  setWindowTitle(zv::UiText(m_strCaption));
  QString text = zv::UiText(m_strText);
  text.replace("\r\n", "\n");
  m_edit->setPlainText(text);
  QDialog::showEvent(e);
}

void CTextCopyDlg::OnCopy() {
  // With no selection the whole text is copied, otherwise only the selected part; the dialog
  // closes as accepted either way.
  if (!m_edit->textCursor().hasSelection()) m_edit->selectAll();
  m_edit->copy();
  accept();
}
