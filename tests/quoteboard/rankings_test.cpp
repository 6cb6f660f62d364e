// The ranking-pane grid, the big-order grid and the nine ranking panes, offscreen.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "controls/board_fixture.h"
#include "controls/edits/progressdlg.h"
#include "controls/grid/gridctrl.h"
#include "controls/grid_fixture.h"
#include "controls/uitext.h"
#include "datastore/quotes/colouritems.h"
#include "datastore/quotes/ninerank.h"
#include "datastore/quotes/rhsdata.h"
#include "platform/commandids.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "quoteboard/bigbilldlg.h"
#include "quoteboard/bigordergrid.h"
#include "quoteboard/ninepanewindow.h"
#include "quoteboard/nineshowdlg.h"
#include "quoteboard/rankgridctrl.h"
#include "quoteboard/statparamdlg.h"

namespace {

using zvtest::kFall;
using zvtest::kFlat;
using zvtest::kRise;

// Test double for the global prompt: while an instance lives it receives every question, keeps its
// text converted from GBK to UTF-8 so tests can compare against plain literals, and answers
// without any window appearing.
class Prompts : public zv::IPrompt {
 public:
  Prompts() { zv::SetPrompt(this); }
  // Unregisters on destruction so the global prompt is not left pointing at a destroyed recorder
  // once the fixture ends.
  ~Prompts() override { zv::SetPrompt(nullptr); }
  // A yes/no question is answered from `yes` (false by default, so "no"); any other button set
  // gets OK. The title and the last argument are ignored.
  int Ask(const std::string& text, const std::string&, int buttons, int) override {
    asked.push_back(zv::GbkToUtf8(text));
    return buttons == zv::PB_YESNO ? (yes ? zv::PA_YES : zv::PA_NO) : zv::PA_OK;
  }
  bool yes = false;
  std::vector<std::string> asked;
};

// Grid fixture with four columns, one header row and six rows over the fixture's document. The
// column ids passed in SetColumnInfo choose what each column shows; the tests rely on column 2
// giving a bid/ask percentage and column 3 the rise speed.
class RankGridTest : public ::testing::Test, public zvtest::BoardFixture {
 protected:
  void SetUp() override {
    grid.SetColumnCount(4);
    grid.SetFixedRowCount(1);
    grid.SetRowCount(6);
    grid.SetDataSource(&doc, nullptr, nullptr);
    grid.SetClientSize(300, 200);
    const int ids[4] = {5000, 5002, 5015, 5075};
    for (int c = 0; c < 4; ++c) grid.SetColumnInfo(c, DT_RIGHT | DT_SINGLELINE, "c", ids[c], 0);
  }
  // Adds n Shanghai A stocks with codes 600000, 600001, … and one row record per stock, so data
  // row i (1-based) shows the stock added i-1th. The code is only six digits for n up to 10.
  void Rows(int n) {
    std::vector<int> stockSlots;
    for (int i = 0; i < n; ++i) stockSlots.push_back(Add("60000" + std::to_string(i), KIND_SH_A));
    rows.assign(static_cast<size_t>(n), ReportRowRecord{});
    for (int i = 0; i < n; ++i) {
      rows[static_cast<size_t>(i)].stock = Stock(stockSlots[static_cast<size_t>(i)]);
      // Copies the fixed 8-byte code field whole, so the row's code matches the stock's byte for
      // byte, trailing bytes included.
      std::memcpy(rows[static_cast<size_t>(i)].code, Stock(stockSlots[static_cast<size_t>(i)])->code, 8);
    }
    // The grid keeps a pointer into `rows`, so the vector must not be resized afterwards without
    // setting the source again; Rows assigns first and sets the source after for that reason.
    grid.SetRowSource(rows.data());
    // The count includes the header row: Rows(2) gives 3, with stocks on rows 1 and 2.
    grid.SetDataRowCount(n + 1);
  }
  CRankGridCtrl grid;
  std::vector<ReportRowRecord> rows;
};

TEST_F(RankGridTest, CellsOfTheRankingColumns) {
  Rows(2);
  StockRecord* s = rows[0].stock;
  s->prevClose = 10;
  s->price = 11;
  s->totalBidVolume = 300;
  s->totalAskVolume = 100;
  s->riseSpeed = 12000;
  CGridCellData cell;
  // The three cases fit (bid − ask) / (bid + ask): 200 / 400 = 50% here, shown padded to seven
  // characters and in the rise colour because it is positive.
  ASSERT_TRUE(grid.FillCell(cell, 1, 2));
  EXPECT_EQ(cell.text, " 50.00%");
  EXPECT_EQ(cell.textColour, kRise);
  s->totalAskVolume = 0;
  // With no ask volume the ratio reaches its top: 300 / 300 = 100%.
  ASSERT_TRUE(grid.FillCell(cell, 1, 2));
  EXPECT_EQ(cell.text, "100.00%");
  s->totalBidVolume = 0;
  s->totalAskVolume = 5;
  // The opposite end: (0 − 5) / 5 = −100%, which takes the fall colour.
  ASSERT_TRUE(grid.FillCell(cell, 1, 2));
  EXPECT_EQ(cell.text, "-100.00%");
  EXPECT_EQ(cell.textColour, kFall);
  ASSERT_TRUE(grid.FillCell(cell, 1, 3));
  EXPECT_EQ(cell.text, "");  // a rise speed above 9999 shows nothing
  // The stored value is scaled by 100 for display: 0.0123 shows as 1.23, right-aligned to six
  // characters.
  s->riseSpeed = 0.0123f;
  ASSERT_TRUE(grid.FillCell(cell, 1, 3));
  EXPECT_EQ(cell.text, "  1.23");
  // Column 0 shows the row's number, not a stock value, and in the flat colour.
  ASSERT_TRUE(grid.FillCell(cell, 2, 0));
  EXPECT_EQ(cell.text, "2");
  EXPECT_EQ(cell.textColour, kFlat);
}

// No row source is set here, so data cells cannot be filled, while the header and rows past the
// data row count (3 of the grid's 6) still succeed with blank text.
TEST_F(RankGridTest, WithoutRowsTheHeaderShowsAndDataCellsFail) {
  grid.SetDataRowCount(3);
  CGridCellData cell;
  EXPECT_TRUE(grid.FillCell(cell, 0, 1));
  EXPECT_EQ(cell.text, "c");
  EXPECT_FALSE(grid.FillCell(cell, 1, 1));
  EXPECT_TRUE(grid.FillCell(cell, 4, 1));  // past the data rows: empty
  EXPECT_EQ(cell.text, "");
}

TEST_F(RankGridTest, HighlightAndMarkerFollowThePaneState) {
  Rows(4);
  // Column 3 becomes the sort column, so its cells are highlighted in every row as well as the
  // focus row, as the checks on row 2 show.
  grid.SetSortColumn(3, false);
  grid.SetFocusCell(3, 0);
  grid.SetPaneSelected(true);
  CGridCellData cell;
  ASSERT_TRUE(grid.FillCell(cell, 3, 1));
  EXPECT_EQ(cell.state, GVIS_SELECTED);
  ASSERT_TRUE(grid.FillCell(cell, 2, 3));
  EXPECT_EQ(cell.state, GVIS_SELECTED);
  ASSERT_TRUE(grid.FillCell(cell, 2, 1));
  EXPECT_EQ(cell.state, 0u);
  // Unselected, the pane drops both highlights; only sync mode then adds anything, and only as
  // drawing.
  grid.SetPaneSelected(false);
  ASSERT_TRUE(grid.FillCell(cell, 3, 1));
  EXPECT_EQ(cell.state, 0u);
  // Unselected in synchronised mode: a triangle in column 0 of the focus row, nothing else.
  grid.SetSyncMode(true);
  // A black background and a green marker colour make the marker the only pure-green pixels, so
  // counting them in the focus row's first cell measures it alone.
  doc.m_sysCfg.colors.colors[CI_BOARD_BACKGROUND] = 0;
  grid.SetColours(0, 0, 0x00FF00);
  QImage marked(300, 200, QImage::Format_RGB32);
  grid.RenderToImage(marked);
  // The same grid rendered out of sync mode is the control: it must have no green pixels there, so
  // the count above comes from sync mode.
  grid.SetSyncMode(false);
  QImage plain(300, 200, QImage::Format_RGB32);
  grid.RenderToImage(plain);
  GridRect r;
  ASSERT_TRUE(grid.GetCellRect(3, 0, r));
  auto marks = [&](const QImage& image) {
    int n = 0;
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x) n += image.pixelColor(x, y) == QColor(0, 255, 0);
    return n;
  };
  EXPECT_GT(marks(marked), 20);  // the filled triangle
  EXPECT_EQ(marks(plain), 0);
}

