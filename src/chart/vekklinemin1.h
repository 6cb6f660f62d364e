#pragma once
// The intraday minute chart: a K-line chart whose bars are the day's 240 one-minute slots
// (9:30..11:29 and 13:00..14:59) and whose windows hold fixed minute series (price and
// average, volume, volume ratio, the short-term trend, the market's advance-decline line).
// The view keeps it current whatever period it shows: the side panel and the chip and queue
// panels read its series.
#include <QPainter>
#include <cstdint>
#include <string>
#include <vector>

#include "chart/vekklineshowkline.h"
#include "datastore/files/ticklist.h"
#include "datastore/quotes/tradetime.h"
#include "datastore/records.h"

class CKlineFileSet;
class CTickDataFile;

enum MinuteWindowKind {
  MWK_PRICE = 0, MWK_VOLUME = 1, MWK_FORCE = 2, MWK_VOLUME_RATIO = 3, MWK_INDEX_PRICE = 4, MWK_TREND = 5,
  MWK_BREADTH = 6
};

constexpr int MINUTE_SLOTS = 240;

// Adds ticks first.. (oldest = 0) of a newest-first list to price tables kept highest price
// first (prices keyed by their thousandths, truncated). splitBySide 1 sends buys to buyTable,
// sells to sellTable and undetermined ticks half to each.
void BuildPriceVolumeTable(int first, const TickList& ticks, std::vector<PriceVolumeEntry>* buyTable,
                           std::vector<PriceVolumeEntry>* sellTable, int splitBySide);
// Exponential smoothing in place; a value under 0.01 in magnitude breaks the chain.
void SmoothSeries(float* values, int count, int a, int b);
// Slot of a time of day for the index strength bars (ticks before 9:30 give -1).
int StrengthSlot(int32_t time, int32_t today930);

class CVekKlineMin1 : public CVekKlineShowKline {
 public:
  CVekKlineMin1(CKlineViewBase* view, CPlimoDoc* doc);
  ~CVekKlineMin1() override;

  int PixelToBars(int x) const override;

  // Series.
  void CalcMinuteData();
  void LoadDayTicks(uint8_t reload, uint8_t newOnly);
  std::string FormatMinuteTime(int slot) const;
  void LoadOverlayMinutes(const std::string& code, int kind, int line);
  void ScaleOverlays();
  // Fixed tick files (a history day; a tool's own files) in place of the live file of the
  // stock's market: one for both markets, or one per market.
  void SetTickFile(CTickDataFile* file) { m_fixedTickFile[0] = m_fixedTickFile[1] = file; }
  void SetTickFiles(CTickDataFile* sh, CTickDataFile* sz) {
    m_fixedTickFile[0] = sh;
    m_fixedTickFile[1] = sz;
    m_fixedFiles = true;
  }
  // *out = amount / divisor / volume of the shown stock (both 0: its day totals); 0 when there
  // is no stock or no volume.
  int GetAveragePrice(float* out, float cumulativeVolume, float cumulativeAmount) const;

  // Drawing.
  void DrawMinuteChart(QPainter& dc);
  void DrawPriceWindow(QPainter& dc);
  void DrawWindowTitle(QPainter& dc);
  void DrawTimeAxis(QPainter& dc);
  // Value axis of the current minute window; type 1 side panel, 2 price window, 3 other
  // windows, 4 other windows with "%".
  uint8_t DrawMinuteAxis(QPainter& dc, int type);

  // Interaction.
  void SetSubWindowRect(int w);
  int MoveCursorLeft();
  int MoveCursorRight();
  int MoveCursorToLast();
  int MoveCursorToFirst();
  int HitTestLine(int w, int x, int y);
  bool HitTestLine(int w, int x, int y, int* hitWindow, int* hitLine) override;
  void DrawVolumeAtPrice(QPainter& dc, int mode);
  // byTimes: the dialog's start and end times; otherwise the view's marked pixel span.
  float CalcPeriodStatistics(PeriodStatFields* dlg, bool byTimes);
  void RemoveOverlay(int n);

