/*
 * A modeless window with a label above a bar that shows no text. SetRange gives the bar the number
 * of formulas and SetPos moves it along.
 */
#include "taview/pickevalprogress.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

CPickEvalProgressDlg::CPickEvalProgressDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("选股评测"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  m_text = new QLabel(QString::fromUtf8("正在进行选股评测，请稍候..."), this);
  m_bar = new QProgressBar(this);
  m_bar->setTextVisible(false);
  m_bar->setRange(0, 1);
  m_bar->setValue(0);
  m_bar->setMinimumWidth(260);
  layout->addWidget(m_text);
  layout->addWidget(m_bar);
  setFixedSize(sizeHint());
}

// A total of zero or less still gives the range 0..1, never 0..0, which would turn the bar into a
// busy indicator.
void CPickEvalProgressDlg::SetRange(int total) { m_bar->setRange(0, std::max(total, 1)); }

// Clamped to the maximum: done 7 of a total of 5 shows a full bar.
void CPickEvalProgressDlg::SetPos(int done) { m_bar->setValue(std::min(done, m_bar->maximum())); }
