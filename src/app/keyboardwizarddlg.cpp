/*
 * A frameless type-ahead dialog: a line edit over a draggable list, both key-filtered by the
 * dialog, drive a CKeyWizardSearch built from the document's code and pinyin tables. Open seeds
 * the edit and the search with the first character. Each later edit is upper-cased, handed to the
 * search in GBK and redrawn through FillRows; the arrow keys move the search's selection and
 * redraw. TakeSelection copies the search's result into m_choice and, for a stock, into the
 * document's current stock kind; Enter or a double click accepts, while Escape or a text the
 * search refuses rejects with an empty choice. A drag from the list gets its data from
 * FillDragData, and a finished drop closes the dialog.
 */
#include "app/keyboardwizarddlg.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "controls/dragdrop/draglistctrl.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "platform/gbk.h"

CKeyboardWizardDlg::CKeyboardWizardDlg(CPlimoDoc& doc, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_doc(doc) {
  setWindowTitle(QString::fromUtf8("键盘精灵"));
  m_search = std::make_unique<CKeyWizardSearch>(doc.m_keyCodes, doc.m_keyPinyin, DocumentStockName(doc));
  QFont font(QStringLiteral("宋体"), 9);
  font.setStyleHint(QFont::TypeWriter);
  setFont(font);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  m_edit = new QLineEdit;
  m_list = new CDragListCtrl;
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  // 0 means a drag is starting and needs its data. Any other value is a finished drop, and the
  // choice is cleared so that Chosen() is false and the owner does not act on the stock a second
  // time.
  connect(m_list, &CDragListCtrl::kbWizardCommit, this, [this](int started) {
    if (started == 0) {
      FillDragData();
    } else {
      // Dropped on the chart: the wizard closes after the drop has been delivered.
      m_choice = {};
      QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }
  });
  layout->addWidget(m_edit);
  layout->addWidget(m_list);
  // A row is the font height plus 2. The height holds kRows + 2 rows plus 8 pixels of margins and
  // spacing, and the width is 18 'M' widths.
  const int row = QFontMetrics(font).height() + 2;
  setFixedSize(QFontMetrics(font).horizontalAdvance(QLatin1Char('M')) * 18, row * (CKeyWizardSearch::kRows + 2) + 8);
  // Filters sit on both widgets, so Enter, Escape and the arrows work whichever of them has focus.
  m_edit->installEventFilter(this);
  m_list->installEventFilter(this);
  connect(m_edit, &QLineEdit::textEdited, this, &CKeyboardWizardDlg::OnTextChanged);
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
    TakeSelection();
    accept();
  });
  // Keeps the search's selection in step with clicks; FillRows blocks signals, so its own
  // setCurrentRow never echoes back here.
  connect(m_list, &QListWidget::currentRowChanged, this, [this](int r) {
    if (r >= 0) m_search->SelectRow(r);
  });
}

CKeyboardWizardDlg::~CKeyboardWizardDlg() = default;

QListWidget* CKeyboardWizardDlg::List() const { return m_list; }

void CKeyboardWizardDlg::SetDropTarget(QWidget* target) { m_list->m_dropTarget = target; }

void CKeyboardWizardDlg::FillDragData() {
  TakeSelection();
  const KeyWizardItem* entry = m_search->RowItem(m_search->SelectedRow());
  // Reset first, so a drag with no choice carries KBWIZARD_DROP_NOTHING and an empty text.
  m_list->m_dropCode = KBWIZARD_DROP_NOTHING;
  m_list->m_dragText.clear();
  if (!m_choice.chosen || !entry) return;
  if (m_choice.isStock) {
    char kind[8];
    // The kind is right-aligned in two characters before the text: kind 5 and "600000" give "
    // 5600000".
    std::snprintf(kind, sizeof kind, "%2d", m_choice.stockKind);
    m_list->m_dropCode = KBWIZARD_DROP_STOCK;
    m_list->m_dragText = kind + m_choice.text;
  } else if (entry->entryKind == 3) {
    m_list->m_dropCode = KBWIZARD_DROP_INDICATOR;
    m_list->m_dragText = m_choice.text;
  } else {
    m_list->m_dragText = m_choice.text;  // a short command: nothing a chart takes
  }
}

