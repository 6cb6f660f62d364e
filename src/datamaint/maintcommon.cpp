/*
 * Implements the shared pieces of the data-management pages. CExchangeList keeps two tick flags
 * and repaints each item's check icon when one toggles. CPageProgress drives a QProgressBar for
 * the work and pumps events at most every 30 ms, so a click on the page's button can reach
 * RunPageWork, which then sets the cancel flag the work polls. CStockCodeEdit hands single digit
 * or letter keys to the keyboard wizard and resolves a code's kind against the real-time table.
 */
#include "datamaint/maintcommon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QDateTime>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include "datastore/quotes/hooks.h"
#include "datastore/quotes/realtimedata.h"
#include "platform/paths.h"

namespace zvmaint {

namespace {

// Paints a 14x14 box, with a green check when ticked; ToggleItem calls it again so the icon
// follows m_flags.
QIcon TickIcon(bool ticked) {
  QPixmap p(14, 14);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(60, 60, 60), 1));
  g.setBrush(Qt::white);
  g.drawRect(1, 1, 11, 11);
  if (ticked) {
    g.setPen(QPen(QColor(0, 120, 0), 2));
    g.drawPolyline(QPolygon({QPoint(3, 7), QPoint(6, 10), QPoint(11, 3)}));
  }
  return QIcon(p);
}

// The timer starts on the first call, so the first call returns 0 and Step's 30 ms throttle counts
// from there.
qint64 NowMs() {
  static QElapsedTimer t;
  if (!t.isValid()) t.start();
  return t.elapsed();
}

}  // namespace

QString Ui(const char* utf8) { return QString::fromUtf8(utf8); }

CExchangeList::CExchangeList(const char* shText, const char* szText, QWidget* parent) : QListWidget(parent) {
  setViewMode(QListView::ListMode);
  setFlow(QListView::LeftToRight);
  setFixedHeight(28);
  m_texts[0] = Ui(shText);
  m_texts[1] = Ui(szText);
  for (int i = 0; i < 2; ++i) addItem(new QListWidgetItem(TickIcon(true), m_texts[i]));
  QObject::connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { ToggleItem(row(it)); });
}

void CExchangeList::ToggleItem(int i) {
  // Only rows 0 and 1 exist; a row of -1 from row() is dropped here too.
  if (i < 0 || i > 1) return;
  m_flags[i] = m_flags[i] ? 0 : 1;
  // A clicked item shows the exchange's full name from then on.
  item(i)->setText(i == 0 ? Ui("上海交易所") : Ui("深圳交易所"));
  item(i)->setIcon(TickIcon(m_flags[i] != 0));
}

void CPageProgress::Begin(const std::string&, int total) {
  // A total of 0 or less becomes 1, so the range is never empty.
  m_bar->setRange(0, std::max(total, 1));
  m_bar->setValue(0);
}

void CPageProgress::Step(int position, const std::string&) {
  m_bar->setValue(std::min(position, m_bar->maximum()));
  // Keep the window answering (a click on the page's button stops the work).
  if (NowMs() - m_lastPump >= 30) {
    m_lastPump = NowMs();
    QCoreApplication::processEvents();
  }
}

void CPageProgress::End() { m_bar->setValue(0); }

CStockCodeEdit::CStockCodeEdit(CRealTimeData* table, IKeyboardWizard* wizard, QWidget* parent)
    : QLineEdit(parent), m_table(table), m_wizard(wizard) {
  setMaxLength(6);
}

int CStockCodeEdit::KindForText() {
  if (!m_table || !m_table->IsOpen()) return m_kind;
  std::string code = text().toStdString();
  StockRecord* r = nullptr;
  // The remembered kind is tried first among kinds 0 to 12, so a code listed under several kinds
  // keeps the user's choice.
  if (m_kind >= 0 && m_kind <= 12 && m_table->FindStock(code.c_str(), r, m_kind)) return m_kind;
  for (int k = 0; k <= 12; ++k)
    if (m_table->FindStock(code.c_str(), r, k)) return k;
  return m_kind;
}

void CStockCodeEdit::keyPressEvent(QKeyEvent* e) {
  const QString t = e->text();
  // Only a single-character key without Ctrl or Alt goes to the wizard; Backspace, arrows and
  // other keys reach the line edit.
  if (m_wizard && t.size() == 1 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    ushort c = t.at(0).unicode();
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'z')) {
      char ch = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      std::string code;
      int kind = -1;
      // The kind is kept even when the table lookup fails, but the field is then cleared; the key
      // is consumed whether or not a stock was chosen.
      if (m_wizard->ChooseStock(ch, !(ch >= '0' && ch <= '9'), code, kind)) {
        m_kind = kind;
        StockRecord* r = nullptr;
        bool found = m_table && m_table->FindStock(code.c_str(), r, kind);
        setText(found ? QString::fromStdString(code) : QString());
      }
      e->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

std::time_t ToTime(const QDateTime& t) { return static_cast<std::time_t>(t.toSecsSinceEpoch()); }

void MakeDateRange(QDateTimeEdit*& from, QDateTimeEdit*& to) {
  from = new QDateTimeEdit(QDateTime(QDate(1999, 1, 1), QTime(1, 1, 1)));
  to = new QDateTimeEdit(QDateTime::currentDateTime());
  for (QDateTimeEdit* e : {from, to}) {
    e->setDisplayFormat("yyyy-MM-dd");
    e->setCalendarPopup(true);
    e->setMinimumWidth(120);
    e->setEnabled(false);
  }
}

void RunPageWork(bool& running, CPageProgress& progress, QProgressBar* bar, const std::function<void()>& work) {
  // A second click during a run only cancels; the first run then returns from work() and does the
  // cleanup below.
  if (running) {
    progress.Cancel();
    return;
  }
  running = true;
  // Clears the cancel flag left by an earlier stopped run.
  progress.Reset();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  work();
  QApplication::restoreOverrideCursor();
  bar->setValue(0);
  running = false;
}

}  // namespace zvmaint