// Row count 4 means the header plus three data rows, so row 3 is the last and cannot move down.
TEST_F(RankGridTest, FocusMovesTellTheOwnerOnce) {
  Rows(3);
  grid.SetRowCount(4);
  grid.SetFocusCell(1, 0);
  // The spy counts nineSyncStock: one move down from row 1 to 2 emits it once, and the blocked
  // move from the last row must not add a second emission.
  QSignalSpy spy(&grid, &CRankGridCtrl::nineSyncStock);
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(grid.GetFocusRow(), 2);
  grid.SetFocusCell(3, 0);
  QTest::keyClick(&grid, Qt::Key_Down);  // the last row
  EXPECT_EQ(spy.count(), 1);
}

// ---- the big-order grid over a store

class BigOrderGridTest : public ::testing::Test, public zvtest::BoardFixture {
 protected:
  // Big-order grid in list mode over a store built on the fixture's document, with a header row
  // and a fixed code column. Three events are written straight into the store; the grid reads them
  // from it, so rows 1-3 follow store order.
  void SetUp() override {
    store = std::make_unique<CRhsData>(&doc);
    grid.SetStore(store.get());
    grid.SetColumnCount(7);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetListMode(true);
    grid.SetDataSource(&doc, nullptr, nullptr);
    grid.SetClientSize(500, 300);
    for (int c = 0; c < 7; ++c) grid.SetColumnInfo(c, DT_CENTER | DT_SINGLELINE, "h", c, 0);
    grid.SetBoard(&board);
    const struct {
      const char* code;
      float price;
      int32_t time;
    } events[] = {{"600003", 10.5f, 1717551000}, {"000001", 30.25f, -1}, {"600001", 7.0f, 1717552000}};
    for (const auto& e : events) {
      RhsEventRecord* r = nullptr;
      // AllocEvent hands back a record to fill in place; a failure stops SetUp before the null
      // pointer is used.
      ASSERT_TRUE(store->AllocEvent(r));
      std::strcpy(r->code, e.code);
      r->price = e.price;
      r->time = e.time;
      r->type = 2;
      r->volume = 100;
      r->ratio = 0.0123f;
    }
    // Ten grid rows but four data rows: the header plus the three events, so row 5 lies past the
    // shown events.
    grid.SetRowCount(10);
    grid.SetDataRowCount(4);
  }
  // Reads codes from the store, not the grid, because sorting by a header reorders the store's
  // events themselves.
  std::vector<std::string> Codes() {
    std::vector<std::string> out;
    for (int i = 0; i < store->EventCount(); ++i) out.emplace_back(store->Events()[i].code);
    return out;
  }
  Prompts prompts;
  std::unique_ptr<CRhsData> store;
  CBigOrderGrid grid;
  zvtest::RecordingBoard board;
};

