#pragma once
// Numeric edits: typing admits a signed decimal number only. Text set by the program or
// pasted from the context menu passes unfiltered.
#include <QLineEdit>
#include <QPointer>
#include <string>

class QTableWidget;

namespace zv {

// One typed character on text with the caret at `caret` and the selection [selStart, selEnd)
// replaced: returns whether the character was taken (false means refused with a beep) and
// leaves in `text` and `caret` what the edit shows afterwards.
struct NumericKeyResult {
  bool accepted = false;
  std::string text;
  int caret = 0;
};
NumericKeyResult NumericEditKey(const std::string& text, int selStart, int selEnd, char key);

}  // namespace zv

class CNumericEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CNumericEdit(QWidget* parent = nullptr);
  ~CNumericEdit() override;
  // Returns true when the character was taken; a refused one beeps.
  bool OnChar(char key);

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

// Edits column 1 of one row of a list (a table of rows) in place: Enter or a focus change writes
// a non-empty value back, Escape leaves the cell; the edit deletes itself once closed. Made over
// the cell's rectangle in the list's viewport; the owner sets its text and focus.
class CListItemEdit : public CNumericEdit {
  Q_OBJECT

 public:
  CListItemEdit(QTableWidget* list, int item);
  const QString& CellText() const { return m_cellText; }

 protected:
  bool event(QEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  QString m_cellText;
  bool m_numeric = true;
  QPointer<QTableWidget> m_list;
  int m_item = 0;
  QString m_spare;
  bool m_cancelled = false;
  bool m_closing = false;
};
