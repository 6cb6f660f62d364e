#pragma once
// The main frame's bottom bar: market summaries of Shanghai and Shenzhen with their rise
// ratio bars, the big-order ticker, the server name coloured by the connection state, a
// clock, and the scrolling news; over a technical-analysis view also the template and
// common-indicator tabs. It paints itself (also into a QImage, for tests).
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/newslist.h"
#include "app/skin.h"
#include "net/webrequest.h"
#include "app/templatetabs.h"

struct FormulaUi;

class CMainStatusBar : public QWidget {
  Q_OBJECT
 public:
  // skin: the frame's colours, read at each paint; web: the session's addresses, read at each
  // news fetch; formulas: what 模板另存为 runs with; vault: the proxy password's of the news
  // fetch (null: the defaults of each; no vault).
  explicit CMainStatusBar(const SkinColors* skin = nullptr, const WebEndpoints* web = nullptr,
                          const FormulaUi* formulas = nullptr, IPasswordVault* vault = nullptr,
                          QWidget* parent = nullptr);

  void SetShIndex(float v, bool repaint = false) { Set(m_index[0], v, repaint); }
  void SetSzIndex(float v, bool repaint = false) { Set(m_index[1], v, repaint); }
  void SetShChange(float v, bool repaint = false) { Set(m_change[0], v, repaint); }
  void SetSzChange(float v, bool repaint = false) { Set(m_change[1], v, repaint); }
  void SetShAmount(float v, bool repaint = false) { Set(m_amount[0], v, repaint); }
  void SetSzAmount(float v, bool repaint = false) { Set(m_amount[1], v, repaint); }
  void SetShRiseRatio(float v, bool repaint = false) { Set(m_ratio[0], v, repaint); }
  void SetSzRiseRatio(float v, bool repaint = false) { Set(m_ratio[1], v, repaint); }
  // What the market summaries show, market 0 Shanghai, 1 Shenzhen.
  float Index(int m) const { return m_index[m & 1]; }
  float Change(int m) const { return m_change[m & 1]; }
  float Amount(int m) const { return m_amount[m & 1]; }
  float RiseRatio(int m) const { return m_ratio[m & 1]; }
  void SetServerName(const std::string& gbk);
  void SetConnected(bool on);
  void SetBigBillTicker(const std::string& code, const std::string& name, int volume, float price, bool repaint);
  // The alert icon: running or stopped; a double click on it calls onAlarmIcon.
  void SetAlarmRunning(bool on);
  bool AlarmRunning() const { return m_alarmRunning; }
  QRect AlarmIconArea() const;
  std::function<void()> onAlarmIcon;

  // Fetches the news below the web base (path from Skin.ini [System] URL); with refresh 0
  // also starts scrolling and the ten-minute refetch. The request never blocks the GUI.
  void UpdateScrollNews(int refresh);
  // A news reply as the fetch hands it over (tests call it directly).
  void ApplyNewsReply(const std::string& text);
  void ScrollStep();
  const CNewsList& News() const { return m_news; }
  const QString& ScrollText() const { return m_scrollText; }

  // "+12.30 +0.39%" and its sign, as the summary shows a change c of an index at v.
  static std::string ChangeText(float v, float c);
  // "250.0亿" (UTF-8): a summary's amount, given in 10^8 yuan as the document's index strip has it.
  static std::string AmountText(float hundredMillions);
  QImage Render(int width, int height);

  // Where the parts lie in a bar of width × height (a width under 300 lays out as 300). The
  // ticker's text keeps a margin inside its pane, away from the ratio bar and the alert icon.
  struct Layout {
    QRect summary[2], ratio[2], tickerPane, tickerText, alarmIcon, server, news, clock;
  };
  static constexpr int kTickerMargin = 4;
  static Layout LayoutOf(int width, int height, bool chartShown);
  // The ticker's text as drawn into a room of the given width: in the large font, else the
  // small one, else cut with an ellipsis; the font it is drawn in goes to *font.
  QString TickerText(int room, QFont* font) const;

  // Whether a technical-analysis view is the active view: the bar grows a tab row over it.
  void SetChartShown(bool shown);
  bool ChartShown() const { return m_chartShown; }
  // The tabs of a K-line chart (templates) or a minute chart (its two indicators).
  void SetTemplateTabs(bool kline);
  // The chosen template's id while the chart shows it, else -1.
  int GetSelectedTemplate() const { return m_tabs.SelectedTemplate(); }
  void RefreshTemplateTabs() { update(); }
  CTemplateTabs& Tabs() { return m_tabs; }
  // The active chart the tabs act on; null (or unset) when there is none.
  std::function<std::unique_ptr<ITemplateChart>()> activeChart;
  // A left click on tab k (what a press on it does).
  void ClickTab(int k);
  int HoveredTab() const { return m_hoverTab; }
  // The news title under a point of the bar, or -1 (outside the news area, the clock, a gap).
  int NewsAt(const QPoint& pt) const;

 signals:
  // A click in the bar: the news title clicked, or -1 when the click hit no title.
  void newsClicked(int index);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void Set(float& slot, float v, bool repaint) {
    slot = v;
    if (repaint) update();
  }
  void Paint(QPainter& p, int w, int h);
  void PaintTabs(QPainter& p, int w);

  float m_index[2] = {0, 0}, m_change[2] = {0, 0}, m_amount[2] = {0, 0}, m_ratio[2] = {0.5f, 0.5f};
  std::string m_tickerCode, m_tickerName;
  int m_tickerVolume = 0;
  float m_tickerPrice = 0;
  QString m_serverName;
  bool m_connected = false;
  bool m_alarmRunning = false;
  CNewsList m_news;
  QString m_scrollText;
  int m_scrollOffset = 0;
  size_t m_firstNews = 0, m_lastNews = 0;
  QTimer m_scrollTimer, m_refetchTimer;
  const SkinColors* m_skin;
  const WebEndpoints* m_web;
  IPasswordVault* m_vault;
  CTemplateTabs m_tabs;
  bool m_chartShown = false;
  int m_hoverTab = -1;
};
