/*
 * Paints the main frame's bottom bar and handles its mouse input. Setters store values and repaint
 * on request. Paint places every part through LayoutOf and serves both paintEvent and Render. For
 * news, UpdateScrollNews fetches XML asynchronously and ApplyNewsReply loads it into m_news and
 * resets the strip. ScrollStep, on a 50 ms timer, then advances m_scrollOffset, trims titles that
 * have scrolled off and appends new ones, and NewsAt maps clicks back through the same offsets.
 * While a chart is shown the bar grows from 44 to 64 px, and the tab row above it acts on the
 * chart that activeChart returns.
 */
#include "app/mainstatusbar.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainterPath>

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <cstdio>

#include "app/skin.h"
#include "controls/draw/gradient.h"
#include "controls/uitext.h"
#include "formulaui/formulaui.h"
#include "formulaui/templatesavedlg.h"
#include "net/qt/qtwebget.h"
#include "net/webrequest.h"
#include "platform/colour.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

// Used when the constructor gets a null skin; being file-scope, the stored pointer stays valid.
const SkinColors kDefaultSkin;

// Paint, ScrollStep and NewsAt all measure with this one family at fixed pixel sizes, so measured
// widths agree with what is drawn.
QFont BarFont(int pixels) {
  QFont f(QStringLiteral("WenQuanYi Micro Hei"));
  f.setPixelSize(pixels);
  return f;
}

}  // namespace

