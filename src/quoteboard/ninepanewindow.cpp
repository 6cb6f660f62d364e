/*
 * A three-by-three board of ranking grids over one market, in a local form or a dialog form chosen
 * by m_bLocal. Each pane has a NineShowPane (kind, minute span, order, title and rects) loaded
 * from and stored to the document's report layout, plus its own copy of the market's rows.
 * FillPaneRows copies the market into pane 0's rows and then into the others, and RankPane
 * reorders one pane, either locally or from the served block. Keys and clicks on the grids come
 * through eventFilter, while the title bars take the order flip and the context menu. m_hooks open
 * charts, ask spans, run short codes and close the window.
 */
#include "quoteboard/ninepanewindow.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <cstring>

#include "controls/draw/effectdc.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "datastore/quotes/boardcolumns.h"
#include "datastore/quotes/colouritems.h"
#include "datastore/stockkind.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "quoteboard/boardcells.h"
#include "quoteboard/rankgridctrl.h"

namespace {

constexpr int kTitleHeight = 22;
constexpr int kDialogRows = 6;  // the header and five data rows

QFont FaceFont(int pixels) {
  QFont f;
  f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
  f.setPixelSize(pixels);
  f.setWeight(QFont::Normal);
  return f;
}

}  // namespace

CNinePaneWindow::CNinePaneWindow(CPlimoDoc* doc, bool local, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_bLocal(local) {
  setFont(FaceFont(14));
  NineShowPane panes[NINE_PANES];
  // Without a document, the default layout is used and nothing is stored back.
  if (m_doc) LoadNineLayout(m_doc->m_sysCfg.reportLayout, panes);
  else DefaultNineLayout(panes);
  for (int i = 0; i < NINE_PANES; ++i) m_panes[static_cast<size_t>(i)] = panes[i];
  for (int i = 0; i < NINE_PANES; ++i) {
    auto* g = new CRankGridCtrl(this);
    m_grids[static_cast<size_t>(i)] = g;
    // Only the local form scrolls vertically; the dialog has a fixed five data rows.
    if (!m_bLocal) g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->EnableTitleTips(false);
    SetupPaneGrid(g);
    g->SetListMode(true);
    g->SetDataSource(m_doc, nullptr, nullptr);
    for (int r = 0; r <= 5; ++r) g->SetRowHeight(r, 23);
    g->SetEditable(false);
    g->SetRowResize(false);
    g->m_allowColumnResize = false;
    g->m_sortOnHeaderClick = false;
    g->SetMinuteSpan(m_panes[static_cast<size_t>(i)].m_nMinutes);
    SetPaneColumns(i);
    g->SetDataRowCount(2);
    if (!m_bLocal) g->SetRowCount(5);
    g->SetShowsRankKey(m_bLocal);
    g->installEventFilter(this);
    g->viewport()->installEventFilter(this);
    connect(g, &CRankGridCtrl::nineSyncStock, this, &CNinePaneWindow::OnNineSyncStock);
  }
  // A hidden line edit takes typed codes and short numbers; Return hides it and passes its GBK
  // text to HandleTypedText.
  m_typing = new QLineEdit(this);
  m_typing->hide();
  connect(m_typing, &QLineEdit::returnPressed, this, [this] {
    const std::string text = zv::GbkText(m_typing->text());
    m_typing->hide();
    HandleTypedText(text);
  });
  SelectPane(0, false);
}

CNinePaneWindow::~CNinePaneWindow() {
  StoreLayout();
  // The dialog form reports kind -1 through requestNineShow on closing, just as OnSetMarket
  // reports the market's kind.
  if (!m_bLocal && m_hooks.requestNineShow) m_hooks.requestNineShow(-1);
}

void CNinePaneWindow::StoreLayout() {
  if (!m_doc) return;
  NineShowPane panes[NINE_PANES];
  for (int i = 0; i < NINE_PANES; ++i) panes[i] = m_panes[static_cast<size_t>(i)];
  StoreNineLayout(m_doc->m_sysCfg.reportLayout, panes);
}

int CNinePaneWindow::MarketKind() const {
  // The two forms number their markets through different tables, so the same m_nMarket can mean
  // different kinds.
  return m_bLocal ? NineViewMarketKind(m_nMarket) : NineDialogMarket(m_nMarket).kind;
}

std::string CNinePaneWindow::TitleText() const {
  return zv::Utf8ToGbk(m_bLocal ? std::string("特别报道") : std::string("综合排名-") + NineDialogMarket(m_nMarket).suffix);
}

void CNinePaneWindow::SetupPaneGrid(CRankGridCtrl* g) {
  // OnSettingsChanged recolours every grid made so far, this one included, and skips the empty
  // slots of those not yet made.
  g->SetRowCount(20);
  g->SetColumnCount(4);
  g->SetFixedRowCount(1);
  g->SetFixedColumnCount(0);
  OnSettingsChanged();
  g->SetGridFont(FaceFont(12));
}

void CNinePaneWindow::OnSettingsChanged() {
  if (!m_doc) return;
  const uint32_t* c = m_doc->m_sysCfg.colors.colors;
  for (CRankGridCtrl* g : m_grids) {
    if (!g) continue;
    g->SetColours(c[CI_BOARD_BACKGROUND], c[CI_BOARD_LINE], c[CI_BOARD_HIGHLIGHT]);
    g->SetFixedBkColor(c[CI_BOARD_BACKGROUND]);
    g->SetOutsideColour(c[CI_BOARD_BACKGROUND]);
    g->m_gridColour = c[CI_BOARD_BACKGROUND];
    g->viewport()->update();
  }
}

void CNinePaneWindow::SetPaneColumns(int i) {
  CRankGridCtrl* g = m_grids[static_cast<size_t>(i)];
  const int kind = m_panes[static_cast<size_t>(i)].m_nKind;
  const uint32_t text = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
  g->SetColumnInfo(0, DT_RIGHT | text, zv::Utf8ToGbk("排名"), COL_ROW_NUMBER, 0);
  g->SetColumnInfo(1, DT_CENTER | text, zv::Utf8ToGbk("股票名称"), COL_NAME, 0);
  g->SetColumnInfo(2, DT_RIGHT | text, zv::Utf8ToGbk("最新价"), COL_PRICE, 0);
  // Columns 0..2 are the same in each pane; only the fourth follows the pane's ranking kind, with
  // its own caption and column id.
  g->SetColumnInfo(3, DT_RIGHT | text, NineRankColumnCaption(kind), NineRankColumnId(kind), 0);
}

bool CNinePaneWindow::AllocPaneRows(int count) {
  // Rows only grow, so a smaller count keeps the buffers. Growing resets every pane's rows to
  // zeroed records and repoints each m_pRows, because the vectors' storage has moved.
  if (m_nRowCapacity >= count) return true;
  for (auto& rows : m_rows) rows.assign(static_cast<size_t>(count), ReportRowRecord{});
  m_nRowCapacity = count;
  for (size_t i = 0; i < m_panes.size(); ++i) m_panes[i].m_pRows = m_rows[i].data();
  return true;
}

void CNinePaneWindow::FillPaneRows(int kind) {
  if (!m_doc) return;
  CRealTimeData& table = m_doc->m_stockData;
  const int total = std::max(table.GetStockCount(kind), 0);
  std::vector<StockIndexEntry> entries(static_cast<size_t>(total));
  // The row count is the market's stock count capped by the allocated capacity, and nothing shows
  // if the kind's list cannot be read. For example, 1500 stocks with capacity 1480 fill 1480 rows.
  const int got = total > 0 && table.GetKindStocks(entries.data(), kind) ? std::min(total, m_nRowCapacity) : 0;
  m_nRowCount = got;
  // The table's capacity is remembered so RankPane can tell when the table has grown and its
  // record pointers have moved.
  m_nFillCapacity = table.GetCapacity();
  for (int r = 0; r < got; ++r) {
    ReportRowRecord& row = m_rows[0][static_cast<size_t>(r)];
    row = ReportRowRecord{};
    row.stock = table.RecordOf(entries[static_cast<size_t>(r)]);
    // Copying sizeof code − 1 bytes leaves the zeroed last byte as the terminator.
    std::memcpy(row.code, entries[static_cast<size_t>(r)].code, sizeof row.code - 1);
  }
  // Every pane starts from the same rows in table order, and each is then ranked in its own copy.
  for (size_t p = 1; p < m_rows.size(); ++p)
    for (int r = 0; r < got; ++r) m_rows[p][static_cast<size_t>(r)] = m_rows[0][static_cast<size_t>(r)];
  for (size_t i = 0; i < m_grids.size(); ++i) {
    CRankGridCtrl* g = m_grids[i];
    // The local form shows at least 10 rows plus 5 spare; the dialog form has the header and five
    // data rows.
    g->SetRowCount(m_bLocal ? std::max(got, 10) + 5 : kDialogRows);
    for (int r = 0; r < g->GetRowCount(); ++r) g->SetRowHeight(r, 23);
    g->SetRowSource(m_rows[i].empty() ? nullptr : m_rows[i].data());
    // got + 1 counts the header row, so an empty market leaves a count of 1.
    g->SetDataRowCount(got + 1);
    g->SetVScrollPos(0);
    g->SetFocusCell(1, 0);
    g->viewport()->update();
  }
  SelectPane(m_nSelPane, true);
  m_bFilling = true;  // the fill is the market as it stands: no ranking fills again
  for (int i = 0; i < NINE_PANES; ++i) RankPane(i);
  m_bFilling = false;
}

int CNinePaneWindow::CurrentMinute() const {
  // The minute comes from the first row's stock, so all panes rank at one market minute; with no
  // rows it is 0.
  if (!m_doc || m_nRowCount == 0 || !m_rows[0][0].stock) return 0;
  return BoardCurrentMinute(*m_doc, *m_rows[0][0].stock);
}

void CNinePaneWindow::RankPane(int i, bool redraw) {
  if (!m_doc) return;
  const int K = MarketKind();
  CRealTimeData& table = m_doc->m_stockData;
  // A market that gained stocks, or a table that grew (its records moved), is filled again;
  // the fill ranks every pane.
  if (!m_bFilling && (m_nRowCount < table.GetStockCount(K) || m_nFillCapacity != table.GetCapacity())) {
    // A grown table with the same stock count keeps its buffers and is only refilled.
    if (AllocPaneRows(table.GetStockCount(K))) FillPaneRows(K);
    return;
  }
  NineShowPane& pane = m_panes[static_cast<size_t>(i)];
  ReportRowRecord* rows = m_rows[static_cast<size_t>(i)].data();
  const int n = m_nRowCount;
  if (n > 0) {
    const uint8_t* data = m_hooks.serverData ? m_hooks.serverData() : nullptr;
    // The local form, or a kind with no served block, ranks from the table's records. Otherwise
    // ranking needs the server's data, and without it the pane keeps its last order.
    if (m_bLocal || NineServedBlock(pane.m_nKind) < 0) {
      CRealTimeData* t = &table;
      RankPaneLocally(rows, n, pane, CurrentMinute(),
                      [t](const StockRecord& s) -> const BaseInfoRecord* { return t->LinkedBaseInfo(&s); });
    } else if (data) {
      RankPaneByServer(rows, n, pane, data);
    }
  }
  if (redraw) m_grids[static_cast<size_t>(i)]->viewport()->update();
}

void CNinePaneWindow::OnSetMarket(int shortCode) {
  // A short code with no market in this form is ignored, as is any call without a document.
  const int index = NineMarketIndex(shortCode, m_bLocal);
  if (index < 0 || !m_doc) return;
  m_nMarket = index;
  emit titleChanged(zv::UiText(TitleText()));
  const int kind = MarketKind();
  const int count = m_doc->m_stockData.GetStockCount(kind);
  // The row count is zeroed first, so an empty market shows only the header and FocusStock finds
  // nothing.
  m_nRowCount = 0;
  if (count > 0 && AllocPaneRows(count)) {
    FillPaneRows(kind);
  } else {
    for (CRankGridCtrl* g : m_grids) {
      g->SetDataRowCount(1);
      g->viewport()->update();
    }
  }
  if (!m_bLocal && m_hooks.requestNineShow) m_hooks.requestNineShow(kind);
}

bool CNinePaneWindow::FocusStock(std::string& code, int& kind) const {
  const CRankGridCtrl* g = m_grids[static_cast<size_t>(m_nSelPane)];
  const int r = g->GetFocusRow();
  // Grid row r is data row r − 1; row 0 is the header, and a data-row count of 1 means there are
  // no data rows.
  if (r < 1 || r - 1 >= m_nRowCount || g->GetDataRowCount() == 1) return false;
  const ReportRowRecord& row = m_rows[static_cast<size_t>(m_nSelPane)][static_cast<size_t>(r - 1)];
  if (!row.stock || !row.code[0]) return false;
  code = row.code;
  kind = row.stock->kind;
  return true;
}

void CNinePaneWindow::OnNineShowData() {
  std::string code;
  int kind = -1;
  // The focused stock is read before reranking moves it. Afterwards each other pane finds it, then
  // the selected pane last.
  const bool keep = m_bSync && FocusStock(code, kind);
  // In the local form, RankPane skips the redraw while synchronised; in the dialog form it always
  // redraws.
  for (int i = 0; i < NINE_PANES; ++i) RankPane(i, m_bLocal ? !m_bSync : true);
  if (!keep) return;
  for (int i = 0; i < NINE_PANES; ++i)
    if (i != m_nSelPane) FindStockInPane(i, code, kind);
  FindStockInPane(m_nSelPane, code, kind);
}

bool CNinePaneWindow::FindStockInPane(int i, const std::string& code, int kind) {
  CRankGridCtrl* g = m_grids[static_cast<size_t>(i)];
  // The rows hold only the current market's kind, so a stock of another kind is not looked for.
  if (kind != MarketKind()) return false;
  const std::vector<ReportRowRecord>& rows = m_rows[static_cast<size_t>(i)];
  for (int r = 0; r < m_nRowCount; ++r) {
    if (!rows[static_cast<size_t>(r)].stock || code != rows[static_cast<size_t>(r)].code) continue;
    g->ScrollRowIntoView(r + 1, true);
    g->SetFocusCell(r + 1, 0);
    g->viewport()->update();
    return true;
  }
  return false;
}

void CNinePaneWindow::OnNineSyncStock() {
  std::string code;
  int kind = -1;
  if (!m_bSync || !FocusStock(code, kind)) return;
  for (int i = 0; i < NINE_PANES; ++i)
    if (i != m_nSelPane) FindStockInPane(i, code, kind);
  FindStockInPane(m_nSelPane, code, kind);
}

void CNinePaneWindow::OnNineSync() {
  m_bSync = !m_bSync;
  if (m_bSync) {
    OnNineSyncStock();
  } else {
    // Leaving sync sends every pane but the selected one back to its first data row.
    for (int i = 0; i < NINE_PANES; ++i) {
      if (i == m_nSelPane) continue;
      m_grids[static_cast<size_t>(i)]->SetFocusCell(1, 0);
      m_grids[static_cast<size_t>(i)]->ScrollRowIntoView(1, true);
      m_grids[static_cast<size_t>(i)]->viewport()->update();
    }
  }
  for (CRankGridCtrl* g : m_grids) {
    g->SetSyncMode(m_bSync);
    g->viewport()->update();
  }
}

void CNinePaneWindow::SelectPane(int i, bool scroll) {
  if (i < 0 || i >= NINE_PANES) return;
  for (CRankGridCtrl* g : m_grids)
    if (g->IsPaneSelected()) {
      g->SetPaneSelected(false);
      g->viewport()->update();
    }
  m_nSelPane = i;
  CRankGridCtrl* g = m_grids[static_cast<size_t>(i)];
  g->SetPaneSelected(true);
  g->setFocus();
  if (scroll && g->GetFocusRow() > 0) g->ScrollRowIntoView(g->GetFocusRow(), true);
  g->viewport()->update();
}

void CNinePaneWindow::OnRankKind(int i, int command, int minutes) {
  // The command must be one of the 12 ranking commands counted from ID_NINE_RANK_FIRST; its offset
  // becomes the pane's kind.
  if (i < 0 || i >= NINE_PANES || command < ID_NINE_RANK_FIRST || command >= ID_NINE_RANK_FIRST + 12) return;
  NineShowPane& pane = m_panes[static_cast<size_t>(i)];
  pane.m_nKind = command - ID_NINE_RANK_FIRST;
  // A whole-day kind ranks today. A minute kind defaults to 5 and takes the given span, clearing
  // m_bToday, only within 1..60; for example, minutes 0 keeps 5 and leaves m_bToday as it was.
  if (!NineIsMinuteKind(pane.m_nKind)) {
    pane.m_bToday = 1;
  } else {
    pane.m_nMinutes = 5;
    if (minutes >= 1 && minutes <= 60) {
      pane.m_nMinutes = minutes;
      pane.m_bToday = 0;
    }
  }
  // A new kind starts largest first, which draws the down arrow.
  pane.m_bAscending = 0;
  BuildPaneTitle(pane);
  m_grids[static_cast<size_t>(i)]->SetMinuteSpan(pane.m_nMinutes);
  SetPaneColumns(i);
  RankPane(i);
  StoreLayout();
  update();
}

void CNinePaneWindow::OnInterval(int i, int minutes) {
  if (i < 0 || i >= NINE_PANES) return;
  NineShowPane& pane = m_panes[static_cast<size_t>(i)];
  // A span outside 1..60 leaves the pane unchanged, but the grid is still given the pane's span.
  if (minutes >= 1 && minutes <= 60) {
    pane.m_nMinutes = minutes;
    BuildPaneTitle(pane);
    StoreLayout();
    update();
  }
  m_grids[static_cast<size_t>(i)]->SetMinuteSpan(pane.m_nMinutes);
}

void CNinePaneWindow::FlipPaneOrder(int i) {
  if (i < 0 || i >= NINE_PANES) return;
  NineShowPane& pane = m_panes[static_cast<size_t>(i)];
  // The layout is not stored here, so the new order reaches it at the next StoreLayout, at the
  // latest on destruction.
  pane.m_bAscending = !pane.m_bAscending;
  BuildPaneTitle(pane);
  update();
  RankPane(i);
}

std::vector<std::string> CNinePaneWindow::PaneCodes(int pane, int n) const {
  std::vector<std::string> out;
  // Returns the first n codes of the pane's current ranking, or fewer when the market has fewer
  // rows.
  for (int r = 0; r < std::min(n, m_nRowCount); ++r) out.emplace_back(m_rows[static_cast<size_t>(pane)][static_cast<size_t>(r)].code);
  return out;
}

int CNinePaneWindow::StockKindOf(const std::string& code) const {
  if (!m_doc) return -1;
  CRealTimeData& table = m_doc->m_stockData;
  StockRecord* r = nullptr;
  // The current market is tried first; after that, the first kind in numeric order that holds the
  // code.
  if (table.FindStock(code.c_str(), r, MarketKind()) && r) return MarketKind();
  for (int k = 0; k < STOCK_KIND_COUNT; ++k)
    if (table.FindStock(code.c_str(), r, k) && r) return k;
  return -1;
}

void CNinePaneWindow::HandleTypedText(const std::string& text) {
  // Six or four characters are taken as a stock code. If FindStockInSelectedPane fails, the code
  // becomes the document's current stock and its chart opens.
  if ((text.size() == 6 || text.size() == 4)) {
    const int kind = StockKindOf(text);
    if (kind < 0) return;
    if (!FindStockInSelectedPane(text, kind)) {
      if (m_doc) {
        m_doc->m_curStockCode = text;
        m_doc->m_curStockKind = static_cast<StockKind>(kind);
      }
      // The chart is passed kind × 10, as in OpenRowChart.
      if (m_hooks.showChart) m_hooks.showChart(text, kind * 10);
    }
    if (m_bSync) OnNineSyncStock();
    return;
  }
  // Two digits in 81..89 switch the market in place; any other two-digit number goes to
  // runShortCode, and then the window is closed.
  if (text.size() == 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9') {
    const int n = std::stoi(text);
    if (n >= 81 && n <= 89) {
      OnSetMarket(n);
      return;
    }
    if (m_hooks.runShortCode) m_hooks.runShortCode(n);
    if (m_hooks.close) m_hooks.close();
  }
}

bool CNinePaneWindow::OpenRowChart(int pane, int row) {
  // row is a grid row where 1 is the first data row, checked against the filled rows.
  if (pane < 0 || pane >= NINE_PANES || row < 1 || row - 1 >= m_nRowCount) return false;
  const ReportRowRecord& r = m_rows[static_cast<size_t>(pane)][static_cast<size_t>(row - 1)];
  if (!r.stock || !r.code[0]) return false;
  if (m_doc) {
    m_doc->m_curStockCode = r.code;
    m_doc->m_curStockKind = static_cast<StockKind>(r.stock->kind);
  }
  if (m_hooks.showChart) m_hooks.showChart(r.code, r.stock->kind * 10);
  return true;
}

// ---- layout and painting

void CNinePaneWindow::LayoutPanes(int cx, int cy) {
  if (cx <= 0 || cy <= 0) return;
  // Each pane is a third of the size with the remainder dropped; for example, 905 × 600 gives 301
  // × 200 panes.
  const int w = cx / 3, h = cy / 3;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      NineShowPane& p = m_panes[static_cast<size_t>(3 * i + j)];
      p.m_rcPane = {j * w, i * h, (j + 1) * w, (i + 1) * h};
      p.m_rcTitle = {p.m_rcPane.left, p.m_rcPane.top, p.m_rcPane.right, p.m_rcPane.top + kTitleHeight};
      CRankGridCtrl* g = m_grids[static_cast<size_t>(3 * i + j)];
      // In the dialog form, the grid is inset one pixel from the title's left edge.
      const int x = p.m_rcTitle.left + (m_bLocal ? 0 : 1);
      const int W = p.m_rcTitle.right - x;
      g->setGeometry(x, p.m_rcTitle.bottom, W, p.m_rcPane.bottom - p.m_rcTitle.bottom);
      g->SetClientSize(W, p.m_rcPane.bottom - p.m_rcTitle.bottom);
      const int base = (W - (m_bLocal ? 57 : 40)) / 3;
      g->SetColumnWidth(0, 40);
      g->SetColumnWidth(1, base + (m_bLocal ? -2 : 2));
      g->SetColumnWidth(2, base - 10);
      // The first column is always 45 wide: the last one gives back what it took, so the
      // value column is not cut at the pane's edge.
      const int used = g->GetColumnWidth(0) + g->GetColumnWidth(1) + g->GetColumnWidth(2);
      // For example, in a 300-pixel local pane, base is (300 − 57) / 3 = 81. Columns 40, 79 and 71
      // use 190, so the last gets min(88, 300 − 190 − 18 = 92) = 88, and never less than 10.
      g->SetColumnWidth(3, std::max(10, std::min(base + 7, W - used - (m_bLocal ? 18 : 1))));
    }
}

