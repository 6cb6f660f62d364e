/*
 * Builds a small escaped HTML page for one news item and shows it in the web view of a tool
 * window, with the view filling the window edge to edge.
 */
#include "webview/newsinfownd.h"

#include <QUrl>
#include <QVBoxLayout>

#include "webview/myieview.h"

CNewsInfoWnd::CNewsInfoWnd(IWebViewHost* host, QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle(QString::fromUtf8("资讯"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_browser = new CMyIEView(host, this);
  layout->addWidget(m_browser);
  resize(360, 240);
}

QString CNewsInfoWnd::ItemHtml(const QString& title, const QString& text, const QString& link) {
  const QString trimmed = link.trimmed();
  const QUrl url(trimmed);
  const bool web = url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
  QString foot = trimmed.toHtmlEscaped();
  // The href is the fully encoded address, escaped again for the attribute, while the visible text
  // stays the trimmed link as given.
  if (web) foot = QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), foot);
  return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                        "<body style=\"font-family:'WenQuanYi Micro Hei';font-size:13px;background:#fffbe6\">"
                        "<h4 id=\"title\">%1</h4><p id=\"text\">%2</p><p id=\"link\">%3</p></body></html>")
      .arg(title.toHtmlEscaped(), text.trimmed().toHtmlEscaped(), foot);
}

// Each call replaces the item shown, and raise brings an already open window forward.
void CNewsInfoWnd::ShowItem(const QString& title, const QString& text, const QString& link) {
  m_browser->ShowHtml(ItemHtml(title, text, link));
  show();
  raise();
}