TEST_F(BigOrderGridTest, CellsOfAnEvent) {
  // Row 1 is the first event, 600003: volume 100 gives "100.00", price 10.5 gives " 10.50" and
  // ratio 0.0123 gives "  1.23%". Column 2 formats the event time as digits; column 1 is not
  // checked.
  const std::pair<int, std::string> cells[] = {{0, "600003"},    {2, "202406050930"}, {3, "大单挂买"},
                                               {4, "100.00"},    {5, " 10.50"},       {6, "  1.23%"}};
  CGridCellData cell;
  for (const auto& [col, text] : cells) {
    ASSERT_TRUE(grid.FillCell(cell, 1, col));
    EXPECT_EQ(zv::GbkToUtf8(cell.text), text) << col;
  }
  ASSERT_TRUE(grid.FillCell(cell, 2, 2));
  EXPECT_EQ(cell.text, "");  // no time
  QImage image(500, 150, QImage::Format_RGB32);
  grid.RenderToImage(image);
  // When the environment variable names a folder the rendering is saved there for inspection; it
  // does not affect any check.
  if (const char* out = std::getenv("ZORVAN_RENDER_OUT")) image.save(QString::fromUtf8(out) + "/bigorders.png");
  ASSERT_TRUE(grid.FillCell(cell, 5, 0));
  EXPECT_EQ(cell.text, "");  // past the shown events
}

TEST_F(BigOrderGridTest, HeaderClicksSortTheStoreAndAskTheBoardForNothing) {
  GridRect r;
  ASSERT_TRUE(grid.GetCellRect(0, 5, r));
  // The cell rectangle was taken at the 500×300 client size, so the widget is resized to the same
  // size for the click to land on the price heading.
  grid.resize(500, 300);
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(r.left + 5, r.top + 5));
  // The first click sorts largest first: 30.25, 10.5, 7.0. The second click reverses it, and
  // neither click sends any page request to the board.
  EXPECT_EQ(Codes(), (std::vector<std::string>{"000001", "600003", "600001"}));  // price, largest first
  EXPECT_EQ(grid.GetSortColumn(), 5);
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(r.left + 5, r.top + 5));
  EXPECT_EQ(Codes(), (std::vector<std::string>{"600001", "600003", "000001"}));
  EXPECT_TRUE(board.pageRequests.empty());
  // The code column has no value: sorting by it leaves the order.
  EXPECT_TRUE(grid.SortByValue(0, true, 1, -1));
  EXPECT_EQ(Codes(), (std::vector<std::string>{"600001", "600003", "000001"}));
  // The corner cell puts the events in code order and clears the sort column.
  ASSERT_TRUE(grid.GetCellRect(0, 0, r));
  // The corner cell sorts by code ascending, so 000001 comes before 600001 and 600003, and the
  // sort column becomes -1.
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(r.left + 5, r.top + 5));
  EXPECT_EQ(Codes(), (std::vector<std::string>{"000001", "600001", "600003"}));
  EXPECT_EQ(grid.GetSortColumn(), -1);
  EXPECT_TRUE(board.pageRequests.empty());
}

// ---- the nine panes over a market

