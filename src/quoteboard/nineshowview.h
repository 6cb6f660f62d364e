#pragma once
// The nine-pane ranking as a view: the panes ranked locally from the stock records, each
// listing its whole market. It ranks only while it is the active view.
#include <QWidget>

#include "quoteboard/ninepanewindow.h"

class CNineShowView : public QWidget {
  Q_OBJECT
 public:
  explicit CNineShowView(CPlimoDoc* doc, QWidget* parent = nullptr);
  ~CNineShowView() override;

  CNinePaneWindow* Panes() const { return m_panes; }
  void SetHooks(CNinePaneWindow::Hooks hooks);
  void OnSetMarket(int shortCode) { m_panes->OnSetMarket(shortCode); }
  // MSG_NINESHOW_DATA: re-ranks only while active (active: the host says so).
  void OnRerank(bool active);
  // The stock of the selected pane's focus row; empty on the header.
  std::string GetCurrentStock() const;

 private:
  CNinePaneWindow* m_panes;
};
