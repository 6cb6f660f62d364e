#pragma once
// The MDI child frame every view lives in, and the document templates that open views in
// one: a template without a view factory (its view is not built yet) opens nothing.
#include <QMdiSubWindow>
#include <functional>

class CPlimoDoc;

class CChildFrame : public QMdiSubWindow {
  Q_OBJECT
 public:
  CChildFrame(QWidget* view, int resource);
  int Resource() const { return m_resource; }
  bool IsBoard() const;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  int m_resource;
};

struct CMultiDocTemplate {
  int resource = 0;  // 128 quote board, 130 technical-analysis view, 138 web view
  std::function<QWidget*(CPlimoDoc&)> makeView;
  bool CanOpen() const { return static_cast<bool>(makeView); }
};