class NinePanesTest : public ::testing::Test, public zvtest::BoardFixture {
 protected:
  // Twelve Shanghai A stocks 600000-600011 plus one Shenzhen stock. Since 5 and 12 share no
  // factor, (i*5)%12 runs through 0..11 once each, so all twelve prices differ: i=1 gives 10.5,
  // i=7 gives 35%12 = 11 and so 11.1.
  void SetUp() override {
    for (int i = 0; i < 12; ++i) {
      // Codes are zero-padded to six digits: i=3 gives 600003, i=11 gives 600011.
      const int slot = Add("6000" + std::string(i < 10 ? "0" : "") + std::to_string(i), KIND_SH_A);
      (void)slot;
    }
    for (int i = 0; i < 12; ++i) {
      StockRecord* s = Find("6000" + std::string(i < 10 ? "0" : "") + std::to_string(i));
      s->prevClose = 10;
      s->price = 10 + 0.1f * static_cast<float>((i * 5) % 12);
      s->amount = 1000.0f * static_cast<float>(i);
    }
    Add("000001", KIND_SZ_A);
  }
  // Searches the Shanghai A kind only; the Shenzhen stock cannot be found through it.
  StockRecord* Find(const std::string& code) {
    StockRecord* r = nullptr;
    doc.m_stockData.FindStock(code.c_str(), r, KIND_SH_A);
    return r;
  }
  // Each hook records what the window asked for instead of doing it. serverData offers the `data`
  // buffer only after Answer has filled it. The lambdas capture the fixture, so the window must
  // not outlive it.
  CNinePaneWindow::Hooks Hooks() {
    CNinePaneWindow::Hooks h;
    h.requestNineShow = [this](int32_t id) { requestsSent.push_back(id); };
    h.serverData = [this]() -> const uint8_t* { return hasData ? data : nullptr; };
    h.showChart = [this](const std::string& code, int l) { charts.push_back(code + ":" + std::to_string(l)); };
    h.runShortCode = [this](int n) { shortCodes.push_back(n); };
    h.close = [this] { ++closes; };
    return h;
  }
  // Each block is 80 bytes of ten 8-byte codes, and entry e of block b starts at byte 80*b + 8*e:
  // block 0, entry 5 starts at byte 40. strncpy pads with zeros, so an empty string leaves an
  // empty slot.
  void Answer(int block, std::vector<const char*> codes) {
    for (size_t e = 0; e < codes.size(); ++e) std::strncpy(reinterpret_cast<char*>(data) + 80 * block + 8 * e, codes[e], 8);
    hasData = true;
  }
  uint8_t data[NINE_SHOW_DATA_BYTES] = {};
  bool hasData = false;
  std::vector<int32_t> requestsSent;
  std::vector<std::string> charts;
  std::vector<int> shortCodes;
  int closes = 0;
};

TEST_F(NinePanesTest, MarketRequestAnswerAndKeys) {
  CNinePaneWindow w(&doc, false);
  w.SetHooks(Hooks());
  w.resize(900, 600);
  // Market 81 sends request 1 and titles the window; until data arrives pane 0 lists the stocks in
  // code order.
  w.OnSetMarket(81);
  EXPECT_EQ(requestsSent, (std::vector<int32_t>{1}));
  EXPECT_EQ(zv::GbkToUtf8(w.TitleText()), "综合排名-上证A股");
  EXPECT_EQ(w.PaneCodes(0, 2), (std::vector<std::string>{"600000", "600001"}));  // code order until an answer
  // 600099 is not in the market and the two blank slots hold nothing, so the pane shows 600007,
  // 600003. After the flip it shows 600011, 600010, the entries written after the blanks.
  Answer(0, {"600007", "600099", "600003", "", "", "600011", "600010"});
  w.OnNineShowData();
  EXPECT_EQ(w.PaneCodes(0, 2), (std::vector<std::string>{"600007", "600003"}));
  w.FlipPaneOrder(0);
  EXPECT_EQ(w.PaneCodes(0, 2), (std::vector<std::string>{"600011", "600010"}));
  EXPECT_EQ(zv::GbkToUtf8(w.Pane(0).m_szTitle), "今日跌幅排名");
  // Kind 6 has no block: its pane is ranked from the records (turnover: all 0 here, so any
  // order, but every stock stays listed).
  w.OnRankKind(4, ID_NINE_RANK_FIRST + 6, 0);
  EXPECT_EQ(w.PaneCodes(4, 12).size(), 12u);
  EXPECT_EQ(NineRankColumnId(w.Pane(4).m_nKind), 5024);

  // Tab from pane 8 wraps to 0 keeping the row; Up on row 1 of pane 0 goes to row 5 of pane 6.
  w.SelectPane(8, false);
  w.Grid(8)->SetFocusCell(3, 0);
  QTest::keyClick(w.Grid(8), Qt::Key_Tab);
  EXPECT_EQ(w.SelectedPane(), 0);
  EXPECT_EQ(w.Grid(0)->GetFocusRow(), 3);
  w.Grid(0)->SetFocusCell(1, 0);
  QTest::keyClick(w.Grid(0), Qt::Key_Up);
  EXPECT_EQ(w.SelectedPane(), 6);
  EXPECT_EQ(w.Grid(6)->GetFocusRow(), 5);
  QTest::keyClick(w.Grid(6), Qt::Key_Return);
  ASSERT_EQ(charts.size(), 1u);
  // Return charts the focused stock: row 5 is index 4 of the pane's first five codes, and 10 is
  // the number passed with it.
  EXPECT_EQ(charts[0], w.PaneCodes(6, 5)[4] + ":10");
  QTest::keyClick(w.Grid(6), Qt::Key_Escape);
  EXPECT_EQ(closes, 1);
}

TEST_F(NinePanesTest, TypedCodes) {
  CNinePaneWindow w(&doc, false);
  w.SetHooks(Hooks());
  w.OnSetMarket(81);
  // Typed "85" switches to market 4 and sends request 6, leaving the window open.
  w.HandleTypedText("85");  // another market in place
  EXPECT_EQ(w.Market(), 4);
  EXPECT_EQ(requestsSent, (std::vector<int32_t>{1, 6}));
  EXPECT_EQ(closes, 0);
  // "03" is passed on as short code 3 and closes the window through the hook.
  w.HandleTypedText("03");  // back to the board, and the window goes
  EXPECT_EQ(shortCodes, (std::vector<int>{3}));
  EXPECT_EQ(closes, 1);
  w.OnSetMarket(81);
  w.HandleTypedText("600004");  // in the pane: focused, no chart
  EXPECT_TRUE(charts.empty());
  // Focus rows count the header, so row r holds the code at index r-1.
  EXPECT_EQ(w.PaneCodes(0, 12)[static_cast<size_t>(w.Grid(0)->GetFocusRow() - 1)], "600004");
  w.HandleTypedText("000001");  // another kind: its chart
  EXPECT_EQ(charts, (std::vector<std::string>{"000001:40"}));
}