// Only 'a' to 'z' shift, by 32 ('a' becomes 'A'); digits and other characters pass unchanged.
void CKeyboardWizardDlg::SetFirstChar(char c) { m_firstChar = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

void CKeyboardWizardDlg::Open() {
  // m_opened is never cleared, so a later show, or a show after a direct call, keeps the text and
  // rows already there.
  if (m_opened) return;
  m_opened = true;
  m_choice = {};
  const std::string text(1, m_firstChar);
  m_edit->setText(QString::fromLatin1(text.c_str()));
  // setText emits no textEdited, so the search is fed directly here.
  m_search->SetText(text);
  FillRows();
  m_edit->setFocus();
  m_edit->setCursorPosition(1);
  Place();
}

void CKeyboardWizardDlg::showEvent(QShowEvent* e) {
  Open();
  QDialog::showEvent(e);
}

void CKeyboardWizardDlg::setVisible(bool visible) {
  QDialog::setVisible(visible);
  // The dialog's first focus selects the whole edit; the next key must append to it.
  if (visible) {
    m_edit->deselect();
    m_edit->setCursorPosition(static_cast<int>(m_edit->text().size()));
  }
}

// Bottom-right corner of the owner's top-level window, 8 pixels in from both edges.
void CKeyboardWizardDlg::Place() {
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  // Without an owner the dialog stays where it is.
  if (!owner) return;
  const QRect r = owner->frameGeometry();
  // If the owner's right edge is at 1000 and the dialog is 200 wide, x is 792.
  move(r.right() - 8 - width(), r.bottom() - 8 - height());
}

void CKeyboardWizardDlg::OnTextChanged(const QString& typed) {
  const QString upper = typed.toUpper();
  // Upper-casing in place keeps the cursor; setText does not emit textEdited, so this does not
  // re-enter itself.
  if (upper != typed) {
    const int at = m_edit->cursorPosition();
    m_edit->setText(upper);
    m_edit->setCursorPosition(at);
  }
  // A text the search refuses closes the wizard with nothing chosen.
  if (!m_search->SetText(zv::Utf8ToGbk(upper.toStdString()))) {
    m_choice = {};
    reject();
    return;
  }
  m_edit->setCursorPosition(static_cast<int>(upper.size()));
  FillRows();
}

void CKeyboardWizardDlg::FillRows() {
  // Without blocking, clear and setCurrentRow would fire currentRowChanged into SelectRow while
  // the rows are rebuilt.
  m_list->blockSignals(true);
  m_list->clear();
  for (int r = 0; r < m_search->RowCount(); ++r) {
    auto* item = new QListWidgetItem(zv::UiText(m_search->RowText(r)), m_list);
    const KeyWizardItem* entry = m_search->RowItem(r);
    item->setData(Qt::UserRole, entry ? entry->entryKind : 0);
  }
  if (m_search->SelectedRow() >= 0) m_list->setCurrentRow(m_search->SelectedRow());
  m_list->blockSignals(false);
}

void CKeyboardWizardDlg::TakeSelection() {
  m_choice = m_search->Take();
  // FillDragData calls this too, so a drag also moves the document's stock kind even though the
  // dialog then rejects.
  if (m_choice.chosen && m_choice.isStock) m_doc.m_curStockKind = static_cast<StockKind>(m_choice.stockKind);
}

bool CKeyboardWizardDlg::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, e);
  auto* key = static_cast<QKeyEvent*>(e);
  const bool inList = watched == m_list;
  // Paste is swallowed, so clipboard text cannot bypass the per-key path.
  if (key->matches(QKeySequence::Paste)) return true;
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      TakeSelection();
      if (m_choice.chosen) accept();
      else reject();
      return true;
    case Qt::Key_Escape:
      m_choice = {};
      reject();
      return true;
    case Qt::Key_Up:
      m_search->MoveUp();
      FillRows();
      m_list->setFocus();
      return true;
    case Qt::Key_Down:
      m_search->MoveDown();
      FillRows();
      m_list->setFocus();
      return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      // Backspace in the edit is left to QLineEdit, whose textEdited reaches OnTextChanged. Delete
      // anywhere, and Backspace in the list, drop the edit's last character wherever the cursor
      // is.
      if (key->key() == Qt::Key_Backspace && !inList) break;
      {
        QString text = m_edit->text();
        text.chop(1);
        m_edit->setText(text);
        m_edit->setFocus();
        OnTextChanged(text);
      }
      return true;
    default: break;
  }
  const QString t = key->text();
  if (t.size() == 1) {
    const QChar ch = t[0];
    // Characters above 159 are swallowed, so nothing beyond Latin-1, such as input-method text,
    // reaches the edit.
    if (ch.unicode() > 159) return true;
    // An ASCII letter or digit typed in the list is appended upper-cased to the edit, and focus
    // returns there.
    if (inList && ch.isLetterOrNumber() && ch.unicode() < 128) {
      const QString text = m_edit->text() + ch.toUpper();
      m_edit->setText(text);
      m_edit->setFocus();
      OnTextChanged(text);
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}
