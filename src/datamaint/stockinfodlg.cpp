/*
 * Builds and runs the stock-information dialog. Callers set the mode, exchange and presets before
 * it is shown; the first showEvent calls OnInitDialog, which loads the edits from m_code, m_name
 * and m_pinyin and, in modify mode, overwrites them with the presets and locks the code. The edits
 * are converted to GBK for every check: a code change tests for duplicates in add mode only, a
 * name change regenerates the pinyin, and accept stores the results and keeps the dialog open when
 * a check fails.
 */
#include "datamaint/stockinfodlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "controls/misc/placement.h"
#include "controls/uitext.h"
#include "datamaint/maintcommon.h"
#include "datastore/document/plimodoc.h"
#include "datastore/maintenance/stockinfocheck.h"
#include "platform/gbk.h"
#include "platform/services.h"

using zvmaint::Ui;

CStockInfoDlg::CStockInfoDlg(CRealTimeData* table, QWidget* parent) : QDialog(parent), m_table(table) {
  setWindowTitle(Ui("请输入股票信息"));
  auto* g = new QGridLayout(this);
  m_codeEdit = new QLineEdit;
  m_codeEdit->setMaxLength(6);
  m_nameEdit = new QLineEdit;
  m_pinyinEdit = new QLineEdit;
  g->addWidget(new QLabel(Ui("股票代码")), 0, 0);
  g->addWidget(m_codeEdit, 0, 1);
  g->addWidget(new QLabel(Ui("股票名称")), 1, 0);
  g->addWidget(m_nameEdit, 1, 1);
  g->addWidget(new QLabel(Ui("拼音简称")), 2, 0);
  g->addWidget(m_pinyinEdit, 2, 1);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  box->button(QDialogButtonBox::Ok)->setText(Ui("确定"));
  box->button(QDialogButtonBox::Cancel)->setText(Ui("取消"));
  g->addWidget(box, 3, 0, 1, 2);
  connect(box, &QDialogButtonBox::accepted, this, &CStockInfoDlg::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The setText calls in OnInitDialog fire these too: loading a code runs the duplicate check, and
  // loading a name rewrites the pinyin edit before the preset pinyin is set, so the preset wins.
  connect(m_codeEdit, &QLineEdit::textChanged, this, [this] { OnChangeCode(); });
  connect(m_nameEdit, &QLineEdit::textChanged, this, [this] { OnChangeName(); });
  // Letters show in upper case.
  for (QLineEdit* e : {m_codeEdit, m_nameEdit, m_pinyinEdit})
    connect(e, &QLineEdit::textEdited, this, [e](const QString& t) {
      // textEdited fires only for user edits, so this setText does not re-enter; the cursor is
      // restored because setText moves it to the end.
      if (t != t.toUpper()) {
        int pos = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(pos);
      }
    });
}

void CStockInfoDlg::SetStockInfo(const std::string& code, const std::string& name, const std::string& pinyin) {
  m_presetCode = code;
  m_presetName = name;
  m_presetPinyin = pinyin;
}

void CStockInfoDlg::OnInitDialog() {
  // Set first so that a later show does not reload the edits over what the user typed.
  m_inited = true;
  m_codeEdit->setText(zv::UiText(m_code));
  m_nameEdit->setText(zv::UiText(m_name));
  m_pinyinEdit->setText(zv::UiText(m_pinyin));
  if (m_bModify) {
    setWindowTitle(Ui("修改股票信息"));
    m_codeEdit->setText(zv::UiText(m_presetCode));
    m_codeEdit->setEnabled(false);
    m_nameEdit->setText(zv::UiText(m_presetName));
    m_pinyinEdit->setText(zv::UiText(m_presetPinyin));
  } else {
    m_codeEdit->setEnabled(true);
  }
}

void CStockInfoDlg::showEvent(QShowEvent* e) {
  if (!m_inited) OnInitDialog();
  // Sent before the window is mapped, so it appears at the cursor without a jump.
  if (!e->spontaneous()) zv::MoveToCursor(*this, zv::CursorAnchor::TopLeft);
  QDialog::showEvent(e);
}

void CStockInfoDlg::OnChangeCode() {
  // In modify mode the code is fixed and is already in the table, so the duplicate check is
  // skipped.
  if (m_bModify) return;
  std::string t = zv::GbkText(m_codeEdit->text());
  if (IsDuplicateStockCode(m_table, t, static_cast<uint16_t>(m_market), m_bShanghai != 0)) {
    zv::Prompt().Ask(zv::Utf8ToGbk("股票代码重复,请重新设置！"), "", zv::PB_OK, zv::PI_ERROR);
    // Clearing fires textChanged again, so the empty code is checked as well.
    m_codeEdit->clear();
  }
}

void CStockInfoDlg::OnChangeName() {
  m_pinyinEdit->setText(zv::UiText(CPlimoDoc::PinyinInitials(zv::GbkText(m_nameEdit->text()), 8)));
}

void CStockInfoDlg::accept() {
  m_code = zv::GbkText(m_codeEdit->text());
  // The name keeps at most its first 8 bytes; the pinyin is fitted separately.
  m_name = zv::GbkText(m_nameEdit->text()).substr(0, 8);
  m_pinyin = FitPinyin(zv::GbkText(m_pinyinEdit->text()));
  StockInfoCheck c = CheckStockInfo(m_code, m_name);
  if (c != StockInfoCheck::kOk) {
    zv::Prompt().Ask(zv::Utf8ToGbk(StockInfoMessage(c, m_bShanghai != 0)), zv::Utf8ToGbk("警告"), zv::PB_OK,
                     zv::PI_QUESTION);
    (c == StockInfoCheck::kEmptyName ? m_nameEdit : m_codeEdit)->setFocus();
    return;
  }
  QDialog::accept();
}