// The inner scope destroys the dialog before the layout checks, so what the later window reads is
// what the dialog left behind.
TEST_F(NinePanesTest, DialogCloseStopsTheRankingAndKeepsTheLayout) {
  {
    CNineShowDlg dlg(&doc);
    dlg.SetHooks(Hooks());
    dlg.OnSetMarket(89);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle().toStdString(), "综合排名-板块指数");
    // Sets pane 0 to the last ranking kind with 15 minutes; the new window's pane 0 title shows
    // this choice was kept.
    dlg.Panes()->OnRankKind(0, ID_NINE_RANK_LAST, 15);
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    // Market 89 sends request 12 and closing sends -1, which stops the server ranking.
    EXPECT_EQ(requestsSent, (std::vector<int32_t>{12, -1}));
  }
  EXPECT_EQ(doc.m_sysCfg.reportLayout.nineMarker, REPORT_LAYOUT_MARKER);
  CNinePaneWindow again(&doc, false);
  EXPECT_EQ(zv::GbkToUtf8(again.Pane(0).m_szTitle), "十五分钟涨幅排名");
}

TEST_F(NinePanesTest, RenderedPanesShowTitlesAndRows) {
  CNinePaneWindow w(&doc, false);
  w.SetHooks(Hooks());
  w.OnSetMarket(81);
  const QImage image = w.Render(900, 600);
  ASSERT_FALSE(image.isNull());
  const char* out = std::getenv("ZORVAN_RENDER_OUT");
  if (out) image.save(QString::fromUtf8(out) + "/ninepanes.png");
  // A title bar is the grey box; below it the grid's board background.
  EXPECT_EQ(image.pixelColor(5, 5), QColor(192, 192, 192));
  EXPECT_EQ(image.pixelColor(305, 5), QColor(192, 192, 192));
  // Raised: white top and left edges, black bottom and right ones, one pixel inside the box
  // that starts a pixel above and left of the title bar (0, 0, 300, 22).
  EXPECT_EQ(image.pixelColor(5, 0), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(0, 5), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(5, 21), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(899, 5), QColor(Qt::black));  // the next pane covers the others
}

// The window of its own ranks every pane from the records; each pane's value column must read
// in the pane's order, both ways, though the quotes carry other per-minute values, another
// volume ratio (here in the opposite order) and the minutes reach back past the pane's span.
TEST_F(NinePanesTest, LocalPanesShowTheValueTheyRankBy) {
  // M is the current minute. a = (i*7)%12+1 and b = (i*5+3)%12+1 each run through 1..12 once,
  // since 7 and 5 share no factor with 12, so every derived value differs between stocks: i=0
  // gives a=1, b=4; i=1 gives a=8, b=9.
  const int M = 30;
  doc.m_tradeTime.curMinute[0] = M;
  for (int i = 0; i < 12; ++i) {
    const std::string code = "6000" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    StockRecord* s = Find(code);
    const float a = static_cast<float>((i * 7) % 12 + 1), b = static_cast<float>((i * 5 + 3) % 12 + 1);
    s->open = 10;
    s->high = s->price + 0.05f * a;
    s->low = 10 - 0.02f * b;
    s->volume = 1000 * a;
    s->avgVolume5 = 240000;
    s->outerVolume = 80 * b;
    s->innerVolume = s->volume - s->outerVolume;
    s->totalBidVolume = 100 * a;
    s->totalAskVolume = 100 * b;
    for (int j = 0; j <= M; ++j)
      s->minutes[j] = {10 + 0.002f * static_cast<float>(j) * b, 30.0f * a * static_cast<float>(j + 1),
                       3000.0f * b * static_cast<float>(j + 1)};
    // The quotes' own values, ordered by code.
    s->volumeRatio = 0.1f * static_cast<float>(i);
    s->spanAmount = 10000.0f * static_cast<float>(i);
    s->spanTurnover = 0.1f * static_cast<float>(i);
    s->riseSpeed = 0.001f * static_cast<float>(i);
    // The base record must exist before its tradable share count is set; the assertion stops the
    // test before a null is used.
    ASSERT_NE(Base(doc.m_stockData.SlotOf(s)), nullptr);
    Base(doc.m_stockData.SlotOf(s))->fin.tradableAShares = 100;
  }
  CNinePaneWindow w(&doc, true);
  w.SetHooks(Hooks());
  w.resize(900, 600);
  w.OnSetMarket(81);
  // Reads the value column (column 3) of all twelve data rows as numbers; every cell must have
  // text.
  auto column = [&w](int pane) {
    std::vector<double> values;
    for (int r = 1; r <= 12; ++r) {
      CGridCellData cell;
      EXPECT_TRUE(w.Grid(pane)->FillCell(cell, r, 3));
      EXPECT_FALSE(cell.text.empty());
      values.push_back(std::strtod(cell.text.c_str(), nullptr));
    }
    return values;
  };
  for (int pane = 0; pane < NINE_PANES; ++pane) {
    SCOPED_TRACE(zv::GbkToUtf8(w.Pane(pane).m_szTitle));
    ASSERT_EQ(w.PaneCodes(pane, 20).size(), 12u);
    const std::vector<double> largest = column(pane);
    // Sorting the reversed sequence ascending means the column reads largest first.
    EXPECT_TRUE(std::is_sorted(largest.rbegin(), largest.rend())) << ::testing::PrintToString(largest);
    EXPECT_NE(largest.front(), largest.back());  // the fixture gives every pane values that differ
    // The top row shows its stock's own value, in the column's unit.
    const NineShowPane& p = w.Pane(pane);
    StockRecord* top = Find(w.PaneCodes(pane, 1)[0]);
    // Each kind's value appears in its own unit, so the computed value is scaled before comparing.
    // The tolerance 0.006 allows for the two-decimal display rounding.
    const double scale = p.m_nKind == 0 || p.m_nKind == 8 ? 0.0001 : p.m_nKind == 1 || p.m_nKind == 2 || p.m_nKind == 5 ? 100 : 1;
    EXPECT_NEAR(largest.front(), NineLocalValue(*top, doc.m_stockData.LinkedBaseInfo(top), p.m_nKind, M, p.m_nMinutes) * scale,
                0.006);
    // Each pane is flipped to check the ascending order and then flipped back, so every pane stays
    // in its first order.
    w.FlipPaneOrder(pane);
    const std::vector<double> smallest = column(pane);
    EXPECT_TRUE(std::is_sorted(smallest.begin(), smallest.end())) << ::testing::PrintToString(smallest);
    w.FlipPaneOrder(pane);
  }
  if (const char* out = std::getenv("ZORVAN_RENDER_OUT")) w.Render(900, 600).save(QString::fromUtf8(out) + "/ninepanes_local.png");
}

