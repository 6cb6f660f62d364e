/*
 * Builds two modeless progress dialogs. CDataRecvDlg shows a status label, a bar and a percent
 * label through SetProgress. As an IProgress it is locked by Begin, fed by Step, and unlocked and
 * closed by End. While the can-close flag is 0, the caption button, Escape and the default button
 * all lead to OnClose's warning instead of closing. CProgressDlg keeps its own lower bound, upper
 * bound and position, and copies them into a bar.
 */
#include "controls/edits/progressdlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "controls/uitext.h"

CDataRecvDlg::CDataRecvDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("数据接收"));
  setModal(false);
  auto* lay = new QVBoxLayout(this);
  m_statusLabel = new QLabel(this);
  m_statusLabel->setObjectName(QStringLiteral("1001"));
  m_bar = new QProgressBar(this);
  m_bar->setObjectName(QStringLiteral("1000"));
  m_bar->setRange(0, 100);
  m_bar->setValue(0);
  m_bar->setTextVisible(false);
  m_percentLabel = new QLabel(QStringLiteral("%"), this);
  m_percentLabel->setObjectName(QStringLiteral("1003"));
  m_percentLabel->setAlignment(Qt::AlignCenter);
  lay->addWidget(m_statusLabel);
  lay->addWidget(m_bar);
  lay->addWidget(m_percentLabel);
  resize(280, 110);
}

CDataRecvDlg::~CDataRecvDlg() = default;

void CDataRecvDlg::SetProgress(const QString& text, int percent) {
  const QString percentText = QString::number(percent) + QLatin1Char('%');
  // The formatted percent text is compared, so repaint happens only when the whole-number percent
  // changes: 41% to 41% does not repaint.
  const bool moved = percentText != m_percent;
  m_status = text;
  m_percent = percentText;
  // The bar is clamped to 0..100, while the labels show the raw value, so 130 draws a full bar
  // next to "130%".
  m_bar->setValue(std::clamp(percent, m_bar->minimum(), m_bar->maximum()));
  m_statusLabel->setText(m_status);
  m_percentLabel->setText(m_percent);
  // The work that reports here holds the GUI thread: paint now, not at the next event (once a
  // percent: a job of thousands of steps would spend its time painting).
  if (moved && isVisible()) repaint();
}

int CDataRecvDlg::BarValue() const { return m_bar->value(); }

void CDataRecvDlg::HideTexts() {
  m_statusLabel->hide();
  m_percentLabel->hide();
}

bool CDataRecvDlg::OnClose() {
  if (m_canClose == 0) {
    zv::Prompt().Ask(zv::GbkText(QString::fromUtf8("不能关闭数据接收窗口!")), zv::GbkText(QString::fromUtf8("警告")),
                     zv::PB_OK, zv::PI_WARNING);
    return false;
  }
  // done() records Accepted, hide() removes the window, and deleteLater runs only for dialogs made
  // with WA_DeleteOnClose.
  QDialog::done(QDialog::Accepted);
  hide();
  if (testAttribute(Qt::WA_DeleteOnClose)) deleteLater();
  return true;
}

void CDataRecvDlg::closeEvent(QCloseEvent* e) {
  if (m_canClose == 0) {
    // Ignoring the event keeps the window open; OnClose then shows the warning and returns false.
    e->ignore();
    OnClose();
    return;
  }
  QDialog::closeEvent(e);
}

void CDataRecvDlg::accept() {
  if (m_canClose == 0) return;  // the hidden default button cannot end a transfer
  QDialog::accept();
}

void CDataRecvDlg::reject() {
  // Escape acts like the caption button.
  if (m_canClose == 0) {
    OnClose();
    return;
  }
  QDialog::reject();
}

void CDataRecvDlg::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  if (width() <= 0 || height() <= 0) return;
  const QWidget* owner = parentWidget();
  // Centres the dialog on the owner's geometry, or on the screen's available area when there is no
  // owner; an empty area leaves the position alone.
  const QRect area = owner ? owner->geometry() : (screen() ? screen()->availableGeometry() : QRect());
  if (!area.isEmpty()) move(area.center() - QPoint(width() / 2, height() / 2));
}

void CDataRecvDlg::Begin(const std::string& title, int total) {
  // A total of zero or less falls back to 100, so Step never divides by zero.
  m_total = total > 0 ? total : 100;
  m_canClose = 0;
  if (!title.empty()) setWindowTitle(zv::UiText(title));
  SetProgress(QString(), 0);
  show();
}

void CDataRecvDlg::Step(int position, const std::string& text) {
  // The position is clamped to 0..total and multiplied in 64 bits before dividing: position 750 of
  // total 3000 gives 750·100/3000 = 25.
  const int pct = static_cast<int>(static_cast<long long>(std::clamp(position, 0, m_total)) * 100 / m_total);
  SetProgress(zv::UiText(text), pct);
}

void CDataRecvDlg::End() {
  m_canClose = 1;
  OnClose();
}

CProgressDlg::CProgressDlg(QWidget* parent, const QString& caption) : QDialog(parent) {
  setModal(false);
  auto* lay = new QVBoxLayout(this);
  if (!caption.isEmpty()) lay->addWidget(new QLabel(caption, this));
  m_bar = new QProgressBar(this);
  m_bar->setObjectName(QStringLiteral("1000"));
  // The bar starts from the member defaults, 0..100 at position 0, until SetRange and SetPos
  // change them.
  m_bar->setRange(m_lower, m_upper);
  m_bar->setValue(m_pos);
  lay->addWidget(m_bar);
}

void CProgressDlg::SetRange(int lower, int upper, bool update) {
  if (lower <= 0 && upper <= 0 && upper < lower) return;
  m_lower = lower;
  m_upper = upper;
  // The bar's range is 16-bit: bounds beyond it wrap.
  if (update) m_bar->setRange(static_cast<int16_t>(lower), static_cast<int16_t>(upper));
}

void CProgressDlg::SetPos(int pos) {
  // Out-of-range positions are dropped, not clamped, so the bar keeps its last value.
  if (pos < m_lower || pos > m_upper) return;
  m_pos = pos;
  m_bar->setValue(pos);
}
