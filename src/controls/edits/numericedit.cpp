/*
 * Filters typing in numeric line edits and runs an in-place editor over one table cell.
 * NumericEditKey is a pure function: it takes the text, the selection and one key, and returns the
 * new text and caret. CNumericEdit's key handler turns a Qt key into one char, and OnChar reads
 * the widget's text and selection, calls that function and writes the result back. CListItemEdit
 * adds Enter and Escape handling, writes its text into column 1 of its row when the focus leaves,
 * and closes itself on a later event-loop turn.
 */
#include "controls/edits/numericedit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QTableWidget>

namespace zv {

NumericKeyResult NumericEditKey(const std::string& text, int selStart, int selEnd, char key) {
  NumericKeyResult r;
  r.text = text;
  const int n = static_cast<int>(text.size());
  // Clamping keeps both substrings in range: a start of 7 on "12" becomes 2, and selEnd never
  // falls below selStart.
  selStart = std::clamp(selStart, 0, n);
  selEnd = std::clamp(selEnd, selStart, n);
  r.caret = selEnd;
  const bool digit = key >= '0' && key <= '9';
  // Digits are always taken, while a minus or a dot is taken only when the text has none yet, even
  // if the selection covers the existing one. A refused key leaves accepted false, the text
  // unchanged and the caret at selEnd.
  if (digit || (key == '-' && text.find('-') == std::string::npos) ||
      (key == '.' && text.find('.') == std::string::npos)) {
    r.text = text.substr(0, static_cast<size_t>(selStart)) + key + text.substr(static_cast<size_t>(selEnd));
    r.caret = selStart + 1;
    r.accepted = true;
  } else if (key == '\b') {
    if (selEnd > selStart) {
      r.text.erase(static_cast<size_t>(selStart), static_cast<size_t>(selEnd - selStart));
      r.caret = selStart;
    } else if (selStart > 0) {
      r.text.erase(static_cast<size_t>(selStart - 1), 1);
      r.caret = selStart - 1;
    } else {
      r.caret = 0;
    }
    r.accepted = true;
  }
  // A minus sign anywhere but first is taken out again; the caret goes back to the start.
  const size_t minus = r.text.find('-', 1);
  if (minus != std::string::npos) {
    r.text.erase(minus, 1);
    r.caret = 0;
  }
  return r;
}

}  // namespace zv

CNumericEdit::CNumericEdit(QWidget* parent) : QLineEdit(parent) {}
CNumericEdit::~CNumericEdit() = default;

bool CNumericEdit::OnChar(char key) {
  const std::string text = this->text().toStdString();
  // Without a selection both ends are the cursor; with one, the end is the start plus the selected
  // length, which gives NumericEditKey a half-open range.
  int s = cursorPosition(), e = s;
  if (hasSelectedText()) {
    s = selectionStart();
    e = s + static_cast<int>(selectedText().size());
  }
  const zv::NumericKeyResult r = zv::NumericEditKey(text, s, e, key);
  if (!r.accepted) QApplication::beep();
  // setText runs only when the text changed, and the caret is set afterwards because setText
  // leaves the cursor at the end.
  if (r.text != text) setText(QString::fromStdString(r.text));
  setCursorPosition(r.caret);
  return r.accepted;
}

// Select-all and copy change no text: they are the edit's own, before the filter and before
// a window's Ctrl+A (the alert system), so a value is selected and typed over.
static bool IsSelectOrCopy(QKeyEvent* e) { return e->matches(QKeySequence::SelectAll) || e->matches(QKeySequence::Copy); }

bool CNumericEdit::event(QEvent* e) {
  // Accepting the ShortcutOverride stops the window from taking Ctrl+A or Ctrl+C as a shortcut, so
  // the key arrives as a key press and keyPressEvent hands it to QLineEdit.
  if (e->type() == QEvent::ShortcutOverride && IsSelectOrCopy(static_cast<QKeyEvent*>(e))) {
    e->accept();
    return true;
  }
  return QLineEdit::event(e);
}

void CNumericEdit::keyPressEvent(QKeyEvent* e) {
  if (IsSelectOrCopy(e)) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  const QString t = e->text();
  // Keys without a character (arrows, Home, Delete) keep the edit's own handling.
  if (t.isEmpty() || e->key() == Qt::Key_Delete) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape ||
      e->key() == Qt::Key_Tab) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  const QChar c = t.at(0);
  // Backspace becomes '\b'; any non-ASCII character becomes '\x7f', which NumericEditKey refuses,
  // so it beeps.
  const char key = e->key() == Qt::Key_Backspace ? '\b' : (c.unicode() < 128 ? static_cast<char>(c.unicode()) : '\x7f');
  OnChar(key);
  // Refused keys are accepted as well, so a character never reaches the parent widget after the
  // beep.
  e->accept();
}

// Parented to the list's viewport, so the cell rectangle from visualItemRect is in the right
// coordinates. Input is capped at 10 characters and the remembered cell text at 29.
CListItemEdit::CListItemEdit(QTableWidget* list, int item) : CNumericEdit(list ? list->viewport() : nullptr), m_list(list), m_item(item) {
  setAttribute(Qt::WA_DeleteOnClose);
  setMaxLength(10);
  if (list && list->item(item, 1)) {
    m_cellText = list->item(item, 1)->text().left(29);
    setGeometry(list->visualItemRect(list->item(item, 1)));
  }
}

bool CListItemEdit::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Enter only moves the focus to the list; the focusOutEvent that follows writes the value. The
    // ShortcutOverride is accepted too, so no window shortcut takes the key first.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      if (e->type() == QEvent::KeyPress && m_list) m_list->setFocus();
      e->accept();
      return true;
    }
    if (k->key() == Qt::Key_Escape) {
      if (e->type() == QEvent::KeyPress) {
        m_cancelled = true;
        // The close is queued rather than done at once, so the widget is not deleted
        // (WA_DeleteOnClose) while its own event handler is still running.
        QTimer::singleShot(0, this, &QWidget::close);
      }
      e->accept();
      return true;
    }
  }
  return CNumericEdit::event(e);
}

void CListItemEdit::focusOutEvent(QFocusEvent* e) {
  CNumericEdit::focusOutEvent(e);
  // Closing can cause another focus-out; m_closing makes the write-back and the queued close
  // happen once.
  if (m_closing) return;
  m_closing = true;
  // The value is written only when Escape was not pressed, the list still exists and the text is
  // not empty; an empty edit leaves the cell as it was.
  if (!m_cancelled && m_list && !text().isEmpty()) {
    if (QTableWidgetItem* it = m_list->item(m_item, 1)) it->setText(text());
    m_list->viewport()->update();
    m_list->setFocus();
  }
  QTimer::singleShot(0, this, &QWidget::close);
}
