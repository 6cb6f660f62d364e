#pragma once
// The nine ranking panes of one market, three rows of three, each a title bar over a ranking
// grid. The ranking dialog orders its panes by the quote server's answer; the ranking view
// ranks them locally from the stock records. Both host one of these.
#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "datastore/quotes/ninerank.h"

class CPlimoDoc;
class CRankGridCtrl;
class QLineEdit;

class CNinePaneWindow : public QWidget {
  Q_OBJECT
 public:
  // What the panes ask of the terminal; a missing hook does nothing.
  struct Hooks {
    std::function<void(int32_t)> requestNineShow;              // RT_NINESHOW with a ranking id
    std::function<const uint8_t*()> serverData;                 // the awaited answer's 720 bytes, or null
    std::function<void(const std::string&, int)> showChart;    // MSG_SHOW_STOCK_CHART: code, kind x 10
    std::function<void(int)> runShortCode;                      // hands a short code to the quote board
    std::function<void()> close;                                // the host window closes
    std::function<int(int)> askInterval;  // the interval dialog, preset: minutes, 0 when cancelled
  };

  // local: the view's form (local values, every stock listed, the view's market table).
  CNinePaneWindow(CPlimoDoc* doc, bool local, QWidget* parent = nullptr);
  ~CNinePaneWindow() override;
  void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }

  // Short code 81..89: market, rows and (dialog) the ranking request.
  void OnSetMarket(int shortCode);
  // Re-orders all panes (every fifth board second and after each answer).
  void OnNineShowData();
  void OnNineSyncStock();
  void OnNineSync();
  void SelectPane(int pane, bool scroll);
  // Ranking-kind command ID_NINE_RANK_FIRST..ID_NINE_RANK_LAST on a pane; minutes > 0 is the span the interval
  // question answered for the minute kinds (0: the span stays 5).
  void OnRankKind(int pane, int command, int minutes);
  void OnInterval(int pane, int minutes);
  void FlipPaneOrder(int pane);
  void OnSettingsChanged();
  // A code the user typed: a stock (focused in the selected pane, else its chart) or a short
  // code (81..89 switch the market, any other goes to the quote board and closes).
  void HandleTypedText(const std::string& text);
  // Enter or a double click on a pane's row: the chart of its stock.
  bool OpenRowChart(int pane, int row);
  // Stores the panes' kinds, spans and day flags in the document's settings.
  void StoreLayout();

  QImage Render(int width, int height);
  std::string TitleText() const;  // GBK
  const NineShowPane& Pane(int i) const { return m_panes[static_cast<size_t>(i)]; }
  CRankGridCtrl* Grid(int i) const { return m_grids[static_cast<size_t>(i)]; }
  int SelectedPane() const { return m_nSelPane; }
  int Market() const { return m_nMarket; }
  int MarketKind() const;
  bool Synchronised() const { return m_bSync; }
  int RowCapacity() const { return m_nRowCapacity; }
  // The codes of a pane's first n rows, as its grid shows them.
  std::vector<std::string> PaneCodes(int pane, int n) const;

 signals:
  void titleChanged(const QString& title);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void SetupPaneGrid(CRankGridCtrl* grid);
  void SetPaneColumns(int pane);
  bool AllocPaneRows(int count);
  void FillPaneRows(int kind);
  void RankPane(int pane, bool redraw = true);
  void LayoutPanes(int width, int height);
  void PaintTitles(QPainter& p);
  bool FindStockInPane(int pane, const std::string& code, int kind);
  bool FindStockInSelectedPane(const std::string& code, int kind) { return FindStockInPane(m_nSelPane, code, kind); }
  bool FocusStock(std::string& code, int& kind) const;
  int PaneOfGrid(QObject* o) const;
  bool GridKey(int pane, QKeyEvent* e);
  int CurrentMinute() const;
  int StockKindOf(const std::string& code) const;

  CPlimoDoc* m_doc;
  bool m_bLocal;
  Hooks m_hooks;
  std::array<NineShowPane, NINE_PANES> m_panes;
  std::array<CRankGridCtrl*, NINE_PANES> m_grids{};
  std::array<std::vector<ReportRowRecord>, NINE_PANES> m_rows;
  int m_nRowCapacity = 0;
  int m_nRowCount = 0;       // stocks in the rows
  int m_nFillCapacity = 0;   // the stock table's capacity at the fill: its records move when it grows
  bool m_bFilling = false;
  int m_nSelPane = 0;
  bool m_bSync = false;
  int m_nMarket = 0;
  QLineEdit* m_typing = nullptr;
};