CMainStatusBar::CMainStatusBar(const SkinColors* skin, const WebEndpoints* web, const FormulaUi* formulas,
                               IPasswordVault* vault, QWidget* parent)
    : QWidget(parent), m_skin(skin ? skin : &kDefaultSkin), m_web(web ? web : &DefaultWebEndpoints()),
      m_vault(vault) {
  // 44 px is the bar without the tab row; SetChartShown switches between 44 and 64.
  setFixedHeight(44);
  // Needed so mouseMoveEvent arrives without a pressed button, which lets hovered tabs light up.
  setMouseTracking(true);
  // Falls back to a default FormulaUi when none was given. A non-null formulas pointer is used on
  // every save, so it must outlive the bar.
  m_tabs.runSaveDialog = [this, formulas](const std::string& list) {
    const FormulaUi plain;
    const FormulaUi& ui = formulas ? *formulas : plain;
    CTemplateSaveDlg dlg(ui, window());
    dlg.m_strFormulas = list;
    // 确定 with an empty name closes without saving.
    return ui.Run(dlg) == QDialog::Accepted && !dlg.NameEdit()->text().isEmpty();
  };
  connect(&m_scrollTimer, &QTimer::timeout, this, &CMainStatusBar::ScrollStep);
  // Refresh 1 refetches without restarting the two timers.
  connect(&m_refetchTimer, &QTimer::timeout, this, [this] { UpdateScrollNews(1); });
  // The clock in the bar moves once a second even without news.
  auto* clock = new QTimer(this);
  // qOverload selects update() without arguments from its overloads.
  connect(clock, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  clock->start(1000);
}

void CMainStatusBar::SetServerName(const std::string& gbk) {
  m_serverName = zv::UiText(gbk);
  update();
}

void CMainStatusBar::SetConnected(bool on) {
  m_connected = on;
  update();
}

void CMainStatusBar::SetBigBillTicker(const std::string& code, const std::string& name, int volume, float price,
                                      bool repaint) {
  // The code is capped at 9 bytes. The name is cut to the length that GbkPrefixLength returns for
  // 9, not by a plain substr.
  m_tickerCode = code.substr(0, 9);
  m_tickerName = name.substr(0, zv::GbkPrefixLength(name, 9));
  m_tickerVolume = volume;
  m_tickerPrice = price;
  if (repaint) update();
}

// v is the current index and c its change, so the percentage is taken against the earlier value
// v−c. Example: v=3162.30 and c=12.30 give a base of 3150 and "+12.30 +0.39%". v=3137.70 and
// c=−12.30 use v+a=3150 and give "-12.30 -0.39%". A zero base shows 0.00%, and c==0 shows "0".
std::string CMainStatusBar::ChangeText(float v, float c) {
  char text[64];
  const float a = std::fabs(c);
  if (c > 0) std::snprintf(text, sizeof text, "+%.2f +%.2f%%", a, v - a != 0 ? 100 * a / (v - a) : 0.0f);
  else if (c < 0) std::snprintf(text, sizeof text, "-%.2f -%.2f%%", a, v + a != 0 ? 100 * a / (v + a) : 0.0f);
  else std::snprintf(text, sizeof text, "0");
  return text;
}

void CMainStatusBar::UpdateScrollNews(int refresh) {
  // Only the first call (refresh 0) starts the 50 ms scroll and the 600000 ms, ten-minute,
  // refetch.
  if (!refresh) {
    m_scrollTimer.start(50);
    m_refetchTimer.start(600000);
  }
  // An empty default means a missing key still yields a URL of the web base plus the query.
  const std::string path = zv::GetPrivateProfileString("System", "URL", "", zv::StorePath("plugin\\Skin.ini"));
  const std::string url = JoinUrl(m_web->webBase, path) + "?p=5&id=" + std::to_string(m_web->edition);
  WebGetOptions options;
  options.timeoutMs = 9000;
  options.vault = m_vault;
  // The reply is capped at 64 KiB. A failed fetch (result ≤ 0) is ignored and the old news keeps
  // scrolling.
  CQtWebGet::HttpGetAsync(this, url, 64 * 1024, options, [this](int result, std::string body) {
    if (result > 0) ApplyNewsReply(body);
  });
}

void CMainStatusBar::ApplyNewsReply(const std::string& text) {
  // On a parse failure the failure is logged and the current strip and offsets stay as they were.
  if (!m_news.AddXml(text)) {
    zv::WriteLog(zv::Utf8ToGbk("获取滚动新闻失败！"));
    return;
  }
  // The strip restarts at offset 0 with only the first title, and both indices point at item 0.
  m_scrollOffset = 0;
  m_firstNews = m_lastNews = 0;
  m_scrollText = m_news.Items().empty() ? QString() : zv::UiText(m_news.Items()[0].title);
  update();
}

// Once the offset passes the pixel width of the strip up to the end of the first title, that part
// is cut off and the offset resets. Titles are then appended, each padded by up to 20 spaces,
// while the strip's visible end falls short of the right edge by more than 100 px. Example: width
// 800 keeps appending while advance − offset < 700. Appending stops when the next title is already
// in the strip, so a single item never repeats.
void CMainStatusBar::ScrollStep() {
  const auto& items = m_news.Items();
  // With no news, or a bar too low for the strip, only a repaint is done.
  if (items.empty() || height() < 40) {
    update();
    return;
  }
  QFontMetrics fm(BarFont(14));
  const QString first = zv::UiText(items[m_firstNews].title);
  const int firstEnd = m_scrollText.indexOf(first) + static_cast<int>(first.size());
  const int firstWidth = fm.horizontalAdvance(m_scrollText.left(firstEnd));
  ++m_scrollOffset;
  if (firstWidth < m_scrollOffset) {
    m_scrollOffset = 0;
    m_scrollText = m_scrollText.mid(firstEnd);
    m_firstNews = (m_firstNews + 1) % items.size();
  }
  const int w = width();
  while (fm.horizontalAdvance(m_scrollText) - m_scrollOffset < w - 100) {
    const size_t n = (m_lastNews + 1) % items.size();
    const QString title = zv::UiText(items[n].title);
    if (m_scrollText.contains(title)) break;
    m_lastNews = n;
    for (int i = 0; i < 20 && fm.horizontalAdvance(m_scrollText) - m_scrollOffset < w; ++i) m_scrollText += ' ';
    m_scrollText += title;
  }
  update();
}

// Shares Paint with paintEvent, so an image shows exactly what the widget would draw at that size.
QImage CMainStatusBar::Render(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  Paint(p, width, height);
  return image;
}

void CMainStatusBar::SetAlarmRunning(bool on) {
  m_alarmRunning = on;
  // Only the icon's rectangle is repainted.
  update(AlarmIconArea());
}

QRect CMainStatusBar::AlarmIconArea() const { return LayoutOf(width(), height(), m_chartShown).alarmIcon; }

// Example without a chart, at width 1000 and height 44: pw=125, r=−1, s=22. The summaries start at
// x −1 and 374, each 250 wide. The ratio bars start at 249 and 624, each 125 wide. The ticker is
// at 749 (130 wide), the alarm icon at 879 (20 wide), and the server runs from 899 to the edge on
// the upper row. The news spans 930 px of the lower row and the clock starts at 929.
CMainStatusBar::Layout CMainStatusBar::LayoutOf(int width, int h, bool chartShown) {
  const int W = std::max(width, 300);
  const int pw = (W - 250) / 6, x0 = -1;
  // The upper row runs from r to s, the lower one from s to h; a chart's tab strip lies above.
  const int r = chartShown ? CTemplateTabs::kStripHeight : -1;
  const int s = chartShown ? (h - CTemplateTabs::kStripHeight) / 2 + CTemplateTabs::kStripHeight : h / 2;
  Layout l;
  for (int m = 0; m < 2; ++m) {
    l.summary[m] = QRect(x0 + 3 * pw * m, r, 2 * pw, s - r);
    // Ratio bars reach one pixel above and below their row.
    l.ratio[m] = QRect(x0 + 2 * pw + 3 * pw * m, r - 1, pw, s - r + 2);
  }
  l.tickerPane = QRect(x0 + 6 * pw, r, 130, s - r);
  l.tickerText = l.tickerPane.adjusted(kTickerMargin, 0, -kTickerMargin, 0);
  l.alarmIcon = QRect(x0 + 6 * pw + 130, r, 20, s - r);
  l.server = QRect(x0 + 6 * pw + 150, r, W - (x0 + 6 * pw + 150), s - r);
  l.news = QRect(-1, s, x0 + 6 * pw + 181, h - s);
  l.clock = QRect(x0 + 6 * pw + 180, s, W - (x0 + 6 * pw + 180), h - s);
  return l;
}

// An empty code returns an empty text and leaves *font untouched. When neither 14 px nor 12 px
// fits, the text is elided in the 12 px font that the loop set last.
QString CMainStatusBar::TickerText(int room, QFont* font) const {
  if (m_tickerCode.empty()) return {};
  const QString text = zv::UiText(m_tickerCode + " " + m_tickerName) + QString::asprintf(" %d", m_tickerVolume) +
                       QString::fromUtf8("手") + QString::asprintf("%.2f", m_tickerPrice) + QString::fromUtf8("元");
  for (int size : {14, 12}) {
    *font = BarFont(size);
    if (QFontMetrics(*font).horizontalAdvance(text) <= room) return text;
  }
  return QFontMetrics(*font).elidedText(text, Qt::ElideRight, room);
}

void CMainStatusBar::SetChartShown(bool shown) {
  // An unchanged state returns early, so the hover and the height are not reset needlessly. The
  // hover clears because the tabs appear or vanish.
  if (shown == m_chartShown) return;
  m_chartShown = shown;
  m_hoverTab = -1;
  setFixedHeight(shown ? 64 : 44);
  update();
}

void CMainStatusBar::SetTemplateTabs(bool kline) {
  m_tabs.SetTemplateTabs(kline);
  update();
}

void CMainStatusBar::ClickTab(int k) {
  // activeChart may be unset or return null. The chart it returns lives only for this click.
  if (!m_chartShown || !activeChart) return;
  const std::unique_ptr<ITemplateChart> chart = activeChart();
  if (!chart) return;
  m_tabs.Click(k, *chart);
  update();
}

void CMainStatusBar::mouseMoveEvent(QMouseEvent* e) {
  // Hover is tracked only while the tab row shows, and a repaint happens only when it changes.
  const int hover = m_chartShown ? m_tabs.TabAt(e->position().toPoint()) : -1;
  if (hover != m_hoverTab) {
    m_hoverTab = hover;
    update();
  }
  QWidget::mouseMoveEvent(e);
}

void CMainStatusBar::leaveEvent(QEvent* e) {
  // Leaving the widget clears the hover so no tab stays drawn as hovered.
  if (m_hoverTab != -1) {
    m_hoverTab = -1;
    update();
  }
  QWidget::leaveEvent(e);
}

void CMainStatusBar::mouseDoubleClickEvent(QMouseEvent* e) {
  // A double click on the icon calls onAlarmIcon and then repaints that area; any other double
  // click goes to QWidget.
  if (AlarmIconArea().contains(e->position().toPoint())) {
    if (onAlarmIcon) onAlarmIcon();
    update(AlarmIconArea());
    return;
  }
  QWidget::mouseDoubleClickEvent(e);
}

// Only the first kSlots items are tried, each at the first occurrence of its title in the strip.
// Empty titles are skipped, since indexOf would find them at 0. Example: offset 30, news left −1,
// text before the title 200 px wide, title 150 px wide: hits span x 169 to 318.
int CMainStatusBar::NewsAt(const QPoint& pt) const {
  const QRect newsArea = LayoutOf(width(), height(), m_chartShown).news;
  if (!newsArea.contains(pt)) return -1;
  // Each title stands where its text starts in the strip, moved left by the scroll.
  QFontMetrics fm(BarFont(14));
  const auto& items = m_news.Items();
  for (size_t i = 0; i < items.size() && i < CNewsList::kSlots; ++i) {
    const QString title = zv::UiText(items[i].title);
    const int at = title.isEmpty() ? -1 : static_cast<int>(m_scrollText.indexOf(title));
    if (at < 0) continue;
    const int left = newsArea.left() - m_scrollOffset + fm.horizontalAdvance(m_scrollText.left(at));
    if (pt.x() >= left && pt.x() < left + fm.horizontalAdvance(title)) return static_cast<int>(i);
  }
  return -1;
}

void CMainStatusBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    const int hit = NewsAt(e->position().toPoint());
    // Clicking a title restarts the scroll timer. newsClicked is emitted for every left press,
    // with −1 when the press hits no title.
    if (hit >= 0 && height() >= 40) m_scrollTimer.start(50);
    emit newsClicked(hit);
    // One press can both report a news hit and click a tab.
    if (m_chartShown) {
      const int tab = m_tabs.TabAt(e->position().toPoint());
      if (tab >= 0) ClickTab(tab);
    }
  }
  QWidget::mousePressEvent(e);
}

void CMainStatusBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  Paint(p, width(), height());
}

// One decimal: 250 gives "250.0亿". toStdString yields UTF-8.
std::string CMainStatusBar::AmountText(float hundredMillions) {
  return QString::asprintf("%.1f", static_cast<double>(hundredMillions)).toStdString() + "亿";
}

void CMainStatusBar::Paint(QPainter& p, int width, int h) {
  // Each summary draws its label in plain colour, then the value and change in red (up), green
  // (down) or plain, with the amount right-aligned. Below sit the ratio bars, ticker, bell, server
  // name, optional tabs, clock and the clipped news strip.
  const Layout l = LayoutOf(width, h, m_chartShown);
  p.fillRect(0, 0, width, h, QColor(0x33, 0x33, 0x33));
  const QColor plain(230, 230, 230), up(255, 60, 60), down(0, 255, 0), news(253, 242, 104);
  p.setFont(BarFont(14));
  QFontMetrics fm(p.font());
  for (int m = 0; m < 2; ++m) {
    const QRect& area = l.summary[m];
    const float c = m_change[m];
    const QColor color = c > 0 ? up : c < 0 ? down : plain;
    const QString label = QString::fromUtf8(m == 0 ? "沪市" : "深市");
    // Shenzhen's value carries one more trailing space than Shanghai's.
    const QString value = QString::asprintf(m == 0 ? "%.2f " : "%.2f  ", m_index[m]);
    const QString change = QString::fromStdString(ChangeText(m_index[m], c));
    const QString amount = QString::fromStdString(AmountText(m_amount[m]));
    int x = area.left() + 1;
    // The gap between parts shrinks from 20 to 10 px when the label, value and change plus 70 px
    // would reach past the space left of the right edge.
    const int gap = area.right() - fm.horizontalAdvance(value) <
                            x + fm.horizontalAdvance(label) + fm.horizontalAdvance(value) + fm.horizontalAdvance(change) + 70
                        ? 10
                        : 20;
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    p.setPen(plain);
    p.drawText(QRect(x, area.top(), area.width(), area.height()), flags, label);
    x += fm.horizontalAdvance(label) + gap;
    p.setPen(color);
    p.drawText(QRect(x, area.top(), area.width(), area.height()), flags, value);
    x += fm.horizontalAdvance(value) + gap;
    p.drawText(QRect(x, area.top(), area.width(), area.height()), flags, change);
    p.setPen(plain);
    // In a narrow bar the amount gives way to the index and its change instead of covering them.
    if (x + fm.horizontalAdvance(change) + 6 <= area.right() - fm.horizontalAdvance(amount))
      p.drawText(area, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, amount);
    // Rise ratio bar: red share of rising stocks, green the rest.
    const QRect& ratio = l.ratio[m];
    // The ratio is clamped to [0,1]. Example: width 125 at 0.6 splits at left+75, and the default
    // 0.5 halves the bar.
    const int split = ratio.left() + static_cast<int>(ratio.width() * std::clamp(m_ratio[m], 0.0f, 1.0f));
    p.fillRect(QRect(ratio.left(), ratio.top(), split - ratio.left(), ratio.height()), QColor(128, 0, 0));
    // QRect::right() is left+width−1, so +1 makes the green part end at the bar's last pixel.
    p.fillRect(QRect(split, ratio.top(), ratio.right() - split + 1, ratio.height()), QColor(0, 128, 0));
  }
  p.setPen(plain);
  QFont tickerFont;
  const QString ticker = TickerText(l.tickerText.width(), &tickerFont);
  if (!ticker.isEmpty()) {
    p.setFont(tickerFont);
    p.drawText(l.tickerText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ticker);
  }
  {
    // Alert icon: a bell, lit while the scan runs.
    const QRect icon(l.alarmIcon.left() + 2, l.alarmIcon.top() + (l.alarmIcon.height() - 16) / 2, 16, 16);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body = m_alarmRunning ? QColor(255, 200, 0) : QColor(120, 120, 120);
    p.setPen(QPen(m_alarmRunning ? QColor(255, 60, 60) : QColor(80, 80, 80), 1));
    p.setBrush(body);
    QPainterPath bell;
    bell.moveTo(icon.left() + 2, icon.top() + 12);
    bell.cubicTo(icon.left() + 4, icon.top() + 10, icon.left() + 3, icon.top() + 2, icon.center().x() + 0.5,
                 icon.top() + 2);
    bell.cubicTo(icon.right() - 3, icon.top() + 2, icon.right() - 4, icon.top() + 10, icon.right() - 2,
                 icon.top() + 12);
    bell.closeSubpath();
    p.drawPath(bell);
    p.drawEllipse(QRectF(icon.center().x() - 1.5, icon.top() + 12, 4, 3));
    if (!m_alarmRunning) {
      p.setPen(QPen(QColor(200, 200, 200), 1.5));
      p.drawLine(icon.topLeft() + QPoint(1, 1), icon.bottomRight() - QPoint(1, 1));
    }
    p.restore();
  }
  p.setFont(BarFont(12));
  // Red while connected, as a red that reads on the bar's dark grey.
  const uint32_t serverColour = zv::LegibleColour(m_connected ? 0x0000C8u : 0x00FF00u, 0x333333u);
  p.setPen(QColor(serverColour & 0xFF, (serverColour >> 8) & 0xFF, (serverColour >> 16) & 0xFF));
  p.drawText(l.server, Qt::AlignCenter, m_serverName);
  // PaintTabs saves and restores the painter, so the clock and news below keep their own state.
  if (m_chartShown) PaintTabs(p, width);
  p.setFont(BarFont(14));
  p.setPen(news);
  // The constructor's one-second timer repaints, which keeps this clock current.
  p.drawText(l.clock, Qt::AlignCenter, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
  const QRect& newsArea = l.news;
  p.setClipRect(newsArea);
  // The rectangle starts left by the scroll offset and is widened so that a long strip is not cut
  // by the rectangle. The clip keeps it inside the news area.
  p.drawText(QRect(newsArea.left() - m_scrollOffset, newsArea.top(), newsArea.width() + m_scrollOffset + 4000,
                   newsArea.height()),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_scrollText);
  p.setClipping(false);
}

// Fills the tab strip with the skin's gradient. The first two tabs are round buttons: dimmed with
// grey text on a minute chart, or on a K-line lit by Mode() or the hover. The rest are tab buttons
// drawn normal first, then the hovered one, then the lit one, so each later one covers the earlier
// ones.
void CMainStatusBar::PaintTabs(QPainter& p, int width) {
  p.save();
  p.setClipping(false);
  zv::FillGradientRect(&p, QRect(-1, -1, width + 1, CTemplateTabs::kStripHeight + 1), 0, 0, m_skin->bk);
  p.setFont(BarFont(12));
  enum Look { Normal, Hovered, Active };
  auto draw = [&](int i, Look look, bool round, const QColor* textColour) {
    const QRect t = CTemplateTabs::TabRect(i);
    const int style = look == Normal ? 5 : 6;
    // RGB builds a COLORREF: orange when active, light grey when hovered, otherwise the skin's
    // background.
    const COLORREF base = look == Active ? RGB(255, 128, 0) : look == Hovered ? RGB(233, 233, 233) : m_skin->bk;
    const int right = t.left() + t.width(), bottom = t.top() + t.height();
    if (round) zv::DrawRoundButton(&p, t.left(), t.top(), right, bottom, 6, style, base, true, m_skin->bd);
    else zv::DrawTabButton(&p, t.left(), t.top(), right, bottom, 6, style, base, true, m_skin->bd);
    p.setPen(textColour ? *textColour : look == Active ? QColor(Qt::black) : look == Hovered ? QColor(255, 0, 0) : QColor(Qt::white));
    // A long template name ends in an ellipsis rather than running over its neighbours.
    const QString name = p.fontMetrics().elidedText(zv::UiText(m_tabs.Names()[size_t(i)]), Qt::ElideRight, t.width() - 8);
    p.drawText(t, Qt::AlignCenter | Qt::TextSingleLine, name);
  };
  const auto& names = m_tabs.Names();
  // Names past kLaidOut have no laid-out rectangle and are not drawn.
  const int count = std::min(static_cast<int>(names.size()), static_cast<int>(CTemplateTabs::kLaidOut));
  const QColor dim(64, 64, 64);
  for (int i = 0; i < 2 && i < count; ++i) {
    if (!m_tabs.Kline()) draw(i, Normal, true, &dim);
    else draw(i, i == m_tabs.Mode() ? Active : i == m_hoverTab ? Hovered : Normal, true, nullptr);
  }
  // The selected tab last, so that it wins over the hover.
  const int lit = m_tabs.HighlightedTab();
  for (int i = 2; i < count; ++i)
    if (i != lit && i != m_hoverTab) draw(i, Normal, false, nullptr);
  if (m_hoverTab >= 2 && m_hoverTab < count && m_hoverTab != lit) draw(m_hoverTab, Hovered, false, nullptr);
  if (lit >= 2 && lit < count) draw(lit, Active, false, nullptr);
  p.restore();
}