// ---- the big-order dialog

class BigBillTest : public ::testing::Test, public zvtest::BoardFixture {
 protected:
  Prompts prompts;
};

TEST_F(BigBillTest, RangeSurvivesClosingAndKeepsTheEventsShown) {
  Add("600000", KIND_SH_A);
  Add("600001", KIND_SH_A);
  // An empty range file means the dialog adds no default range, so monitoring comes only from the
  // entries added below.
  ASSERT_TRUE(WriteBigBillFile(zv::StorePath("cfg\\BigBill.ini"), {}));  // a range the user emptied
  {
    // The seed store is destroyed before the dialog opens, yet its 120 events are shown, so they
    // outlast the object that wrote them.
    CRhsData seed;
    for (int i = 0; i < 120; ++i) {
      RhsEventRecord* e = nullptr;
      ASSERT_TRUE(seed.AllocEvent(e));
      std::strcpy(e->code, "600000");
    }
  }
  CRhsData* attached = nullptr;
  CBigBillDlg::Hooks hooks;
  hooks.attachStore = [&](CRhsData* s) { attached = s; };
  auto* dlg = new CBigBillDlg(&doc, hooks);
  EXPECT_EQ(dlg->ShownCount(), 120);
  // The grid has room for 220 rows while 120 events are shown.
  EXPECT_EQ(dlg->RowCapacity(), 220);
  EXPECT_EQ(attached, dlg->Store());
  EXPECT_EQ(dlg->Grid()->Store(), dlg->Store());
  EXPECT_EQ(dlg->Store()->Header()->monitoring, 1);
  // A second identical entry and an entry of kind 3 are refused; the kind-12 entry is accepted,
  // giving the two saved entries.
  EXPECT_TRUE(dlg->AddRangeEntry({~KIND_SH_A, "600001"}));
  EXPECT_FALSE(dlg->AddRangeEntry({~KIND_SH_A, "600001"}));  // no second row
  EXPECT_FALSE(dlg->AddRangeEntry({3, "x"}));                // Shenzhen indices never
  EXPECT_TRUE(dlg->AddRangeEntry({12, zv::Utf8ToGbk("板块指数")}));
  // Closing detaches the store through the hook and from the grid, so neither holds a pointer into
  // it after the dialog is deleted.
  EXPECT_TRUE(dlg->CloseNow());
  EXPECT_EQ(attached, nullptr);
  EXPECT_EQ(dlg->Grid()->Store(), nullptr);
  delete dlg;
  std::vector<BigBillEntry> saved;
  ASSERT_EQ(ReadBigBillFile(zv::StorePath("cfg\\BigBill.ini"), saved), BigBillRead::Ok);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].data, ~KIND_SH_A);
  // With the flags cleared, 600001 being flagged again proves the reopened dialog applies the
  // saved range.
  doc.m_stockData.ClearMonitorFlags();
  CBigBillDlg reopened(&doc);
  StockRecord* r = nullptr;
  ASSERT_TRUE(doc.m_stockData.FindStock("600001", r, KIND_SH_A));
  EXPECT_EQ(r->monitorFlag, 1);
  EXPECT_EQ(reopened.RangeEntries().size(), 2u);
}

