#pragma once
// The one-line editor a grid opens over a cell. It lives until it loses the focus, hands its
// text back to the grid and deletes itself.
#include <QLineEdit>
#include <QPointer>
#include <string>

class CGridCtrl;

class CGridCellEdit : public QLineEdit {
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
  void SendChar(int key);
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
