/*
 * Draws and drives the bar of page tabs. Captions and widths come from the model functions and the
 * document, and PaintInto renders the tabs into an off-screen image that paintEvent places right
 * of the two scroll arrows; m_bNeedDraw marks when that image must be rebuilt. A press selects a
 * tab through SelectAt, which has the host show the page, or opens the tab's popup menu, whose
 * choice OnMenuCommand applies to the document and the tab caption. A press within 5 pixels of the
 * right edge starts a drag that resizes the bar and its partner widget together until the button
 * is released.
 */
#include "controls/pagewnd/pagewnd.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <cstring>

#include "controls/draw/syscolor.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "datastore/quotes/colouritems.h"
#include "platform/userprofile.h"

namespace {
// The selected tab's slant.
constexpr double kSlant = 4.618937644341801;
// Width of the arrow strip; the tab image is drawn starting at x = kArrowsWidth + 1.
constexpr int kArrowsWidth = 32;
// The profile entry that keeps the watch list last chosen on tab 9; InitTabs reads it and
// OnMenuCommand writes it.
const char* const kProfileSection = "PLIMO";
const char* const kProfileKey = "ChooseId";
}  // namespace

CPageWnd::CPageWnd(QWidget* parent) : QWidget(parent) {
  // The object names carry the control IDs as decimal text.
  setObjectName(QString::number(IDC_PAGE_WND));
  setWindowTitle(QStringLiteral(" "));
  setMouseTracking(true);
  // paintEvent fills the whole rectangle itself, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The two scroll arrows at the left end (a 32 x 16 scroll bar, arrows only).
  auto* arrows = new QWidget(this);
  arrows->setObjectName(QString::number(IDC_PAGE_ARROWS));
  arrows->setGeometry(0, 0, kArrowsWidth, kHeight);
  arrows->setAutoFillBackground(true);
  m_pLeftArrow = new QToolButton(arrows);
  m_pRightArrow = new QToolButton(arrows);
  m_pLeftArrow->setArrowType(Qt::LeftArrow);
  m_pRightArrow->setArrowType(Qt::RightArrow);
  m_pLeftArrow->setGeometry(0, 0, kArrowsWidth / 2, kHeight);
  m_pRightArrow->setGeometry(kArrowsWidth / 2, 0, kArrowsWidth / 2, kHeight);
  m_pLeftArrow->setAutoRaise(true);
  m_pRightArrow->setAutoRaise(true);
  // The arrows map to OnHScroll's codes 0 (left) and 1 (right).
  connect(m_pLeftArrow, &QToolButton::clicked, this, [this] { OnHScroll(0); });
  connect(m_pRightArrow, &QToolButton::clicked, this, [this] { OnHScroll(1); });
  InitTabs();
  // The menu is created without a parent widget; the unique_ptr owns it.
  m_pMenu = std::make_unique<QMenu>();
  m_font = QFont(QString::fromUtf8("宋体"));
  m_font.setPixelSize(12);
  m_font.setWeight(QFont::Normal);
  m_font.setFamilies({QString::fromUtf8("宋体"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
  resize(300, kHeight);
}

CPageWnd::~CPageWnd() = default;

void CPageWnd::InitTabs() {
  m_nFirstX = 32;
  m_nCurPage = 0;
  m_bNeedDraw = 1;
  m_pageTexts = zv::PageTabCaptions();
  m_nFirstPage = 0;
  m_nPageCount = static_cast<int>(m_pageTexts.size());
  // The watch-list tab shows the list chosen last; the value is read into a bounded string.
  std::string choose = zv::GetProfileString(kProfileSection, kProfileKey, m_pageTexts[9]);
  // A stored value longer than 259 bytes keeps its first 259; an empty one falls back to the
  // default tab-9 caption on the next line.
  if (choose.size() > 259) choose.resize(259);
  m_pageTexts[9] = choose.empty() ? zv::PageTabCaptions()[9] : choose;
  // All 20 width slots are filled: slots past the caption count get 0, so loops that read beyond
  // m_nPageCount add nothing.
  for (int i = 0; i < 20; ++i) m_pageWidths[i] = i < m_nPageCount ? zv::PageTabWidth(m_pageTexts[static_cast<size_t>(i)]) : 0;
}

void CPageWnd::LayoutInBoard(int boardWidth, int boardHeight) {
  m_nTop = boardHeight - kHeight;
  m_nRight = boardWidth;
  m_nBottom = boardHeight;
  // Example: a 1000 x 600 board puts the bar at (0, 584), 750 wide, and the partner at x 750, 250
  // wide; a board narrower than 250 gives a bar of width 0.
  setGeometry(0, m_nTop, std::max(0, boardWidth - 250), kHeight);
  m_nWidth = width();
  m_bNeedDraw = 1;
  if (m_pPartner) m_pPartner->setGeometry(width(), m_nTop, boardWidth - width(), kHeight);
}

void CPageWnd::SetPageText(int index, const std::string& gbk) {
  SetPageTextNoRedraw(gbk, index);
  DrawBar();
}

void CPageWnd::SetPageTextNoRedraw(const std::string& gbk, int index) {
  // Indices outside 0..19 are ignored; inside that range the caption vector grows as needed and
  // the width is recomputed from the new caption.
  if (index < 0 || index >= 20) return;
  if (index >= static_cast<int>(m_pageTexts.size())) m_pageTexts.resize(static_cast<size_t>(index) + 1);
  m_pageTexts[static_cast<size_t>(index)] = gbk;
  m_pageWidths[index] = zv::PageTabWidth(gbk);
}

std::string CPageWnd::PageText(int index) const {
  return index >= 0 && index < static_cast<int>(m_pageTexts.size()) ? m_pageTexts[static_cast<size_t>(index)]
                                                                      : std::string();
}

std::string CPageWnd::TabCaption(int i) {
  // Tabs 0 and 1 ask the document which market list is chosen; without a document every tab uses
  // its stored caption.
  if ((i == 0 || i == 1) && m_pDoc) {
    const int kind = i == 0 ? m_pDoc->m_shListKind : m_pDoc->m_szListKind;
    // The A-share list keeps the bar's own caption ("上海A股", "深圳A股"); another list shows its name.
    const std::string name = kind == 1 ? zv::PageTabCaptions()[static_cast<size_t>(i)] : zv::MarketListName(i, kind);
    // Storing the name also updates the tab's width, which is why PaintInto reads the width only
    // after calling this.
    if (!name.empty()) SetPageTextNoRedraw(name, i);
    return name;
  }
  return PageText(i);
}

uint32_t CPageWnd::Colour(int index) const {
  return m_pDoc ? m_pDoc->m_sysCfg.colors.colors[index] : 0;
}

int CPageWnd::HitTestTab(int x) const {
  int left = m_nFirstX;
  for (int i = m_nFirstPage; i < m_nPageCount; ++i) {
    const int w = m_pageWidths[i];
    // The intervals are open, so the pixel where two tabs meet, and x = m_nFirstX itself, belong
    // to no tab.
    if (x > left && x < left + w) return i;
    left += w;
  }
  return -1;
}

void CPageWnd::PaintInto(QImage& bmp) {
  const int right = width();  // the client's right edge
  // The image is one pixel narrower than the client and at least 1 x 1; paintEvent compares
  // against this same width to detect a resize.
  bmp = QImage(std::max(1, right - 1), height() > 0 ? height() : kHeight, QImage::Format_RGB32);
  bmp.fill(zv::ToQColor(Colour(CI_BOARD_BACKGROUND)));
  if (!m_pDoc) return;
  QPainter p(&bmp);
  p.setPen(QPen(zv::ToQColor(Colour(CI_BOARD_FLAT)), 0));
  p.drawLine(1, 0, right, 0);
  m_nFirstX = 32;
  // The tabs scroll one at a time until the selected one (and the start of the next) fits; one
  // step per drawing could leave the selected tab out of sight after a jump from far away.
  bool scrolled = false;
  // A jump to a tab left of the first one shown scrolls straight back to it.
  if (m_bAutoScroll && m_nCurPage < m_nFirstPage) {  // a tab left of the first shown
    m_nFirstPage = std::max(0, m_nCurPage);
    scrolled = true;
  }
  // Each pass sums the first two shown tabs plus one more per tab up to the current one and steps
  // the first tab on once the total reaches the bar width. Example: all widths 50, m_nWidth 200,
  // first 0, current 5: passes move first to 1, 2, 3 and 4, and at 4 the sum ends at 150, so the
  // loop stops.
  for (bool again = m_bAutoScroll != 0; again && m_nFirstPage + 1 < 20;) {
    again = false;
    int sum = m_pageWidths[m_nFirstPage] + m_pageWidths[m_nFirstPage + 1];
    for (int i = m_nFirstPage; i < m_nCurPage; ++i) {
      // The i + 2 < 20 test, like the loop's own first + 1 < 20, keeps reads inside m_pageWidths.
      if (i + 2 < 20) sum += m_pageWidths[i + 2];
      if (sum >= m_nWidth) {
        ++m_nFirstPage;
        scrolled = again = true;
        break;
      }
    }
  }
  // Once a jump has scrolled the bar, auto-scroll is switched off so later redraws leave the first
  // tab in place until a click sets it again.
  if (scrolled) m_bAutoScroll = 0;
  // With tab 0 current and auto-scroll still on, the bar shows from the first tab.
  if (m_nCurPage == 0 && m_bAutoScroll) m_nFirstPage = 0;
  p.setFont(m_font);
  p.setBackgroundMode(Qt::TransparentMode);
  int x = 0, selX = 0, selW = 0;
  bool selMet = false;
  QString selCaption;
  for (int i = m_nFirstPage; i < m_nPageCount; ++i) {
    // TabCaption may change this tab's width, so the width is read after it.
    const QString caption = zv::UiText(TabCaption(i));
    const int w = m_pageWidths[i];
    p.setPen(zv::ToQColor(Colour(i == m_nCurPage ? CI_BOARD_RISE : CI_CHART_TEXT)));
    p.drawText(QRect(x, 0, w, kHeight), Qt::AlignCenter | Qt::TextSingleLine, caption);
    if (i == m_nCurPage) {
      selMet = true;
      selX = x;
      selW = w;
      selCaption = caption;
    }
    x += w;
    // The tab that crosses the right edge is still drawn, clipped by the image, before the loop
    // stops.
    if (x > right) break;
  }
  if (selMet) {
    // The lower corners sit on the bar's last pixel row, so the frame's bottom edge shows.
    const int bottom = kHeight - 1;
    // The top corners sit kSlant outside the tab's edges and the bottom corners kSlant inside,
    // giving a trapezoid that is wider at the top.
    const QPoint pts[4] = {QPoint(static_cast<int>(selX - kSlant), 0), QPoint(static_cast<int>(selX + kSlant), bottom),
                           QPoint(static_cast<int>(selX + selW - kSlant), bottom),
                           QPoint(static_cast<int>(selX + selW + kSlant), 0)};
    p.setPen(Qt::NoPen);
    p.setBrush(zv::ToQColor(Colour(CI_BOARD_BACKGROUND)));
    // The fill covers the caption drawn in the loop, which is why the caption is drawn again at
    // the end.
    p.drawPolygon(pts, 4);
    p.setPen(QPen(zv::ToQColor(Colour(CI_BOARD_FLAT)), 0));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(pts, 4);
    // The top edge goes again, so the tab opens into the board above.
    p.setPen(QPen(zv::ToQColor(Colour(CI_BOARD_BACKGROUND)), 0));
    // The line stops one pixel short of each top corner, so the slanted sides keep their top
    // pixels.
    p.drawLine(pts[0].x() + 1, 0, pts[3].x() - 1, 0);
    p.setPen(zv::ToQColor(Colour(CI_BOARD_RISE)));
    p.drawText(QRect(selX, 0, selW, kHeight), Qt::AlignCenter | Qt::TextSingleLine, selCaption);
  }
}

// Only marks the image stale and schedules a repaint; the rebuild happens in the next paintEvent.
void CPageWnd::DrawBar() {
  m_bNeedDraw = 1;
  update();
}

void CPageWnd::RenderTo(QImage& image) {
  image = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
  image.fill(zv::ToQColor(Colour(CI_BOARD_BACKGROUND)));
  // Unlike paintEvent, this rebuilds the cached image every time and leaves m_bNeedDraw as it was.
  PaintInto(m_bitmap);
  QPainter p(&image);
  p.drawImage(kArrowsWidth + 1, 0, m_bitmap);
  p.end();
  // The arrows are child widgets: draw them in place.
  QWidget* arrows = m_pLeftArrow->parentWidget();
  // The arrows are not part of m_bitmap, so render copies them onto the image at their own
  // position.
  arrows->render(&image, arrows->pos(), QRegion(), QWidget::DrawChildren);
}

void CPageWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The image is rebuilt when flagged, when nothing is cached, or when its width no longer matches
  // width() - 1 from PaintInto.
  if (m_bNeedDraw || m_bitmap.isNull() || m_bitmap.width() != std::max(1, width() - 1)) {
    m_bNeedDraw = 0;
    PaintInto(m_bitmap);
  }
  p.fillRect(rect(), zv::ToQColor(Colour(CI_BOARD_BACKGROUND)));
  p.drawImage(kArrowsWidth + 1, 0, m_bitmap);
}

void CPageWnd::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  m_bNeedDraw = 1;
  m_nFirstX = 32;
  // The new width feeds the splitter zone in SelectAt and the fit test of the auto-scroll.
  m_nWidth = width();
}

bool CPageWnd::SelectAt(int x) {
  // The last 5 pixels are the splitter: a press there starts resizing and selects nothing, and
  // returning false passes OnLButtonDown on to MenuHit.
  if (x > m_nWidth - 5) {
    setCursor(Qt::SizeHorCursor);
    m_bResizing = 1;
    return false;
  }
  m_bResizing = 0;
  int left = m_nFirstX;
  for (int i = m_nFirstPage; i < m_nPageCount; ++i) {
    const int w = m_pageWidths[i];
    // A click on the current tab matches nothing here, so SelectAt returns false and MenuHit can
    // open that tab's menu.
    if (x > left && x < left + w && i != m_nCurPage) {
      // Auto-scroll turns on only when the chosen tab reaches past the right edge, so the next
      // paint scrolls it into view.
      m_bAutoScroll = left + w > m_nWidth ? 1 : 0;
      m_nCurPage = i;
      DrawBar();
      if (m_pHost) {
        // The short-code call is queued, so it runs after ShowPage and the rest of this handler
        // have returned.
        QMetaObject::invokeMethod(this, [this] { if (m_pHost) m_pHost->RunShortCode(); }, Qt::QueuedConnection);
        m_pHost->ShowPage(i, 0, 1);
      }
      emit pageChanged(i);
      return true;
    }
    left += w;
  }
  return false;
}

void CPageWnd::MenuHit(int x) {
  const int tab = HitTestTab(x);
  // A tab that is not current is selected first, because OnMenuCommand acts on m_nCurPage; no tab
  // under x gives kind -1 and no menu.
  if (tab != m_nCurPage) SelectAt(x);
  const int kind = zv::PageMenuKindOfTab(tab);
  if (kind >= 0) ShowMarketMenu(kind);
}

void CPageWnd::OnLButtonDown(int x) {
  if (!SelectAt(x)) MenuHit(x);
}

void CPageWnd::OnRButtonDown(int x) { MenuHit(x); }

void CPageWnd::BuildMarketMenu(int kind) {
  // Each build starts from an empty menu and item list, so ids from an earlier popup no longer
  // resolve in OnMenuCommand.
  m_pMenu->clear();
  m_menuItems.clear();
  std::vector<std::string> sectors, watch, conditions;
  if (m_pDoc) {
    if (kind == 0) sectors = m_pDoc->m_blockStore.BlockDefLines();
    if (kind == 4) m_pDoc->m_blockStore.GetChooseListNames(watch);
  }
  if (kind == 1 && m_pHost) conditions = m_pHost->ConditionListNames();
  m_menuItems = zv::BuildPageMenu(kind, sectors, conditions, watch);
  std::vector<QMenu*> groups;
  for (const zv::PageMenuItem& it : m_menuItems) {
    if (it.isGroup) {
      // Submenus are pushed in the order the headers appear, which matches the group numbers
      // BuildPageMenu gives the items after each header.
      groups.push_back(m_pMenu->addMenu(zv::UiText(it.caption)));
      continue;
    }
    // An item with group -1, or with no matching submenu, goes into the popup itself.
    QMenu* into = it.group >= 0 && it.group < static_cast<int>(groups.size()) ? groups[static_cast<size_t>(it.group)]
                                                                             : m_pMenu.get();
    // Qt lays long menus out in columns by itself; the tenth-item break is kept in the model.
    QAction* a = into->addAction(zv::UiText(it.caption));
    const int id = it.id;
    // Only the id is captured; OnMenuCommand looks the item up again in m_menuItems when the
    // action fires.
    connect(a, &QAction::triggered, this, [this, id] { OnMenuCommand(id); });
  }
}

void CPageWnd::ShowMarketMenu(int kind) {
  BuildMarketMenu(kind);
  // An empty item list opens no popup.
  if (!m_menuItems.empty()) m_pMenu->popup(QCursor::pos());
}

void CPageWnd::OnMenuCommand(int id) {
  const zv::PageMenuItem* item = nullptr;
  for (const zv::PageMenuItem& it : m_menuItems)
    if (!it.isGroup && it.id == id) item = &it;
  if (!item || !m_pDoc) return;
  const std::string caption = item->caption;
  // The command acts on the current tab, which MenuHit made the tab under the click before showing
  // the menu.
  switch (m_nCurPage) {
    case 8: {
      BlockRecord* rec = nullptr;
      // A sector deleted since the menu was built is not shown; the tab keeps its caption.
      if (!m_pDoc->m_blockStore.FindBlockByName(rec, caption.c_str()) || !rec) return;
      // strnlen bounds the copy to the code field's size, so a code that fills the whole field
      // without a terminator is still read in full.
      const std::string code(rec->code, strnlen(rec->code, sizeof rec->code));
      if (m_pHost) m_pHost->ShowSectorPage(m_pDoc, code, 1);
      break;
    }
    case 10:
      m_pDoc->m_conditionListName = caption;
      if (m_pHost) m_pHost->ShowConditionPage(m_pDoc, caption);
      break;
    case 0:
      // Ids start at kPageMenuFirstId and rise by one per item, so the offset is the item's
      // position. For tabs 0 and 1 that position is the market-list kind 0..4, e.g. id 9002 picks
      // the third list.
      m_pDoc->m_shListKind = id - zv::kPageMenuFirstId;
      if (m_pHost) m_pHost->ShowPage(0, 0, 0);
      break;
    case 1:
      m_pDoc->m_szListKind = id - zv::kPageMenuFirstId;
      if (m_pHost) m_pHost->ShowPage(1, 0, 0);
      break;
    case 9:
      // The chosen watch list is saved so InitTabs restores it as tab 9's caption.
      zv::WriteProfileString(kProfileSection, kProfileKey, caption);
      if (m_pHost) m_pHost->ShowPage(9, 0, 0);
      break;
    default: break;
  }
  // Every command that gets this far renames the current tab to the chosen caption; the sector
  // case returns before this when the sector is gone.
  SetPageText(m_nCurPage, caption);
  emit pageChanged(m_nCurPage);
}

bool CPageWnd::LeftArrowEnabled() const { return m_pLeftArrow->isEnabled(); }
bool CPageWnd::RightArrowEnabled() const { return m_pRightArrow->isEnabled(); }

void CPageWnd::OnHScroll(int code) {
  // Both arrows are re-enabled first and only the one that hits its limit is disabled again; a
  // step at the limit redraws nothing.
  m_pLeftArrow->setEnabled(true);
  m_pRightArrow->setEnabled(true);
  if (code == 0) {
    m_bAutoScroll = 0;
    if (--m_nFirstPage < 0) {
      m_nFirstPage = 0;
      m_pLeftArrow->setEnabled(false);
    } else {
      DrawBar();
    }
  } else if (code == 1) {
    m_bAutoScroll = 0;
    // The right limit is the last tab's index, so at least one tab stays shown.
    if (++m_nFirstPage > m_nPageCount - 1) {
      m_nFirstPage = m_nPageCount - 1;
      m_pRightArrow->setEnabled(false);
    } else {
      DrawBar();
    }
  }
}

void CPageWnd::OnMouseMove(int x, bool) {
  if (!m_bResizing) {
    // Without a drag in progress, the cursor only marks the 5-pixel splitter zone.
    if (x > m_nWidth - 5) setCursor(Qt::SizeHorCursor);
    else unsetCursor();
    return;
  }
  setCursor(Qt::SizeHorCursor);
  // The mouse is grabbed so the drag keeps receiving moves after the pointer leaves the bar.
  grabMouse();
  // Example: x 100 with m_nRight 800 gives width 103; the partner then starts at 103 and is 697
  // wide.
  const int w = zv::SplitterWidth(x, m_nRight);
  const int h = m_nBottom - m_nTop;
  setGeometry(0, m_nTop, w, h);
  m_bNeedDraw = 1;
  update();
  if (m_pPartner) {
    m_pPartner->setGeometry(w, m_nTop, m_nRight - w, h);
    m_pPartner->update();
  }
  m_nWidth = w;
}

void CPageWnd::OnLButtonUp() {
  m_bResizing = 0;
  // Ending the press also releases the grab taken during the drag.
  releaseMouse();
}

void CPageWnd::mousePressEvent(QMouseEvent* e) {
  const int x = static_cast<int>(e->position().x());
  if (e->button() == Qt::LeftButton) OnLButtonDown(x);
  else if (e->button() == Qt::RightButton) OnRButtonDown(x);
}

void CPageWnd::mouseMoveEvent(QMouseEvent* e) {
  // The held state is passed, but OnMouseMove decides from m_bResizing alone.
  OnMouseMove(static_cast<int>(e->position().x()), e->buttons() & Qt::LeftButton);
}

void CPageWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) OnLButtonUp();
}
