#pragma once
// The chart splitter: a rows x columns arrangement of chart panes with movable split bars,
// made by the view's split commands. A pane can itself be a splitter (nested splits).
#include <QSplitter>
#include <QWidget>
#include <vector>

class CVekKlineSplitWnd : public QWidget {
  Q_OBJECT

 public:
  CVekKlineSplitWnd(int rows, int cols, QWidget* parent = nullptr);
  int RowCount() const { return m_rows; }
  int ColumnCount() const { return m_cols; }
  QWidget* GetPane(int row, int col) const;
  // Puts w into the pane (row, col); a pane that was there is hidden and handed back.
  QWidget* SetPane(int row, int col, QWidget* w);
  bool IsChildPane(const QWidget* w, int* row, int* col) const;
  // The pane holding the keyboard focus, else (0, 0).
  void GetActivePane(int* row, int* col) const;
  // The splitter whose direct pane w is, or null.
  static CVekKlineSplitWnd* OwnerOf(const QWidget* w);

 private:
  QSplitter* m_outer;
  std::vector<QSplitter*> m_rowSplitters;
  int m_rows, m_cols;
};