  // Side panel.
  int DrawTickPanel(QPainter& dc, int first, uint8_t priceTable);
  void DrawPanelIndicator(QPainter& dc, int row, int layout);
  void DrawPanelTrend(QPainter& dc);
  void DrawIndexCompare(QPainter& dc, int layout);
  void DrawPanelSeries(QPainter& dc, int mode, int row);

  // Multi-stock grid cell (intraday).
  void DrawMultiStockCell(QPainter& dc, int part) override;

  StockRecord m_stock{};
  // The five-day average volume read from the day bars for the record's lack of one, by the set,
  // stock and day it was read for.
  struct FiveDayVolume {
    const CKlineFileSet* klines = nullptr;
    std::string code;
    int kind = 0;
    int64_t midnight = 0;
    float average = 0;
    bool operator==(const FiveDayVolume& o) const {
      return klines == o.klines && code == o.code && kind == o.kind && midnight == o.midnight;
    }
  } m_fiveDay;
  TickRecord m_minuteTicks[MINUTE_SLOTS]{};
  const MarketMinuteCount* m_pBreadth[2] = {};
  CTickDataFile* m_pTickFile = nullptr;
  int32_t m_volumeAtPrice = -1;
  float m_minuteAmount[MINUTE_SLOTS]{};
  float m_minuteVolume[MINUTE_SLOTS]{};
  float m_totalVolume = 0;
  int32_t m_panelScale = 0;
  float m_panelMax[2][2]{}, m_panelMin[2][2]{};
  std::vector<float> m_indexPrice, m_indexVolume, m_otherIndexPrice, m_otherIndexVolume;
  float m_indexPreClose = 0, m_otherIndexPreClose = 0;
  float m_preClose = 0;
  int32_t m_windowKind[5] = {};
  StockRecord* m_pStock = nullptr;
  StockRecord* m_pShIndex = nullptr;
  StockRecord* m_pSzIndex = nullptr;
  std::string m_windowTitle[5];  // GBK
  uint8_t m_showMinuteSelection = 0;

  // The minute ticks newest first, as the view's tick lists hold theirs (slot 239 first).
  const TickRecord& MinuteTickNewestFirst(int i) const { return m_minuteTicks[MINUTE_SLOTS - 1 - i]; }

 private:
  float SlotX(int left, int width, int s) const;
  int MinuteY(float v) const;
  // Window w's title names the stock and its overlays (their colours, no values) instead of its lines.
  bool TitleNamesOverlays(int w) const;
  // Line j of window w as its title names it.
  std::string LineName(int w, int j) const;
  // The line of window w under (x, y), -1 none; the slot it was hit at in *slot.
  int LineAt(int w, int x, int y, int* slot);
  // Height of one value-axis row of the minute windows (type as DrawMinuteAxis's).
  int AxisRowHeight(QPainter& dc, int type) const;
  // markSelected: the chart's own windows, where a line chosen with the mouse is marked.
  void DrawMinuteLines(QPainter& dc, int from, bool markSelected = false);
  void DrawReference(QPainter& dc, float r);
  void DrawStrengthBars(QPainter& dc, float r, int y0);
  bool IsShanghaiMarket() const;
  const TradingTimeTable* Sessions() const;
  int MoveCursorSide(int dir);
  void PlaceCursor(bool roundX);
  void FillIndexSeries(StockRecord* index, std::vector<float>& price, std::vector<float>& volume);
  // The tick file a stock's ticks are read from: a fixed one where set, else its market's live one.
  CTickDataFile* TickFileOf(const std::string& code, int kind) const;
  // The last tick of each minute of an overlaid stock into lastTicks[240]; false without ticks.
  bool OverlayMinuteTicks(const std::string& code, int kind, TickRecord* lastTicks);

  CTickDataFile* m_fixedTickFile[2] = {};
  bool m_fixedFiles = false;
  // The overlaid stocks' ticks of the day, each list read on as its file grows.
  struct OverlayTicks {
    std::string code;
    int kind = 0;
    TickList ticks;
  };
  std::vector<OverlayTicks> m_overlayTicks;
  int m_ownIndexIsSz = 0;
};
