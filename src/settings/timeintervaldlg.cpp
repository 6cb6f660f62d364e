/*
 * A small modal dialog that edits one interval in minutes. The arrow buttons step the text by one
 * within 1..60, and OK accepts only text that ParseInterval takes, storing it in m_nInterval.
 * AskRankingInterval wraps the preset, run and read sequence and returns 0 on cancel.
 */
#include "settings/timeintervaldlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "settings/sectorlogic.h"
#include "settings/sectorservices.h"

CTimeIntervalDlg::CTimeIntervalDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("时间间隔设置"));
  m_edit = new QLineEdit;
  m_edit->setFixedWidth(60);
  auto* up = new QToolButton;
  up->setArrowType(Qt::UpArrow);
  auto* down = new QToolButton;
  down->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up, down}) b->setFixedSize(16, 11);
  auto* spin = new QVBoxLayout;
  spin->setSpacing(0);
  spin->addWidget(up);
  spin->addWidget(down);
  auto* ok = new QPushButton(QString::fromUtf8("确定"));
  ok->setDefault(true);
  auto* layout = new QGridLayout(this);
  layout->addWidget(m_edit, 0, 0);
  layout->addLayout(spin, 0, 1);
  layout->addWidget(new QLabel(QString::fromUtf8("分钟")), 0, 2);
  layout->addWidget(ok, 0, 3);
  connect(up, &QToolButton::clicked, this, [this] { Step(1); });
  connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  m_edit->setText(QString::number(m_nInterval));
}

int CTimeIntervalDlg::exec() {
  // The constructor shows the default of 1, so the edit is set again here to show a preset
  // assigned after construction.
  m_edit->setText(QString::number(m_nInterval));
  return QDialog::exec();
}

void CTimeIntervalDlg::Step(int delta) {
  int v = m_nInterval;
  // v starts as m_nInterval, and the return value of ParseInterval is not checked here.
  ParseInterval(m_edit->text().toStdString(), v);
  // The result is clamped to 1..60: 59 + 1 gives 60, 60 + 1 stays 60, and 1 - 1 stays 1.
  v = std::min(60, std::max(1, v + delta));
  m_edit->setText(QString::number(v));
}

void CTimeIntervalDlg::accept() {
  int v = 0;
  // Invalid text keeps the dialog open, with the text selected so the next keystroke replaces it.
  if (!ParseInterval(m_edit->text().toStdString(), v)) {
    AskUser("请输入一个介于 1 和 60 之间的整数。", "", zv::PB_OK, zv::PI_WARNING);
    m_edit->setFocus();
    m_edit->selectAll();
    return;
  }
  // m_nInterval changes only on a valid OK, so Esc leaves the preset untouched.
  m_nInterval = v;
  QDialog::accept();
}

int AskRankingInterval(int preset, QWidget* parent) {
  CTimeIntervalDlg dlg(parent);
  dlg.m_nInterval = preset;
  // Callers treat a 0 result as cancelled.
  return dlg.exec() == QDialog::Accepted ? dlg.m_nInterval : 0;
}
