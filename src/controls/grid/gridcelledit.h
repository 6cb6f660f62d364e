#pragma once
// The editors a grid opens over a cell: the one-line edit and the drop-down list. Each lives
// until it loses the focus, hands its text back to the grid and deletes itself.
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <string>
#include <vector>

class CGridCtrl;

// The Windows virtual key of a Qt key the editors care about (0 for others).
int GridVirtualKeyOf(int qtKey);
// Page Up, Page Down and the arrows: the keys that may walk an edit to the next cell.
bool IsGridPageOrArrowKey(int qtKey);
// The caret and text an editor starts with, by the key that opened it: the mouse and Enter put
// the caret after the text, Backspace deletes the last character, navigation keys select the
// whole text and a typed character replaces it. spaceIsTyped: space replaces the text too.
// True when the key reached the text as a character.
bool StartCellEditText(QLineEdit& edit, int firstKey, bool spaceIsTyped);

class CGridCellEdit : public QLineEdit {
  Q_OBJECT  // the grid finds its open editors by type

 public:
  // style: DT_RIGHT / DT_CENTER / 0 alignment. firstKey: a GridVirtualKey or a typed character.
  CGridCellEdit(CGridCtrl* grid, const QRect& rect, uint32_t style, int id, int row, int column,
                const std::string& text, int firstKey);
  ~CGridCellEdit() override;

  int Row() const { return m_row; }
  int Column() const { return m_column; }
  int LastKey() const { return m_lastKey; }
  bool ExitOnArrows() const { return m_exitOnArrows; }
  void EndEdit();
  // The grid is going away: the edit ends without handing its text back.
  void DetachGrid() { m_grid = nullptr; }

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void GrowToText();
  void LeaveTo(int key);

  QPointer<CGridCtrl> m_grid;
  int m_row = 0;
  int m_column = 0;
  QString m_initialText;
  int m_lastKey = 0;
  bool m_exitOnArrows = true;
  bool m_ended = false;
};

// Combo box styles a drop list is created with.
constexpr uint32_t CBS_DROPDOWN = 0x0002;
constexpr uint32_t CBS_DROPDOWNLIST = 0x0003;

class CGridDropList;

// The drop list's own edit field (child 1001). The list takes the keys first; keys sent to the
// field itself that end an edit go to the list all the same.
class CGridComboEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CGridComboEdit(CGridDropList* owner);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  CGridDropList* m_owner;
};

// A drop-down list over a cell offering fixed texts. Arrows end it only with Ctrl held, so
// Up and Down walk the list.
class CGridDropList : public QComboBox {
  Q_OBJECT

 public:
  // style: CBS_DROPDOWN (an edit field) or CBS_DROPDOWNLIST (choice only), plus DT_RIGHT /
  // DT_CENTER for the field's alignment; items and text are GBK.
  CGridDropList(CGridCtrl* grid, const QRect& rect, uint32_t style, int id, int row, int column,
                const std::vector<std::string>& items, const std::string& text, int firstKey);
  ~CGridDropList() override;

  int Row() const { return m_row; }
  int Column() const { return m_column; }
  int LastKey() const { return m_lastKey; }
  int LineCount() const { return m_lineCount; }
  // The width the dropped list needs for its widest text.
  int ListWidth() const { return m_listWidth; }
  CGridComboEdit* Edit() const { return m_edit; }
  void EndEdit();
  void DetachGrid() { m_grid = nullptr; }
  // A key of the list or of its field; true when it ended the edit.
  bool EndingKey(int qtKey, Qt::KeyboardModifiers mods);

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void LeaveTo(int key);

  QPointer<CGridCtrl> m_grid;
  CGridComboEdit* m_edit = nullptr;
  int m_lineCount = 4;
  QString m_initialText;
  int m_row = 0;
  int m_column = 0;
  int m_lastKey = 0;
  int m_listWidth = 0;
  bool m_ended = false;
};
