// The grid's in-cell drop-down list and its edit field.
#include <QAbstractItemView>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QStyle>

#include "controls/grid/gridcelledit.h"
#include "controls/grid/gridctrl.h"
#include "controls/uitext.h"

CGridComboEdit::CGridComboEdit(CGridDropList* owner) : QLineEdit(owner), m_owner(owner) {
  setObjectName(QStringLiteral("1001"));
}

void CGridComboEdit::keyPressEvent(QKeyEvent* e) {
  if (m_owner && m_owner->EndingKey(e->key(), e->modifiers())) return;
  QLineEdit::keyPressEvent(e);
}

CGridDropList::CGridDropList(CGridCtrl* grid, const QRect& rect, uint32_t style, int id, int row, int column,
                             const std::vector<std::string>& items, const std::string& text, int firstKey)
    : QComboBox(grid ? grid->viewport() : nullptr), m_grid(grid), m_row(row), m_column(column) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QString::number(id));
  m_initialText = zv::UiText(text);
  const bool choiceOnly = (style & CBS_DROPDOWNLIST) == CBS_DROPDOWNLIST;
  setEditable(!choiceOnly);
  if (!choiceOnly) {
    m_edit = new CGridComboEdit(this);
    setLineEdit(m_edit);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);  // the first key and the prefix choice below decide the text
    m_edit->setAlignment((style & DT_RIGHT) ? Qt::AlignRight | Qt::AlignVCenter
                         : (style & DT_CENTER) ? Qt::AlignHCenter | Qt::AlignVCenter
                                               : Qt::AlignLeft | Qt::AlignVCenter);
  }
  setMaxVisibleItems(m_lineCount);
  if (grid) setFont(grid->GetGridFont());
  for (const std::string& item : items) addItem(zv::UiText(item));
  const QFontMetrics fm(font());
  int widest = 0;
  for (int i = 0; i < count(); ++i) widest = std::max(widest, fm.horizontalAdvance(itemText(i)));
  m_listWidth = widest + this->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * fm.horizontalAdvance(QLatin1Char(' '));
  QRect r = rect;
  if (r.width() < m_listWidth) r.setWidth(m_listWidth);
  setGeometry(r);
  view()->setMinimumWidth(m_listWidth);
  // The first text that begins with the cell's text, whatever its case; else the cell's text.
  const int match = findText(m_initialText, Qt::MatchStartsWith);
  if (match >= 0) setCurrentIndex(match);
  else if (m_edit) setEditText(m_initialText);
  else setCurrentIndex(-1);
  show();
  setFocus();
  if (m_edit) StartCellEditText(*m_edit, firstKey, true);
}

CGridDropList::~CGridDropList() = default;

bool CGridDropList::EndingKey(int qtKey, Qt::KeyboardModifiers mods) {
  if (IsGridPageOrArrowKey(qtKey) && (mods & Qt::ControlModifier)) {
    LeaveTo(GridVirtualKeyOf(qtKey));
    return true;
  }
  if (qtKey == Qt::Key_Escape) {
    if (m_edit) setEditText(m_initialText);
    LeaveTo(VK_ESCAPE);
    return true;
  }
  const int vk = GridVirtualKeyOf(qtKey);
  if (vk == VK_TAB || vk == VK_RETURN) {
    LeaveTo(vk);
    return true;
  }
  return false;
}

bool CGridDropList::event(QEvent* e) {
  // Tab, Enter and Escape belong to the list, not to a dialog around the grid.
  if (e->type() == QEvent::ShortcutOverride) {
    e->accept();
    return true;
  }
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && EndingKey(k->key(), k->modifiers())) return true;
  }
  return QComboBox::event(e);
}

void CGridDropList::keyPressEvent(QKeyEvent* e) {
  if (EndingKey(e->key(), e->modifiers())) return;
  QComboBox::keyPressEvent(e);  // Up and Down walk the list, other keys reach the field
}

void CGridDropList::focusOutEvent(QFocusEvent* e) {
  QComboBox::focusOutEvent(e);
  // Dropping the list moves the focus into the list's own popup: the edit goes on.
  if (e->reason() == Qt::PopupFocusReason) return;
  if (!m_ended) EndEdit();
}

void CGridDropList::LeaveTo(int key) {
  m_lastKey = key;
  EndEdit();
}

void CGridDropList::EndEdit() {
  if (m_ended) return;
  m_ended = true;
  // Escape gives the cell its own text back, also when the list held no item of that text.
  const std::string edited = zv::GbkText(m_lastKey == VK_ESCAPE ? m_initialText : currentText());
  hide();
  close();
  if (m_grid) m_grid->OnEndInPlaceEdit(m_row, m_column, edited, m_lastKey);
}