void CNinePaneWindow::resizeEvent(QResizeEvent*) { LayoutPanes(width(), height()); }

void CNinePaneWindow::PaintTitles(QPainter& p) {
  p.setFont(font());
  for (const NineShowPane& pane : m_panes) {
    const NineRect& t = pane.m_rcTitle;
    CEffectDC::Draw3DBox(&p, t.left - 1, t.top - 1, t.right, t.bottom, 1, 0xC0C0C0, true);
    p.setPen(QColor(0, 10, 150));
    p.drawText(QRect(t.left, t.top + 4, t.right - t.left, t.bottom - t.top), Qt::AlignHCenter | Qt::AlignTop,
               zv::UiText(pane.m_szTitle));
    // The order arrow: up for smallest first, down for largest first.
    const int x = t.right - 35, y = (t.top + t.bottom) / 2 - 8;
    QPolygon arrow;
    if (pane.m_bAscending) arrow << QPoint(x + 8, y + 2) << QPoint(x + 2, y + 13) << QPoint(x + 14, y + 13);
    else arrow << QPoint(x + 2, y + 3) << QPoint(x + 14, y + 3) << QPoint(x + 8, y + 14);
    p.setPen(Qt::black);
    p.setBrush(pane.m_bAscending ? QColor(0, 128, 0) : QColor(200, 0, 0));
    p.drawPolygon(arrow);
    p.setBrush(Qt::NoBrush);
  }
}

void CNinePaneWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintTitles(p);
}

// Renders off screen: the window is resized and laid out, the titles are painted on the window
// colour, and each grid's own image is pasted at its geometry. Grids with no area are skipped.
QImage CNinePaneWindow::Render(int width, int height) {
  resize(width, height);
  LayoutPanes(width, height);
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(palette().color(QPalette::Window));
  {
    QPainter p(&image);
    PaintTitles(p);
  }
  for (CRankGridCtrl* g : m_grids) {
    const QRect r = g->geometry();
    if (r.width() <= 0 || r.height() <= 0) continue;
    QImage sub(r.size(), QImage::Format_RGB32);
    sub.fill(Qt::black);
    g->RenderToImage(sub);
    QPainter p(&image);
    p.drawImage(r.topLeft(), sub);
  }
  return image;
}

void CNinePaneWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  for (int i = 0; i < NINE_PANES; ++i)
    if (m_panes[static_cast<size_t>(i)].m_rcTitle.Contains(pt.x(), pt.y())) FlipPaneOrder(i);
  QWidget::mouseDoubleClickEvent(e);
}

void CNinePaneWindow::contextMenuEvent(QContextMenuEvent* e) {
  // The ranking-kind, span, market and synchronisation commands, offered on a pane's title.
  int pane = -1;
  for (int i = 0; i < NINE_PANES; ++i)
    if (m_panes[static_cast<size_t>(i)].m_rcTitle.Contains(e->pos().x(), e->pos().y())) pane = i;
  if (pane < 0) return;
  static const char* const kCommands[12] = {"资金总额排名", "当日震幅排名", "当日涨幅排名", "当日委比排名",
                                            "当日量比排名", "外内盘比值排名", "当日换手率排名", "市盈率排名",
                                            "分时资金流向排名", "分时震幅排名", "分时换手率排名", "分时涨幅排名"};
  QMenu menu(this);
  for (int k = 0; k < 12; ++k) {
    QAction* a = menu.addAction(QString::fromUtf8(kCommands[k]));
    a->setCheckable(true);
    a->setChecked(m_panes[static_cast<size_t>(pane)].m_nKind == k);
    connect(a, &QAction::triggered, this, [this, pane, k] {
      int minutes = 0;
      // A minute kind asks for its span first, defaulting to 5, or uses 5 when no asker is set;
      // other kinds pass 0.
      if (NineIsMinuteKind(k)) minutes = m_hooks.askInterval ? m_hooks.askInterval(5) : 5;
      OnRankKind(pane, ID_NINE_RANK_FIRST + k, minutes);
    });
  }
  menu.addSeparator();
  // With an asker, the span is typed; without one, a submenu offers fixed spans.
  if (m_hooks.askInterval) {
    QAction* a = menu.addAction(QString::fromUtf8("间隔时间设置"));
    connect(a, &QAction::triggered, this, [this, pane] {
      OnInterval(pane, m_hooks.askInterval(m_panes[static_cast<size_t>(pane)].m_nMinutes));
    });
  } else {
    QMenu* spans = menu.addMenu(QString::fromUtf8("间隔时间设置"));
    for (int m : {1, 3, 5, 10, 15, 30, 60}) {
      QAction* a = spans->addAction(QString::number(m));
      connect(a, &QAction::triggered, this, [this, pane, m] { OnInterval(pane, m); });
    }
  }
  QAction* sync = menu.addAction(QString::fromUtf8("九图同步"));
  sync->setCheckable(true);
  sync->setChecked(m_bSync);
  connect(sync, &QAction::triggered, this, &CNinePaneWindow::OnNineSync);
  menu.exec(e->globalPos());
}

