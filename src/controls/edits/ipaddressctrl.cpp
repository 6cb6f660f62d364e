/*
 * Builds a dotted-quad address entry from four borderless three-character line edits separated by
 * dot labels in a frame. Each field takes only 0..255 through its own validator. The control
 * filters every field's events to move focus on dot, space, arrow and backspace keys, and repaints
 * its frame when a field gains or loses focus. SetAddress and GetAddress pack the fields with the
 * first in the top byte. The frame is drawn by the style as a sunken line-edit frame whose focus
 * and hover state follow the fields.
 */
#include "controls/edits/ipaddressctrl.h"

#include <QHBoxLayout>
#include <QValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionFrame>

namespace {

// Digits of 0..255 only: QIntValidator lets 300 stand as "intermediate" in a three-digit field.
class CIpFieldValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Empty is Intermediate so a field can be erased. More than three characters, any non-digit, or
  // a value over 255 is Invalid and so cannot be typed. Example: "25" and "007" are Acceptable,
  // "256" is not.
  State validate(QString& input, int&) const override {
    if (input.isEmpty()) return Intermediate;
    if (input.size() > 3) return Invalid;
    for (const QChar c : input)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Invalid;
    return input.toInt() <= 255 ? Acceptable : Invalid;
  }
};

}  // namespace

CIPAddressCtrl::CIPAddressCtrl(QWidget* parent) : QFrame(parent) {
  setProperty(kIpAddressProperty, true);
  // WA_Hover repaints the widget when the mouse enters or leaves, which paintEvent's mouse-over
  // state needs.
  setAttribute(Qt::WA_Hover, true);
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  auto* row = new QHBoxLayout(this);
  // The skinned border lies 2-3 pixels inside the edges: the fields start past it.
  row->setContentsMargins(4, 4, 4, 3);
  row->setSpacing(0);
  for (size_t i = 0; i < m_fields.size(); ++i) {
    if (i > 0) {
      auto* dot = new QLabel(QStringLiteral("."), this);
      dot->setAlignment(Qt::AlignCenter);
      row->addWidget(dot);
    }
    auto* f = new QLineEdit(this);
    f->setFrame(false);
    f->setAlignment(Qt::AlignCenter);
    f->setMaxLength(3);
    f->setValidator(new CIpFieldValidator(f));
    f->installEventFilter(this);
    // textEdited fires only on user edits, so SetAddress never moves the focus. A full last field
    // keeps the focus.
    connect(f, &QLineEdit::textEdited, this, [this, i](const QString& text) {
      // A full field passes on to the next, as typing an address expects.
      if (text.size() == 3 && i + 1 < m_fields.size()) FocusField(static_cast<int>(i) + 1, false);
    });
    m_fields[i] = f;
    row->addWidget(f, 1);
  }
  // Focus given to the control goes to the first field.
  setFocusProxy(m_fields[0]);
}

// Example: 0x0A000001 sets the fields to 10, 0, 0, 1.
void CIPAddressCtrl::SetAddress(uint32_t address) {
  for (size_t i = 0; i < m_fields.size(); ++i)
    m_fields[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xFFu));
}

// Empty fields add nothing and are not counted, so the return is 0..4, and 4 means a complete
// address. Example: 10, empty, 0, 1 gives 0x0A000001 and returns 3.
int CIPAddressCtrl::GetAddress(uint32_t& address) const {
  address = 0;
  int filled = 0;
  for (size_t i = 0; i < m_fields.size(); ++i) {
    const QString t = m_fields[i]->text();
    if (t.isEmpty()) continue;
    ++filled;
    address |= (t.toUInt() & 0xFFu) << (24 - 8 * i);
  }
  return filled;
}

void CIPAddressCtrl::ClearAddress() {
  for (QLineEdit* f : m_fields) f->clear();
}

// A field holding 0 is not blank; only four empty fields are.
bool CIPAddressCtrl::IsBlank() const {
  for (const QLineEdit* f : m_fields)
    if (!f->text().isEmpty()) return false;
  return true;
}

// -1 marks any object that is not a field, and the event filter then leaves the event alone.
int CIPAddressCtrl::IndexOf(const QObject* field) const {
  for (size_t i = 0; i < m_fields.size(); ++i)
    if (m_fields[i] == field) return static_cast<int>(i);
  return -1;
}

// i must be 0..3. With atEnd the caret goes after the text, for moving back; otherwise the whole
// field is selected, so typing replaces it.
void CIPAddressCtrl::FocusField(int i, bool atEnd) {
  QLineEdit* f = m_fields[static_cast<size_t>(i)];
  f->setFocus(Qt::OtherFocusReason);
  if (atEnd)
    f->end(false);
  else
    f->selectAll();
}

// Dot and space are swallowed in every field, and they move on only from a non-empty field that is
// not the last. Right moves on only from the end with nothing selected. Left or Backspace moves
// back only from the start, to the end of the previous field, so such a Backspace deletes nothing.
bool CIPAddressCtrl::eventFilter(QObject* watched, QEvent* event) {
  const int i = IndexOf(watched);
  if (i >= 0 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QLineEdit* f = m_fields[static_cast<size_t>(i)];
    const bool last = i + 1 == static_cast<int>(m_fields.size());
    if ((key->text() == QLatin1String(".") || key->key() == Qt::Key_Space)) {
      if (!last && !f->text().isEmpty()) FocusField(i + 1, false);
      return true;  // a dot is never part of a field
    }
    if (key->key() == Qt::Key_Right && !last && f->cursorPosition() == f->text().size() && !f->hasSelectedText()) {
      FocusField(i + 1, false);
      return true;
    }
    if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Backspace) && i > 0 && f->cursorPosition() == 0 &&
        !f->hasSelectedText()) {
      FocusField(i - 1, true);
      return true;
    }
  }
  // paintEvent takes its focus state from the fields, so focus changes in any field need a
  // repaint.
  if (i >= 0 && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
  return QFrame::eventFilter(watched, event);
}

// The style frame is drawn over QFrame's own painting, with hover over the control and focus in
// any field.
void CIPAddressCtrl::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  QStyleOptionFrame o;
  o.initFrom(this);
  o.lineWidth = 1;
  o.state |= QStyle::State_Sunken;
  if (underMouse()) o.state |= QStyle::State_MouseOver;
  for (const QLineEdit* f : m_fields)
    if (f->hasFocus()) o.state |= QStyle::State_HasFocus;
  QPainter p(this);
  style()->drawPrimitive(QStyle::PE_FrameLineEdit, &o, &p, this);
}
