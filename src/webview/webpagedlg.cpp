/*
 * A resizable dialog around one web view. Navigate hands addresses to the view's checks, and close
 * or Esc only hides the dialog, so the dialog and its view can be reused.
 */
#include "webview/webpagedlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "webview/myieview.h"

CWebPageDlg::CWebPageDlg(IWebViewHost* host, QWidget* parent) : QDialog(parent) {
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_browser = new CMyIEView(host, this);
  layout->addWidget(m_browser);
  // 580 x 400 dialog units.
  resize(870, 650);
  setWindowTitle(QString());
}

void CWebPageDlg::Navigate(const QUrl& url) { m_browser->NavigateUrl(url); }

void CWebPageDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  // Return and Enter are swallowed, so QDialog's default-button handling never accepts and closes
  // the dialog.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(e);
}

void CWebPageDlg::closeEvent(QCloseEvent* e) {
  // The close is ignored, so the dialog stays alive for the next Navigate.
  e->ignore();
  hide();
}