int CNinePaneWindow::PaneOfGrid(QObject* o) const {
  for (int i = 0; i < NINE_PANES; ++i) {
    const CRankGridCtrl* g = m_grids[static_cast<size_t>(i)];
    if (o == g || o == g->viewport()) return i;
  }
  return -1;
}

bool CNinePaneWindow::GridKey(int pane, QKeyEvent* e) {
  (void)pane;
  // Keys act on the selected pane, which may differ from the grid that received the event.
  CRankGridCtrl* g = m_grids[static_cast<size_t>(m_nSelPane)];
  const int r = g->GetFocusRow();
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  int next = -1, row = -1;
  switch (e->key()) {
    // Left, Right and Tab step through panes 0..8 and wrap; (i + 8) % 9 is one step back, so pane
    // 0 goes to 8.
    case Qt::Key_Right: next = (m_nSelPane + 1) % 9; row = r; break;
    case Qt::Key_Tab: next = shift ? (m_nSelPane + 8) % 9 : (m_nSelPane + 1) % 9; row = r; break;
    case Qt::Key_Backtab:
    case Qt::Key_Left: next = (m_nSelPane + 8) % 9; row = r; break;
    case Qt::Key_Down:
      // Down past row 5 moves to the pane below, (i + 3) % 9, on its first row, so the bottom row
      // wraps to the top (7 goes to 1). The local form leaves Down to the grid.
      if (m_bLocal || r < 5) return false;
      next = (m_nSelPane + 3) % 9;
      row = 1;
      break;
    case Qt::Key_Up:
      // Up on the first row moves to the pane above, (i + 6) % 9, on its fifth row.
      if (m_bLocal || r != 1) return false;
      next = (m_nSelPane + 6) % 9;
      row = 5;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (r <= 0) return false;
      OpenRowChart(m_nSelPane, r);
      return true;
    case Qt::Key_Escape:
      if (m_hooks.close) m_hooks.close();
      return true;
    default: {
      const QString t = e->text();
      // A single digit or a character from 'A' to 'z' opens the typing box with that character in
      // upper case.
      if (t.size() == 1 && ((t[0] >= '0' && t[0] <= '9') || (t[0] >= 'A' && t[0] <= 'z'))) {
        m_typing->setGeometry(width() - 160, height() - 26, 150, 24);
        m_typing->setText(t.toUpper());
        m_typing->show();
        m_typing->setFocus();
        return true;
      }
      return false;
    }
  }
  if (m_bLocal) row = -1;  // the view does not carry the focus row over
  SelectPane(next, true);
  if (row > 0) {
    m_grids[static_cast<size_t>(next)]->SetFocusCell(row, 0);
    m_grids[static_cast<size_t>(next)]->viewport()->update();
  }
  return true;
}

