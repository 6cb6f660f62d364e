#pragma once
// The nine-pane ranking as the user meets it: one modeless window per program, opened by the
// short codes 81 to 89, its panes ordered by the quote server's ranking answer. Closing hides
// it and stops the server's ranking; the next short code shows it again.
#include <QDialog>

#include "quoteboard/ninepanewindow.h"

class CNineShowDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CNineShowDlg(CPlimoDoc* doc, QWidget* parent = nullptr);
  ~CNineShowDlg() override;

  CNinePaneWindow* Panes() const { return m_panes; }
  // The hooks of the panes; close is the dialog's own.
  void SetHooks(CNinePaneWindow::Hooks hooks);
  // MSG_NINE_SET_MARKET and show: what the quote board does for a short code 81..89.
  void OnSetMarket(int shortCode);
  void OnNineShowData() { m_panes->OnNineShowData(); }
  // Bottom right of the frame's rectangle, above its status bar.
  void PlaceInFrame(const QRect& frame, int statusBarHeight);
  // Moves it (and shrinks it when it must) so that it is all on its screen.
  void KeepOnScreen();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  CNinePaneWindow* m_panes;
  std::function<void(int32_t)> m_request;
};