// The first opening (no range file yet) watches the two A-share lists, so live big orders show
// at once; a range the user emptied stays empty.
TEST_F(BigBillTest, TheFirstOpeningWatchesTheAShareLists) {
  // With no range file, the dialog watches the Shanghai and Shenzhen A lists; the B share stays
  // unmonitored.
  const int sh = Add("600000", KIND_SH_A), sz = Add("000001", KIND_SZ_A), b = Add("900901", KIND_SH_B);
  {
    CBigBillDlg dlg(&doc);
    const std::vector<BigBillEntry> range = dlg.RangeEntries();
    ASSERT_EQ(range.size(), 2u);
    EXPECT_EQ(range[0].data, KIND_SH_A);
    EXPECT_EQ(range[1].data, KIND_SZ_A);
    EXPECT_EQ(Stock(sh)->monitorFlag, 1);
    EXPECT_EQ(Stock(sz)->monitorFlag, 1);
    EXPECT_EQ(Stock(b)->monitorFlag, 0);
    // A trade over the threshold at the ask is an event of the live feed.
    Stock(sh)->volume = 1000;
    Stock(sh)->ask[0] = {10.5f, 50};
    QuoteRecord q{};
    q.volume = 1300;
    q.price = 10.5f;
    dlg.Store()->DetectBigOrders(*Stock(sh), q, 0, static_cast<int32_t>(zv::Clock().Now()));
    dlg.OnTimer();
    EXPECT_EQ(dlg.ShownCount(), 1);
    // Every heading and the event's texts fit their columns whole (the code's first digit too).
    CGridCtrl* grid = dlg.Grid();
    const QFontMetrics fm(grid->GetGridFont());
    for (int row : {0, 1})
      for (int c = 0; c < 7; ++c) {
        const QString text = zv::UiText(grid->GetItemText(row, c));
        // Each text plus two pixels and both cell margins must fit the column width; both the
        // header row and the event row are checked.
        EXPECT_LE(fm.horizontalAdvance(text) + 2 + 2 * grid->CellMargin(), grid->GetColumnWidth(c))
            << text.toStdString();
      }
  }
  // An empty file is kept as the user's choice: the reopened dialog has no entries and sets no
  // flags.
  ASSERT_TRUE(WriteBigBillFile(zv::StorePath("cfg\\BigBill.ini"), {}));
  doc.m_stockData.ClearMonitorFlags();
  CBigBillDlg again(&doc);
  EXPECT_TRUE(again.RangeEntries().empty());
  EXPECT_EQ(Stock(sh)->monitorFlag, 0);
}

// The extraction runs under the data-receiving window: its caption, the bar alone, and no
// closing it until the extraction ends.
TEST_F(BigBillTest, ExtractionShowsTheDataReceivingWindow) {
  Add("600000", KIND_SH_A);
  Add("600001", KIND_SH_A);
  CBigBillDlg dlg(&doc);
  bool probed = false, shown = false, statusShown = true, barShown = false, keptOpen = false;
  int canClose = -1;
  QString title;
  // Refresh blocks until the extraction ends, so the probe is queued first and runs from inside it
  // while the window is open. If the window is not found, `probed` stays false and the test fails.
  QTimer::singleShot(0, &dlg, [&] {
    auto* w = dlg.findChild<CDataRecvDlg*>();
    if (!w) return;
    probed = true;
    shown = w->isVisible();
    title = w->windowTitle();
    canClose = w->CanClose();
    statusShown = w->findChild<QLabel*>(QStringLiteral("1001"))->isVisibleTo(w) ||
                  w->findChild<QLabel*>(QStringLiteral("1003"))->isVisibleTo(w);
    barShown = w->findChild<QProgressBar*>(QStringLiteral("1000"))->isVisibleTo(w);
    // Closing must be refused while the extraction runs; the window stays visible and a prompt
    // explains why.
    w->close();
    keptOpen = w->isVisible();
  });
  dlg.Refresh();
  ASSERT_TRUE(probed);
  EXPECT_TRUE(shown);
  EXPECT_EQ(title, QString::fromUtf8("当天明细数据提取"));
  EXPECT_EQ(canClose, 0);
  EXPECT_FALSE(statusShown);
  EXPECT_TRUE(barShown);
  EXPECT_TRUE(keptOpen);
  ASSERT_FALSE(prompts.asked.empty());
  EXPECT_EQ(prompts.asked.back(), "不能关闭数据接收窗口!");
  EXPECT_EQ(dlg.findChild<CDataRecvDlg*>(), nullptr);  // closed and gone once done
  EXPECT_FALSE(dlg.Computing());
}

// Thousands of new events (the end of an extraction) bring the newest into view in one move:
// line by line, every step walked the rows above it and the window hung for minutes.
TEST_F(BigBillTest, ManyNewEventsScrollTheListInOneMove) {
  Add("600000", KIND_SH_A);
  // The dialog is shown and exposed so the grid has a real viewport and scroll bar to move.
  CBigBillDlg dlg(&doc);
  dlg.resize(900, 600);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  const int n = 3000;
  for (int i = 0; i < n; ++i) {
    RhsEventRecord* e = nullptr;
    ASSERT_TRUE(dlg.Store()->AllocEvent(e));
    std::strcpy(e->code, "600000");
  }
  // Counts scroll bar changes: all 3000 events must produce a single move.
  QSignalSpy moves(dlg.Grid()->verticalScrollBar(), &QScrollBar::valueChanged);
  dlg.OnTimer();
  EXPECT_EQ(dlg.ShownCount(), n);
  EXPECT_EQ(moves.count(), 1);
  const CGridCellSpan shown = dlg.Grid()->GetVisibleCellRange();
  // With n = 3000 the first visible row is 2991 and the view reaches at least row 3000, the newest
  // event.
  EXPECT_EQ(shown.minRow, 1 + n - 10);
  EXPECT_GE(shown.maxRow, n);
}

