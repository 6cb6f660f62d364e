/*
 * Helpers shared by the sector and watch-list dialogs: refilling the quote board, the key test
 * that routes typed characters to the keyboard wizard, the add-stock chooser, the row icon,
 * message boxes that take UTF-8, and a progress adapter over a QProgressBar.
 */
#include "settings/sectorservices.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>

#include "controls/stockselect/stockselectdlg.h"
#include "controls/viewregistry.h"
#include "datastore/document/plimodoc.h"
#include "platform/gbk.h"
#include "quoteboard/reportview.h"

void RefillQuoteBoard(CPlimoDoc* doc) {
  // When BoardOf finds no board, nothing happens.
  if (CPlimoReportView* board = BoardOf(doc)) board->OnMessage(MSG_REPORT_REFILL, 0, 0);
}

bool WizardCharOf(const QKeyEvent* event, char& c, bool& letter) {
  // A key held with Ctrl or Alt, or text that is not exactly one UTF-16 unit, is not a wizard key.
  if (!event || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  const QString text = event->text();
  if (text.size() != 1) return false;
  const char16_t u = text.at(0).unicode();
  // The range 'A'..'z' also admits the six ASCII signs between 'Z' and 'a'. Those count as letters
  // and are not upper-cased. For example, 'b' gives 'B' with letter true, and '7' gives '7' with
  // letter false.
  if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'z'))) return false;
  c = static_cast<char>(u >= 'a' && u <= 'z' ? u - 'a' + 'A' : u);
  letter = !(u >= '0' && u <= '9');
  return true;
}

bool TakeWizardKey(QEvent* event, const std::function<void(char c, bool letter)>& onChar) {
  if (event->type() != QEvent::KeyPress) return false;
  char c;
  bool letter;
  if (!WizardCharOf(static_cast<QKeyEvent*>(event), c, letter)) return false;
  onChar(c, letter);
  return true;
}

void RunAddStockChooser(CPlimoDoc* doc, QWidget* parent, IKeyboardWizard* wizard,
                        const std::function<void(CStockSelectDlg&)>& run,
                        std::function<void(const std::vector<ChosenStockEntry>&)> onAdd) {
  CStockSelectDlg chooser(doc, parent, 1, 0, 0, wizard);
  chooser.onAddStocks = std::move(onAdd);
  // The chooser lives on this stack frame and is destroyed when this function returns, whichever
  // way it was shown.
  if (run)
    run(chooser);
  else
    chooser.exec();
}

const QPixmap& SectorRowIcon() {
  // The icon is drawn once, on the first call, as a function-local static, and every row shares
  // it.
  static const QPixmap icon = [] {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(QColor(0, 64, 128));
    g.setBrush(QColor(220, 232, 248));
    g.drawRect(1, 2, 13, 11);
    g.setPen(QColor(200, 0, 0));
    g.drawPolyline(QPolygon({QPoint(3, 11), QPoint(6, 7), QPoint(9, 9), QPoint(12, 4)}));
    return p;
  }();
  return icon;
}

int AskUser(const char* utf8, const char* captionUtf8, int buttons, int icon) {
  // Both texts are converted to GBK before they reach zv::Prompt. The result is the button code,
  // which callers compare with zv::PA_* values.
  return zv::Prompt().Ask(zv::Utf8ToGbk(utf8), zv::Utf8ToGbk(captionUtf8), buttons, icon);
}

void CSectorProgress::Begin(const std::string& /*title*/, int total) {
  if (!m_bar) return;
  // A total of 0 or less becomes the range 0..1, so the bar never gets an empty range.
  m_bar->setRange(0, total > 0 ? total : 1);
  m_bar->setValue(0);
  // Pending events are processed so the bar repaints during the store's long work. Step does the
  // same.
  QCoreApplication::processEvents();
}

void CSectorProgress::Step(int position, const std::string& /*text*/) {
  if (!m_bar) return;
  m_bar->setValue(position);
  QCoreApplication::processEvents();
}

void CSectorProgress::End() {
  // End fills the bar to its maximum, however far Step got.
  if (m_bar) m_bar->setValue(m_bar->maximum());
}
