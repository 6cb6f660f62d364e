#pragma once
// The chart splitter: a rows x columns arrangement of chart panes with movable split bars,
// made by the view's split commands. A pane can itself be a splitter (nested splits).
#include <QPointer>
#include <QSplitter>
#include <QWidget>
#include <vector>

class CVekKlineSplitWnd : public QWidget {
  Q_OBJECT

 public:
  CVekKlineSplitWnd(int rows, int cols, QWidget* parent = nullptr);
  ~CVekKlineSplitWnd() override;
  int RowCount() const { return m_rows; }
  int ColumnCount() const { return m_cols; }
  QWidget* GetPane(int row, int col) const;
  // Puts w into the pane (row, col); a pane that was there is hidden and handed back.
  QWidget* SetPane(int row, int col, QWidget* w);
  bool IsChildPane(const QWidget* w, int* row, int* col) const;
  // The pane holding the keyboard focus, else the one that held it last, else (0, 0): a menu
  // or a dialog taking the focus leaves the pane active, and so does hiding the splitter (its
  // window maximised, restored or minimised).
  void GetActivePane(int* row, int* col) const;
  void SetActivePane(QWidget* pane);
  // The splitter whose direct pane w is, or null.
  static CVekKlineSplitWnd* OwnerOf(const QWidget* w);
  // The view that stands for w: w itself, or for a splitter its active pane's, through nested
  // splitters.
  static QWidget* ActiveViewIn(QWidget* w);
  // Makes w the active pane of every splitter it lies in.
  static void MakeActive(QWidget* w);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FocusChanged(QWidget* now);

  QSplitter* m_outer;
  QPointer<QWidget> m_active;
  std::vector<QSplitter*> m_rowSplitters;
  int m_rows, m_cols;
};
