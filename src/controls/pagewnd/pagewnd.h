#pragma once
// The strip of page tabs along the bottom of the quote board: market lists, A and B shares,
// boards, funds, bonds, sectors, watch lists and condition lists, with a popup menu on the
// tabs that have sub-choices, two scroll arrows and a splitter against the board's
// horizontal scroll bar. The board reaches it through IPageWndHost.
#include <QFont>
#include <QImage>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "controls/pagewnd/pagewndmodel.h"
#include "platform/commandids.h"

class CPlimoDoc;
class QMenu;
class QToolButton;

// What the bar asks of the quote board.
class IPageWndHost {
 public:
  virtual ~IPageWndHost() = default;
  virtual void ShowPage(int page, int a, int b) = 0;
  virtual void ShowSectorPage(CPlimoDoc* doc, const std::string& sectorCode, int flag) = 0;
  virtual void ShowConditionPage(CPlimoDoc* doc, const std::string& listName) = 0;
  // The posted short-code message after a tab was chosen by a click.
  virtual void RunShortCode() = 0;
  // Names (GBK) of the condition lists, in list order.
  virtual std::vector<std::string> ConditionListNames() { return {}; }
};

class CPageWnd : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kId = IDC_PAGE_WND;
  static constexpr int kHeight = 16;

  explicit CPageWnd(QWidget* parent = nullptr);
  ~CPageWnd() override;

  void SetDocument(CPlimoDoc* doc) { m_pDoc = doc; m_bNeedDraw = 1; update(); }
  void SetHost(IPageWndHost* host) { m_pHost = host; }
  // The board's layout on every resize of its own: bar at (0, boardHeight - 16), width
  // boardWidth - 250; the partner (scroll bar) takes the rest.
  void LayoutInBoard(int boardWidth, int boardHeight);

  void SetPageText(int index, const std::string& gbk);
  void SetPageTextNoRedraw(const std::string& gbk, int index);
  int GetCurPage() const { return m_nCurPage; }
  std::string PageText(int index) const;
  // The caption tab i is drawn with (tabs 0 and 1 follow the document's list choice).
  std::string TabCaption(int i);
  int PageWidth(int index) const { return index >= 0 && index < 20 ? m_pageWidths[index] : 0; }

  // The tab under client x, or -1 (open intervals from x = 32 on).
  int HitTestTab(int x) const;
  void OnLButtonDown(int x);
  void OnRButtonDown(int x);
  void OnMouseMove(int x, bool leftHeld);
  void OnLButtonUp();
  // SB_LINELEFT (0) and SB_LINERIGHT (1) of the arrows.
  void OnHScroll(int code);
  // A command of the popup menu.
  void OnMenuCommand(int id);
  // Fills the popup of a menu kind; ShowMarketMenu also shows it at the cursor.
  void BuildMarketMenu(int kind);
  void ShowMarketMenu(int kind);
  const std::vector<zv::PageMenuItem>& MenuItems() const { return m_menuItems; }
  QMenu* Menu() const { return m_pMenu.get(); }
  // Whether the arrows are enabled.
  bool LeftArrowEnabled() const;
  bool RightArrowEnabled() const;

  // Draws the bar as the window shows it (headless and tests).
  void RenderTo(QImage& image);
  void DrawBar();

  // Members the board writes directly.
  QWidget* m_pPartner = nullptr;
  int32_t m_nCurPage = 0;
  uint8_t m_bAutoScroll = 0;
  int32_t m_nTop = 0, m_nRight = 0, m_nBottom = 0;
  int32_t m_bNeedDraw = 1;
  int32_t m_bResizing = 0;
  int32_t m_nWidth = 0;
  int32_t m_nFirstX = 32;
  int32_t m_nFirstPage = 0;
  int32_t m_nPageCount = 0;

 signals:
  // A tab was chosen or a menu choice made; the caption of the tab may have changed.
  void pageChanged(int page);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void InitTabs();
  void PaintInto(QImage& bitmap);
  void MenuHit(int x);
  bool SelectAt(int x);
  uint32_t Colour(int index) const;

  CPlimoDoc* m_pDoc = nullptr;
  IPageWndHost* m_pHost = nullptr;
  QFont m_font;
  QToolButton* m_pLeftArrow = nullptr;
  QToolButton* m_pRightArrow = nullptr;
  std::vector<std::string> m_pageTexts;
  int m_pageWidths[20] = {};
  std::vector<zv::PageMenuItem> m_menuItems;
  std::unique_ptr<QMenu> m_pMenu;
  QImage m_bitmap;
};