TEST_F(BigBillTest, RefreshRulesTheTimerAndLocate) {
  Add("600000", KIND_SH_A);
  std::vector<std::string> charts;
  CBigBillDlg::Hooks hooks;
  hooks.showChart = [&](const std::string& code, int l) { charts.push_back(code + ":" + std::to_string(l)); };
  CBigBillDlg dlg(&doc, hooks);
  const int32_t now = static_cast<int32_t>(zv::Clock().Now());
  // The start time is three days after the end time, so Refresh refuses with a prompt and starts
  // nothing.
  dlg.SetHistory(true, now, now - 3 * 86400);
  dlg.Refresh();
  ASSERT_FALSE(prompts.asked.empty());
  EXPECT_EQ(prompts.asked.back(), "历史大单提取开始时间不能大于结束时间!");
  EXPECT_FALSE(dlg.Computing());
  // Live events appear on the timer; a paused grid waits.
  StockRecord* s = nullptr;
  ASSERT_TRUE(doc.m_stockData.FindStock("600000", s, KIND_SH_A));
  s->volume = 1000;
  s->ask[0] = {10.5f, 50};
  QuoteRecord q{};
  q.volume = 1300;
  q.price = 10.5f;
  // While paused, the event stays in the store and is only shown by the first timer tick after
  // resuming.
  dlg.SetPaused(true);
  dlg.Store()->DetectBigOrders(*s, q, 0, now);
  dlg.OnTimer();
  EXPECT_EQ(dlg.ShownCount(), 0);
  dlg.SetPaused(false);
  dlg.OnTimer();
  EXPECT_EQ(dlg.ShownCount(), 1);
  // Two data rows: the header plus the one event.
  EXPECT_EQ(dlg.Grid()->GetDataRowCount(), 2);
  EXPECT_TRUE(dlg.StatisticsText().startsWith(QString::fromUtf8("成交大单统计:")));
  if (const char* out = std::getenv("ZORVAN_RENDER_OUT")) dlg.grab().save(QString::fromUtf8(out) + "/bigbill.png");
  // Locating the event: its stock becomes current and its chart opens.
  dlg.Locate(1);
  EXPECT_EQ(charts, (std::vector<std::string>{"600000:10"}));
  EXPECT_EQ(doc.m_curStockCode, "600000");
  // There is no second event, so Locate(2) opens no chart.
  dlg.Locate(2);  // no such event
  EXPECT_EQ(charts.size(), 1u);
}

TEST(StatParams, ValidationRules) {
  // In non-share mode the good set passes. The same numbers are refused in share mode, where every
  // parameter must lie between 0 and 1.
  const float good[17] = {100, 100, 100, 100, 5000, 5000, 5000, 5000, 10, 30, 50, 70, 90, 110, 130, 150, 170};
  EXPECT_EQ(CStatParamDlg::Validate(good, false), "");
  EXPECT_EQ(CStatParamDlg::Validate(good, true), "选取股本时,输入的参数不能大于1或小于0!");
  struct Case {
    int field;
    float value;
    const char* message;
  } cases[] = {{2, -1, "选取参数时,输入参数不能为负数!"},
               {5, 100, "选取参数范围时,前参数不能大于后参数!"},
               {8, -5, "在选取统计分类参数时,参数不能负数!"},
               {12, 50, "在选取统计成交分类参数时,前输入参数不能大于后输入参数!"}};
  for (const Case& c : cases) {
    float f[17];
    std::memcpy(f, good, sizeof f);
    f[c.field] = c.value;
    EXPECT_EQ(CStatParamDlg::Validate(f, false), c.message) << c.field;
  }
}

TEST_F(BigBillTest, ThresholdAnswerReachesTheStore) {
  CRhsData store(zv::StorePath("cfg\\rhs.dat"));
  StatParamSet lots, percent;
  store.GetHandThresholds(lots.lower, lots.upper, lots.bounds);
  store.GetShareThresholds(percent.lower, percent.upper, percent.bounds);
  // Applying the store's own values reports no change.
  EXPECT_FALSE(CBigBillDlg::ApplyThresholds(store, lots, percent, 0));
  // Changing the tenth bound is written to the header but still reports no change, because it does
  // not affect the statistics.
  lots.bounds[9] = 999;  // the tenth bound takes no part in the statistics
  EXPECT_FALSE(CBigBillDlg::ApplyThresholds(store, lots, percent, 0));
  EXPECT_EQ(store.Header()->handBounds[9], 999.0f);
  percent.upper[3] = 0.04f;
  // A new share threshold reports a change once; applying the same values again reports none.
  // Changing the mode to 1 reports a change and is stored.
  EXPECT_TRUE(CBigBillDlg::ApplyThresholds(store, lots, percent, 0));
  EXPECT_FALSE(CBigBillDlg::ApplyThresholds(store, lots, percent, 0));
  EXPECT_TRUE(CBigBillDlg::ApplyThresholds(store, lots, percent, 1));
  EXPECT_EQ(store.Header()->mode, 1);
  EXPECT_EQ(store.Header()->maxShare[3], 0.04f);
}

}  // namespace
