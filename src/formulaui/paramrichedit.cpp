/*
 * Shows a formula's parameter text as coloured segments and edits each value in place through a
 * spin popup laid over it. SetFormular rebuilds the view and records, per parameter index, where
 * its value starts and how long it is in m_starts and m_lengths. HoverAt turns a pointer position
 * into a character, HoveredParam turns that character into a parameter, and the popup opens there.
 * EndEdit hands the typed text to ApplyParamEdit and splices the result into the view. Every path
 * that moves text either updates the recorded positions or hides the popup.
 */
#include "formulaui/paramrichedit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextCursor>

#include "controls/edits/numericedit.h"
#include "controls/uitext.h"
#include "formula/formularcontent.h"
#include "formulaui/formulatooldlgs.h"
#include "formulaui/formulauilocal.h"
#include "platform/format.h"
#include "platform/services.h"

namespace {
const QColor kPlainColour(0, 0, 255);
const QColor kValueColour(180, 20, 0);

// Folds CRLF into LF so each line break is one character in the lengths recorded from this text.
QString ViewText(const std::string& gbk) {
  QString s = zv::UiText(gbk);
  s.replace("\r\n", "\n");
  return s;
}
}  // namespace

// Tracking on both the widget and its viewport makes mouse moves arrive with no button held, which
// the hover editing needs.
CParamRichEdit::CParamRichEdit(QWidget* parent) : CColorRichEdit(parent) {
  setReadOnly(true);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
}

CParamRichEdit::~CParamRichEdit() = default;

void CParamRichEdit::SetFormular(CFormularContent* formula, bool perPeriod) {
  // A pending edit is dropped, not applied, so typed text never lands in the new formula.
  if (m_spin && m_spin->isVisible()) {
    m_spin->hide();
    m_editIndex = -1;
  }
  m_formula = formula;
  setVisible(formula != nullptr);
  if (!formula) return;
  m_text = ExpandParamText(*formula, perPeriod, &m_text);
  clear();
  QTextCursor c(document());
  QTextCharFormat plain, value;
  plain.setForeground(kPlainColour);
  value.setForeground(kValueColour);
  // Parameters without a shown value keep -1, which HoveredParam skips.
  std::fill(m_starts.begin(), m_starts.end(), -1);
  // Value segments follow the entries that were found, in parameter order.
  std::vector<int> shown;
  for (int i = 0; i < 8; ++i)
    if (m_text.entries[i].start != -1) shown.push_back(i);
  size_t next = 0;
  for (const auto& seg : m_text.segments) {
    const QString t = ViewText(seg.text);
    if (seg.value && next < shown.size()) {
      // Taken before the insert, so it is the value's first character.
      m_starts[size_t(shown[next])] = c.position();
      m_lengths[size_t(shown[next])] = int(t.size());
      ++next;
    }
    c.insertText(t, seg.value ? value : plain);
  }
}

void CParamRichEdit::GetParamValues(float out[8]) const {
  for (int i = 0; i < 8; ++i) out[i] = m_text.entries[i].value;
}

// The range is inclusive at the end, so a value at 10 of length 3 matches characters 10 to 13. A
// later parameter wins on overlap, and -1 comes back when there is no formula or the character is
// negative.
int CParamRichEdit::HoveredParam(int ch) const {
  if (ch < 0 || !m_formula) return -1;
  int found = -1;
  for (int i = 0; i < m_formula->ParamCount() && i < 8; ++i)
    if (m_starts[size_t(i)] != -1 && m_starts[size_t(i)] <= ch && ch <= m_starts[size_t(i)] + m_lengths[size_t(i)])
      found = i;
  return found;
}

void CParamRichEdit::EnsureSpin() {
  if (m_spin) return;
  m_spin = new CSpinEditDlg(viewport());
  // Enter in the popup ends the edit as Enter in the view does.
  connect(m_spin->Edit(), &QLineEdit::returnPressed, this, [this] { EndEdit(); });
}