bool CNinePaneWindow::eventFilter(QObject* watched, QEvent* e) {
  const int pane = PaneOfGrid(watched);
  if (pane < 0) return QWidget::eventFilter(watched, e);
  CRankGridCtrl* g = m_grids[static_cast<size_t>(pane)];
  switch (e->type()) {
    case QEvent::KeyPress:
      return GridKey(pane, static_cast<QKeyEvent*>(e));
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() == Qt::RightButton) return true;  // the right button does nothing here
      SelectPane(pane, false);
      // The pane is selected first, even for a header press; only presses below the header reach
      // the grid.
      return g->HitTestCell(m->position().toPoint(), true).row == 0;  // header clicks do nothing
    }
    case QEvent::MouseButtonDblClick: {
      auto* m = static_cast<QMouseEvent*>(e);
      const CGridCellPos cell = g->HitTestCell(m->position().toPoint(), true);
      // The pane index is set directly, without SelectPane's focus and highlight.
      m_nSelPane = pane;
      // A header double click is swallowed; a point outside any cell, giving a negative row,
      // passes on.
      if (cell.row <= 0) return cell.row == 0;
      OpenRowChart(pane, cell.row);
      // The chart opens and the event still goes on to the grid.
      return false;
    }
    default: return QWidget::eventFilter(watched, e);
  }
}
