/*
 * Proposes and cleans the name of a new condition-result list. DefaultConditionListName tries
 * 条件股1, 条件股2 and so on until one names no block; the dialog pre-fills it. On OK,
 * CleanConditionListName cuts the typed text to 10 characters, drops the spaces, converts it to
 * GBK, and refuses an empty result.
 */
#include "quoteboard/newcondblockdlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/conditionblock.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {
constexpr int kNameCharacters = 10;
}

std::string DefaultConditionListName(const CPlimoDoc& doc) {
  const std::string stem = zv::Utf8ToGbk("条件股");
  // The loop ends because the document holds finitely many blocks; with 条件股1 and 条件股2 taken, 条件股3
  // is returned. Null blocks are skipped.
  for (int n = 1;; ++n) {
    const std::string name = stem + std::to_string(n);
    if (std::none_of(doc.m_conditionBlocks.begin(), doc.m_conditionBlocks.end(),
                     [&](const CConditionBlock* b) { return b && b->m_strName == name; }))
      return name;
  }
}

std::string CleanConditionListName(const std::string& utf8) {
  // The text is cut to 10 UTF-16 units before the spaces go, so "a b c d e f" becomes "a b c d e "
  // and then "abcde".
  QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).left(kNameCharacters);
  text.remove(QLatin1Char(' '));
  return zv::Utf8ToGbk(text.toStdString());
}

CNewCondBlockDlg::CNewCondBlockDlg(const CPlimoDoc* doc, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("新增条件选股板块 "));
  m_edit = new QLineEdit;
  m_edit->setMaxLength(kNameCharacters);
  if (doc) m_edit->setText(zv::UiText(DefaultConditionListName(*doc)));
  auto* ok = new QPushButton(QStringLiteral("确定"));
  ok->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("请输入新增条件选股板块名")));
  layout->addWidget(m_edit);
  layout->addWidget(ok, 0, Qt::AlignRight);
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
}

void CNewCondBlockDlg::accept() {
  const std::string name = CleanConditionListName(m_edit->text().toStdString());
  if (name.empty()) {
    m_edit->setFocus();
    zv::Prompt().Ask(zv::Utf8ToGbk("板块名不能为空"), zv::Utf8ToGbk("提示"), zv::PB_OK, zv::PI_ERROR);
    return;
  }
  m_strName = name;
  QDialog::accept();
}