// Applies the popup's text only while the popup is visible and the index is a real parameter.
// OutOfRange warns and keeps the old text, other non-Applied results change nothing, and the edit
// index is cleared in every case.
void CParamRichEdit::EndEdit() {
  if (m_spin && m_spin->isVisible()) {
    m_spin->hide();
    if (m_formula && m_editIndex >= 0 && m_editIndex < m_formula->ParamCount()) {
      const int i = m_editIndex;
      ParamEditResult r = ApplyParamEdit(m_text, *m_formula, i, m_spin->GetText());
      if (r.status == ParamEditStatus::OutOfRange) {
        zvfui::Tell(r.message, zv::PI_WARNING);
      } else if (r.status == ParamEditStatus::Applied) {
        const QString t = ViewText(r.newText);
        QTextCursor c(document());
        c.setPosition(m_starts[size_t(i)]);
        c.setPosition(m_starts[size_t(i)] + m_lengths[size_t(i)], QTextCursor::KeepAnchor);
        QTextCharFormat value;
        value.setForeground(kValueColour);
        c.insertText(t, value);
        // Example: replacing "5" by "10" gives diff 1, so the length goes from 1 to 2 and every
        // later recorded start moves up by one.
        const int diff = int(t.size()) - m_lengths[size_t(i)];
        m_lengths[size_t(i)] += diff;
        for (int j = i + 1; j < 8; ++j)
          if (m_starts[size_t(j)] != -1) m_starts[size_t(j)] += diff;
      }
    }
  }
  m_editIndex = -1;
}

void CParamRichEdit::HoverAt(QPoint pt) {
  EnsureSpin();
  const int ch = CharFromPos(pt.x(), pt.y());
  const int hovered = HoveredParam(ch);
  if (hovered >= 0) {
    // A value wrapped over two lines is not edited in place.
    QPoint a, b;
    PosFromChar(&a, m_starts[size_t(hovered)]);
    PosFromChar(&b, m_starts[size_t(hovered)] + m_lengths[size_t(hovered)] - 1);
    // Returns before touching the popup or the edit index, so an edit open on another value stays
    // open.
    if (a.y() != b.y()) return;
  }
  // Leaving all values, or reaching another one, ends the current edit and applies its text.
  if (hovered < 0 || (m_editIndex >= 0 && hovered != m_editIndex)) EndEdit();
  // The popup is reset only when it is not already open on this value, so repeated moves do not
  // overwrite what is being typed.
  if (hovered >= 0 && !(m_spin->isVisible() && hovered == m_editIndex)) {
    // Bounds come from the formula's block, truncated to int.
    const int lo = m_formula ? int(m_formula->m_block.minValue[hovered]) : -1000;
    const int hi = m_formula ? int(m_formula->m_block.maxValue[hovered]) : 1000;
    m_spin->SetValue(zv::FormatFloat(m_text.entries[hovered].value), lo, hi);
    QPoint at;
    PosFromChar(&at, m_starts[size_t(hovered)]);
    m_spin->move(at);
    m_spin->show();
    m_spin->raise();
    m_spin->FocusEdit();
  }
  m_editIndex = hovered;
}

void CParamRichEdit::mouseMoveEvent(QMouseEvent* e) {
  CColorRichEdit::mouseMoveEvent(e);
  // The first move only creates the popup; hover handling starts with the next one.
  if (!m_spin) {
    EnsureSpin();
    return;
  }
  HoverAt(e->position().toPoint());
}

void CParamRichEdit::mousePressEvent(QMouseEvent* e) {
  CColorRichEdit::mousePressEvent(e);
  if (e->button() == Qt::LeftButton) HoverAt(e->position().toPoint());
}

void CParamRichEdit::keyPressEvent(QKeyEvent* e) {
  // Enter is consumed here and never reaches the base edit.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    EndEdit();
    return;
  }
  CColorRichEdit::keyPressEvent(e);
}

void CParamRichEdit::scrollContentsBy(int dx, int dy) {
  // A vertical scroll moves the values away from the popup, so the popup is hidden without
  // applying; horizontal scrolls leave it open.
  if (dy != 0 && m_spin && m_spin->isVisible()) {
    m_spin->hide();
    m_editIndex = -1;
  }
  CColorRichEdit::scrollContentsBy(dx, dy);
}
