/*
 * Drives the quote board: a grid of stock rows under page tabs for the market kinds, a sector, a
 * watch group and the condition lists, with four column sets, column and row menus, board keys and
 * typed short codes. InitReport attaches a document and a board state, builds the column sets and
 * shows the saved tab. ShowPage and the Show*Page methods fill the state's row array through the
 * Fill* helpers, size the grid with SetGridRows and send a page request; ApplyServerOrder later
 * lays the order held in m_serverOrder over those rows. Keys and mouse events of the grid reach
 * OnBoardKey, the two menu builders and OnCommand through eventFilter, and a one-second timer
 * refills, re-sorts and turns pages. Grid rows count from 1, because row 0 holds the captions,
 * while m_hReportRows counts from 0, so grid row r shows record r - 1.
 */
#include "quoteboard/reportview.h"
#include "controls/uifont.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "controls/grid/gridctrl.h"
#include "controls/uitext.h"
#include "controls/viewregistry.h"
#include "datastore/files/conditionblock.h"
#include "datastore/quotes/boardcolumns.h"
#include "datastore/quotes/colouritems.h"
#include "datastore/stockkind.h"
#include "formula/formularcontent.h"
#include "picking/alarmstore.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/services.h"
#include "platform/userprofile.h"
#include "quoteboard/boardcells.h"
#include "quoteboard/conditionlists.h"
#include "quoteboard/reportscrollbar.h"

namespace {

// The mouse mode that ShowColumnSet, ShowPage, ShowStock and ClearSortToCodeOrder hand back to the
// grid after they change what it shows.
constexpr int kMouseModeList = 7005;

// Turns a UTF-8 literal into GBK, so it can be compared with and joined to the GBK names the
// document keeps; zv::UiText turns such text back for display.
std::string Gbk(const char* utf8) { return zv::Utf8ToGbk(utf8); }

// The name of an indicator the column picker offers (its common flag set), else "".
std::string FormulaColumnName(const CFormularContent* f) {
  // A null formula, or one without the common flag, gives "", which both the column menu and
  // OnCommand read as a formula that is not offered.
  return f && f->m_block.commonFlag ? f->m_name : std::string();
}

// The range source of the board: the base class gets the document, and the keys of the current
// page are read from the view each time they are asked for, so they follow page changes without
// being pushed to it.
class CBoardRangeSource : public CDocumentRangeSource {
 public:
  // Holds a reference to the view, so the view must outlive it; InitReport stores it in
  // m_rangeSource, a member of that view.
  CBoardRangeSource(const CPlimoReportView& view, IMarketDoc* doc) : CDocumentRangeSource(doc), m_view(view) {}
  std::vector<std::string> GetCurrentPageKeys() override { return m_view.CurrentPageKeys(); }

 private:
  const CPlimoReportView& m_view;
};

}  // namespace

// The grid starts with no rows and no columns. InitReport supplies both, and only InitReport
// starts the timer, so a view that never gets a document does no timed work.
CPlimoReportView::CPlimoReportView(QWidget* parent) : QWidget(parent) {
  setWindowTitle(zv::UiText(Gbk("动态显示牌")));
  m_pGrid = new CGridCtrl(0, 0, 0, 0, this);
  CreatePageBar();
  // Both the grid and its viewport are filtered: key events arrive at the grid widget and mouse
  // events at its viewport, and eventFilter tells them apart by the watched object.
  m_pGrid->installEventFilter(this);
  m_pGrid->viewport()->installEventFilter(this);
  m_pTimer = new QTimer(this);
  m_pTimer->setInterval(1000);
  connect(m_pTimer, &QTimer::timeout, this, &CPlimoReportView::OnRefreshTimer);
}

// Widths are saved only when a document is attached, because SaveColumnWidths writes into its
// settings. The registry entry is cleared only while it still points at this view, so a board that
// has registered since then keeps its entry.
CPlimoReportView::~CPlimoReportView() {
  if (m_doc) SaveColumnWidths();
  if (CViewRegistry* views = ViewsOf(m_doc); views && views->reportView == this) views->reportView = nullptr;
}

// Attaches the view to a document and to a board state that may be shared; with a null state the
// view makes one and owns it. The members that read m_state depend on this call having run. The
// result is always 0.
int CPlimoReportView::InitReport(CPlimoDoc* doc, CBoardState* state) {
  m_doc = doc;
  if (!state) {
    m_ownState = std::make_unique<CBoardState>();
    state = m_ownState.get();
  }
  m_state = state;
  if (CViewRegistry* views = ViewsOf(doc)) views->reportView = this;
  // The grid reads its cells through the board cells and the state, and calls back into this view
  // as its board.
  m_pGrid->SetDataSource(doc, &BoardCells(), m_state);
  m_pGrid->SetBoard(this);
  m_pGrid->m_serverPaging = true;
  m_pGrid->SetListMode(true);
  m_pGrid->SetEditable(false);  // board cells change through the quote feed, never by typing
  // Colours are indexed by the CI_ items of the settings. The board background serves for the
  // cells, for the fixed cells and for the area outside the grid.
  const uint32_t* colours = doc->m_sysCfg.colors.colors;
  m_pGrid->SetFixedTextColour(colours[CI_CHART_TEXT]);
  m_pGrid->SetOutsideColour(colours[CI_BOARD_BACKGROUND]);
  m_pGrid->SetBkColor(colours[CI_BOARD_BACKGROUND]);
  m_pGrid->SetFixedBkColor(colours[CI_BOARD_BACKGROUND]);
  ApplySelectionColours();
  // Layout comes first. The columns are built before the first page is shown, because ShowPage
  // turns the tab's saved sort column id into a column index through m_columnSets, which
  // BuildColumns fills.
  m_pPageWnd->SetDocument(doc);
  LayoutChildren();
  BuildColumns();
  // A saved page outside 0..REPORT_TAB_COUNT-1, for example from damaged settings, opens the first
  // tab.
  ShowPage(m_state->m_nReportPage >= 0 && m_state->m_nReportPage < REPORT_TAB_COUNT ? m_state->m_nReportPage : 0);
  m_pTimer->start();
  m_rangeSource = std::make_unique<CBoardRangeSource>(*this, doc);
  return 0;
}

// A key is the kind prefix of the row's stock followed by the trimmed code. Rows without a stock
// or with an empty code are skipped, so the list can be shorter than m_nRowCount. Without a
// document the list is empty.
std::vector<std::string> CPlimoReportView::CurrentPageKeys() const {
  std::vector<std::string> keys;
  if (!m_doc) return keys;
  for (int i = 0; i < m_nRowCount; ++i) {
    const ReportRowRecord& r = m_state->m_hReportRows[i];
    if (r.stock && r.code[0]) keys.push_back(KindToPrefix(r.stock->kind) + zv::FieldString(r.code, sizeof r.code));
  }
  return keys;
}

// ---- columns

int CPlimoReportView::CurrentColumnSet() const {
  // A stored set outside 0..3 counts as 0, so callers can index m_columnSets with the result
  // directly.
  const int set = m_doc ? m_doc->m_sysCfg.reportLayout.currentColumnSet : 0;
  return set >= 0 && set < 4 ? set : 0;
}

// Set 0 is the user's quote set and is copied from the settings. Sets 1 to 3 are rebuilt here from
// fixed id ranges on every call and are not stored. All four begin with the row number, code and
// name columns, which ShowColumnSet keeps fixed on screen.
void CPlimoReportView::BuildColumns() {
  // Four sets of 30 column ids each; -1 marks a free slot.
  int32_t(&sets)[4][30] = m_state->m_columnSets;
  std::memcpy(sets[0], m_doc->m_sysCfg.reportLayout.columnIds, sizeof sets[0]);
  // A fresh installation stores -1 in the second slot; a set that does not start with the three
  // fixed columns is damaged: both show the default set.
  if (sets[0][1] == -1 || sets[0][0] != COL_ROW_NUMBER || sets[0][1] != COL_CODE || sets[0][2] != COL_NAME)
    std::memcpy(sets[0], kDefaultReportColumnIds, sizeof sets[0]);
  // Row s holds the first and last id of set s. Row 0 is never read, because the loop starts at
  // set 1.
  static const int kRanges[4][2] = {{0, -1},
                                    {COL_TOTAL_SHARES, COL_TRANSFERRED_SHARES},
                                    {COL_TOTAL_ASSETS, COL_RESERVE_PER_SHARE},
                                    {COL_MAIN_REVENUE, COL_NET_ASSETS_PER_SHARE_IMPORTED}};
  for (int s = 1; s < 4; ++s) {
    std::fill(std::begin(sets[s]), std::end(sets[s]), -1);
    sets[s][0] = COL_ROW_NUMBER;
    sets[s][1] = COL_CODE;
    sets[s][2] = COL_NAME;
    // Ids fill the slots from 3 on, after the three fixed columns. A range of 5 ids fills slots 3
    // to 7 and leaves slots 8 to 29 at -1.
    for (int id = kRanges[s][0], c = 3; id <= kRanges[s][1]; ++id, ++c) sets[s][c] = id;
  }
  // One fixed row, the caption row.
  m_pGrid->SetFixedRowCount(1);
  // A share or finance set left shown by an earlier session is all 0.00 while no base
  // information is stored: the session then opens on the quote columns. Ctrl+W steps on from
  // the set shown.
  int set = CurrentColumnSet();
  if (set != 0 && m_doc->m_stockData.BaseInfo().GetRecordCount() <= 0) set = 0;
  // The Ctrl+W counter starts at the set shown. Opening on set 2 makes Ctrl+W show set 3 and then
  // set 0.
  m_nQuoteFinanceStep = set;
  ShowColumnSet(set);
}

void CPlimoReportView::SetColumnFromId(int column, int id) {
  // The caption is cut to 51 bytes. Each column carries its id, which GetColumnId gives back later
  // to map a grid column to a column id.
  m_pGrid->SetColumnInfo(column, DT_SINGLELINE | DT_VCENTER, BoardColumnCaption(*m_doc, id).substr(0, 51), id, 0);
}

// Shows set 0 to 3 and stores it as current in the settings, which ApplyColumnWidths,
// SaveColumnWidths, the column menu and the next session read. The sort is cleared, focus goes to
// the first data row and the column scroll is reset. Without a document, or for any other set
// number, nothing happens.
void CPlimoReportView::ShowColumnSet(int set) {
  if (!m_doc || set < 0 || set > 3) return;
  m_doc->m_sysCfg.reportLayout.currentColumnSet = set;
  const int32_t(&ids)[30] = m_state->m_columnSets[set];
  // n is the number of used columns in the set, as ColumnCountOfSet counts them.
  const int n = ColumnCountOfSet(ids);
  // A formula column without its record comes only from damaged settings: the set is shown up
  // to it, so the board keeps working.
  int shown = 0;
  CustomColumnRecord* rec = nullptr;
  // Stops at the first formula column whose record cannot be found or is not in use. With ids row
  // number, code, name and then a formula whose record was released, shown is 3 and the columns
  // after it are not shown.
  while (shown < n && !(IsFormulaColumn(ids[shown]) && !(m_doc->m_pCustomColumnTable &&
                                                         m_doc->m_pCustomColumnTable->FindById(ids[shown], rec) && rec->inUse)))
    ++shown;
  m_pGrid->SetColumnCount(shown);
  // The fixed count cannot exceed the columns shown, so an empty set gives 0 fixed columns.
  m_pGrid->SetFixedColumnCount(std::min(3, shown));
  for (int c = 0; c < shown; ++c) SetColumnFromId(c, ids[c]);
  // Widths come after the captions, because ApplyColumnWidths measures the captions of sets 1 to
  // 3.
  ApplyColumnWidths();
  m_pGrid->SetSortColumn(-1, true);
  if (m_pGrid->GetRowCount() > 1) m_pGrid->SetFocusRow(1);
  m_pGrid->SetMouseMode(kMouseModeList);
  ResetColumnScroll();
  m_pGrid->viewport()->update();
}

// Set 0 takes its widths from the layout, and sets 1 to 3 take them from the user width table.
// Column 0, the row number, keeps whatever width the grid has.
void CPlimoReportView::ApplyColumnWidths() {
  ReportLayoutSettings& layout = m_doc->m_sysCfg.reportLayout;
  // The stored name width of the quote set is set to 100 on every call, so set 0 shows the name at
  // 100 pixels. The other sets read their own table.
  layout.columnWidths[2] = 100;
  const int set = CurrentColumnSet();
  const int32_t* widths = set == 0 ? layout.columnWidths : m_doc->m_sysCfg.userWidths.widths;
  const QFontMetrics metrics(m_pGrid->GetGridFont());
  for (int c = 1; c < m_pGrid->GetColumnCount() && c < 30; ++c) {
    // A stored width outside 10..1200 falls back to 60: a stored 5 or 1500 gives 60, a stored 80
    // stays 80.
    int w = widths[c] >= 10 && widths[c] <= 1200 ? widths[c] : 60;
    // The share and finance sets come with 70-pixel defaults that cut "流通股本(万股)" and its
    // kind: their captions set the floor (room for the sort arrow included).
    if (set != 0 && c >= 3)
      w = std::max(w, metrics.horizontalAdvance(zv::UiText(m_pGrid->GetItemText(0, c))) + 16);
    // With a 70-pixel default and a caption 120 pixels wide, w becomes max(70, 136) = 136. The
    // result is capped at 1200.
    m_pGrid->SetColumnWidth(c, std::min(w, 1200));
  }
}

// Mirrors ApplyColumnWidths: the current set picks the table, and column 0 is saved too. It has to
// run before the current set changes, as OnColumnGroup does it, or the widths would go into the
// table of the new set.
void CPlimoReportView::SaveColumnWidths() {
  const int set = CurrentColumnSet();
  int32_t* widths = set == 0 ? m_doc->m_sysCfg.reportLayout.columnWidths : m_doc->m_sysCfg.userWidths.widths;
  for (int c = 0; c < m_pGrid->GetColumnCount() && c < 30; ++c) widths[c] = m_pGrid->GetColumnWidth(c);
}

// Searches the ids of the current set, not the grid's columns, and gives -1 when the id is absent
// or there is no document.
int CPlimoReportView::ColumnIndexOfId(int id) const {
  if (!m_doc) return -1;
  const int32_t(&ids)[30] = m_state->m_columnSets[CurrentColumnSet()];
  for (int c = 0; c < 30; ++c)
    if (ids[c] == id) return c;
  return -1;
}

// Widths are saved before any switch. Commands from ID_BASIC_QUOTE_FIVE_WINDOWS to ID_PROFIT
// choose a set by their offset from the first one, so the first command shows set 0.
void CPlimoReportView::OnColumnGroup(int command) {
  SaveColumnWidths();
  if (command >= ID_BASIC_QUOTE_FIVE_WINDOWS && command <= ID_PROFIT) {
    ShowColumnSet(command - ID_BASIC_QUOTE_FIVE_WINDOWS);
  } else if (command == ID_RESTORE_COLUMNS) {
    // The restore writes the default ids into set 0, stores them in the settings and releases the
    // custom column records, and only then shows set 0.
    std::memcpy(m_state->m_columnSets[0], kDefaultReportColumnIds, sizeof m_state->m_columnSets[0]);
    StoreColumnSet(m_doc->m_sysCfg, m_state->m_columnSets[0]);
    if (m_doc->m_pCustomColumnTable) m_doc->m_pCustomColumnTable->ReleaseAll();
    ShowColumnSet(0);
  }
}

void CPlimoReportView::OnSwitchQuoteFinance() {
  // Its own counter: the menu's set changes do not move it.
  m_nQuoteFinanceStep = (m_nQuoteFinanceStep + 1) % 4;
  // Step 3 becomes (3 + 1) % 4 = 0, the quote set. The switch goes through OnColumnGroup, so the
  // widths of the set left are saved first.
  OnColumnGroup(ID_BASIC_QUOTE_FIVE_WINDOWS + m_nQuoteFinanceStep);
}

// Applies a choice from the column menu to the column in m_cellClicked.column of set 0: it puts a
// new id in that column, appends a column, or deletes it once the yes/no question is answered yes.
// COL_CHOICE_RESTORE goes back to the default set from any set.
void CPlimoReportView::ApplyColumnChoice(int id) {
  if (!m_doc) return;
  if (id == COL_CHOICE_RESTORE) {
    OnColumnGroup(ID_RESTORE_COLUMNS);
    m_cellClicked.column = -1;
    return;
  }
  // Past the restore, only the quote set can be edited.
  if (CurrentColumnSet() != 0) return;
  int32_t(&set)[30] = m_state->m_columnSets[0];
  if (id == COL_CHOICE_DELETE &&
      zv::Prompt().Ask(Gbk("是否确实删除这一列数据?"), Gbk("警告"), zv::PB_YESNO, zv::PI_WARNING) != zv::PA_YES)
    return;
  // The count is taken before the set changes, so an appended column goes at the old end.
  const int oldCount = m_pGrid->GetColumnCount();
  // r.column is the column the choice affects, and r.releasedFormula is a formula column id whose
  // record the choice frees, or negative when there is none.
  const ColumnChoiceResult r = ApplyColumnChoiceToSet(set, m_cellClicked.column, id);
  if (r.releasedFormula >= 0 && m_doc->m_pCustomColumnTable) m_doc->m_pCustomColumnTable->Release(r.releasedFormula);
  if (r.changed) {
    if (id == COL_CHOICE_DELETE) {
      // A sort on the deleted column is cleared first, so the grid keeps no sort index pointing
      // past its columns.
      if (m_pGrid->GetSortColumn() == r.column) m_pGrid->SetSortColumn(-1, true);
      m_pGrid->DeleteColumn(r.column);
    } else if (r.appended) {
      m_pGrid->SetColumnCount(oldCount + 1);
      SetColumnFromId(r.column, id);
      // A new column starts 60 pixels wide.
      m_pGrid->SetColumnWidth(r.column, 60);
    } else {
      SetColumnFromId(r.column, id);
    }
    // The edited set is written back to the settings, so the next session and BuildColumns read
    // it.
    StoreColumnSet(m_doc->m_sysCfg, set);
    m_pGrid->viewport()->update();
  }
  m_cellClicked.column = -1;
}

void CPlimoReportView::OnColumnCommand(int wParam, const std::string& formulaName) {
  RunColumnCommand(wParam, formulaName);
  ApplyServerOrder();  // every path ends here, also those that change nothing
}

// Opens the formula column dialog for the clicked column of set 0. When the dialog is accepted,
// the record is written as in use and ApplyColumnChoice puts that formula id into the clicked
// slot. Other sets, a missing table, a failed lookup and any other wParam do nothing.
void CPlimoReportView::RunColumnCommand(int wParam, const std::string& formulaName) {
  if (!m_doc || !m_doc->m_pCustomColumnTable || CurrentColumnSet() != 0) return;
  CCustomColumnTable& table = *m_doc->m_pCustomColumnTable;
  const int col = m_cellClicked.column;
  // A clicked column outside 0..29 gives id -1, which is not a formula column, so 98887 then takes
  // a free record.
  const int oldId = col >= 0 && col < 30 ? m_state->m_columnSets[0][col] : -1;
  CustomColumnRecord* rec = nullptr;
  int id = -1;
  bool existing = false;
  // 98887 comes with a formula picked from the menu. On a plain column it takes a free record. On
  // a formula column it reuses that column's record, and it counts as an edit of the existing
  // formula only when the same name is picked again.
  if (wParam == 98887) {
    if (!IsFormulaColumn(oldId)) {
      id = table.FindFreeSlot(rec);
      if (id < 0) return;
    } else {
      if (!table.FindById(oldId, rec) || !rec->inUse) return;
      id = oldId;
      existing = zv::FieldString(rec->formulaName, sizeof rec->formulaName) == formulaName;
    }
  } else if (wParam == 98888) {
    if (!IsFormulaColumn(oldId) || !table.FindById(oldId, rec) || !rec->inUse) return;
    id = oldId;
    existing = true;
  } else {
    return;
  }
  // A working copy: the stored record changes only when the dialog accepts.
  CustomColumnRecord edited = *rec;
  if (!existing) {
    // A new formula column starts zeroed, with kind -1 and only the picked name set.
    std::memset(&edited, 0, sizeof edited);
    edited.formulaKind = -1;
    zv::CopyGbkField(edited.formulaName, sizeof edited.formulaName, formulaName);
  }
  edited.id = id;  // the dialog computes into this column's slot
  if (m_host->RunFormulaColumnDialog(edited, existing)) {
    // The id and the in-use flag are set again after the dialog, since the dialog works on the
    // copy.
    edited.id = id;
    edited.inUse = 1;
    *rec = edited;
    ApplyColumnChoice(id);
  }
}

// Applies changed board colours to the grid and sets the captions of the span statistic columns
// (COL_SPAN_AMOUNT..COL_SPAN_RISE_SPEED) again. The other columns keep their captions.
void CPlimoReportView::OnUpdateColumns() {
  if (!m_doc) return;
  const uint32_t* colours = m_doc->m_sysCfg.colors.colors;
  m_pGrid->SetBkColor(colours[CI_BOARD_BACKGROUND]);
  m_pGrid->SetFixedBkColor(colours[CI_BOARD_BACKGROUND]);
  m_pGrid->SetOutsideColour(colours[CI_BOARD_BACKGROUND]);
  ApplySelectionColours();
  for (int c = 0; c < m_pGrid->GetColumnCount(); ++c) {
    const int id = m_pGrid->GetColumnId(c);
    if (id >= COL_SPAN_AMOUNT && id <= COL_SPAN_RISE_SPEED) SetColumnFromId(c, id);
  }
  m_pGrid->viewport()->update();
  m_pPageWnd->DrawBar();
}

// Builds the column picker for a right click in the caption row. It gives null, and so no menu,
// outside set 0, for the three fixed columns, and for a formula column whose record is gone.
// Commands run 200 and up for quote ids, 300 up for statistics, 400 up for finance, 500 up for
// share data and 600 up for formulas by list index, plus 180 (delete) or 181 (restore); OnCommand
// maps them back to ids.
QMenu* CPlimoReportView::BuildColumnMenu(int column) {
  if (!m_doc || CurrentColumnSet() != 0) return nullptr;
  const int count = m_pGrid->GetColumnCount();
  // Column -1, a click past the last column, is allowed: then no item is checked and restore is
  // offered at the end.
  if (column >= 0 && column < 3) return nullptr;
  const int currentId = column >= 0 && column < 30 ? m_state->m_columnSets[0][column] : -1;
  std::string formulaName;
  if (IsFormulaColumn(currentId)) {
    CustomColumnRecord* rec = nullptr;
    if (!m_doc->m_pCustomColumnTable || !m_doc->m_pCustomColumnTable->FindById(currentId, rec) || !rec->inUse)
      return nullptr;
    formulaName = zv::FieldString(rec->formulaName, sizeof rec->formulaName);
  }
  // The chosen command acts on this column later through m_cellClicked.
  m_cellClicked.column = column;
  auto* menu = new QMenu(this);
  auto add = [&](QMenu* sub, const std::string& gbk, int command, bool checked) {
    QAction* a = sub->addAction(zv::UiText(gbk));
    a->setData(command);
    a->setCheckable(true);
    a->setChecked(checked);
  };
  struct Group { const char* title; int first, last, firstCommand; } groups[] = {
      {"股票行情数据", COL_NAME, COL_ASK3_VOLUME, 200},
      {"股票行情统计", COL_SPAN_AMOUNT, COL_SPAN_RISE_SPEED, 300},
      {"股票财务数据", COL_TOTAL_ASSETS, COL_UNDISTRIBUTED_PER_SHARE, 400},
      {"股票股本数据", COL_TOTAL_SHARES, COL_TRANSFERRED_SHARES, 500}};
  for (const Group& g : groups) {
    QMenu* sub = menu->addMenu(zv::UiText(Gbk(g.title)));
    // A command number is the group base plus the offset of the id in its group, so the third
    // statistics id gives 302.
    for (int id = g.first; id <= g.last; ++id)
      add(sub, BoardPickerCaption(*m_doc, id), g.firstCommand + (id - g.first), id == currentId);
  }
  QMenu* formulas = menu->addMenu(zv::UiText(Gbk("技术指标")));
  const auto& list = m_doc->m_formulaLists[0];
  // At most 300 formulas are listed, keeping their commands at 899 or below, inside the 180..999
  // range OnCommand reads.
  for (size_t i = 0; i < list.size() && i < 300; ++i) {
    const std::string name = FormulaColumnName(list[i]);
    // Index i counts skipped formulas too, so command 600 + i points back into the same list that
    // OnCommand reads.
    if (!name.empty()) add(formulas, name, 600 + static_cast<int>(i), name == formulaName);
  }
  if (!formulaName.empty()) menu->addAction(zv::UiText(Gbk("重新计算指标列")))->setData(ID_RECALC_COLUMNS);
  // With 8 columns, a click on column 7 offers delete (180) and a click on column 4 offers restore
  // (181).
  const bool last = count == column + 1;
  const int tailId = last ? COL_CHOICE_DELETE : COL_CHOICE_RESTORE;
  QAction* tail = menu->addAction(zv::UiText(BoardPickerCaption(*m_doc, tailId)));
  tail->setData(last ? 180 : 181);
  // A chosen item goes to OnCommand; the caller runs the menu and deletes it.
  connect(menu, &QMenu::triggered, this, [this](QAction* a) { OnCommand(a->data().toInt()); });
  return menu;
}

// ---- pages

int CPlimoReportView::GetPageRowCount() const { return m_pGrid->GetDataRowCount() > 0 ? m_pGrid->GetDataRowCount() - 1 : 0; }

// List tabs count the entries of their page map. Market tabs count the stock table's stocks of the
// tab's kind, or 0 when the tab has no kind or the table is not open.
int CPlimoReportView::GetPageStockCount(int tab) const {
  if (!m_doc) return 0;
  if (tab == REPORT_TAB_SECTOR) return static_cast<int>(m_state->m_pageStockMaps[PAGE_MAP_SECTOR].size());
  if (tab == REPORT_TAB_WATCH) return static_cast<int>(m_state->m_pageStockMaps[PAGE_MAP_WATCH].size());
  if (tab == REPORT_TAB_CONDITION) return static_cast<int>(m_state->m_pageStockMaps[PAGE_MAP_CONDITION].size());
  const int kind = KindOfPage(tab, m_nShMarket, m_nSzMarket);
  return kind >= 0 && m_doc->m_stockData.IsOpen() ? m_doc->m_stockData.GetStockCount(kind) : 0;
}

// dataRows is the number of filled rows. The grid gets at least 30 rows, so an empty page still
// draws a full board. Its data row count includes the caption row, and the grid is scrolled back
// to the top.
void CPlimoReportView::SetGridRows(int dataRows, int gridRows) {
  m_nRowCount = dataRows;
  m_nGridRows = std::max(gridRows, 30);
  m_pGrid->SetRowCount(m_nGridRows);
  m_pGrid->SetDataRowCount(dataRows + 1);
  m_pGrid->OnVScroll(4 /*SB_THUMBPOSITION*/, 0);
  m_pGrid->viewport()->update();
}

// A negative filled count shows no rows. With listed 20, filled 18 and extraRows 5, the grid shows
// 18 data rows out of max(25, 30) = 30 rows.
void CPlimoReportView::EndListFill(int listed, int filled, int extraRows, bool /*recomputeScroll*/) {
  SetGridRows(filled < 0 ? 0 : filled, listed + extraRows);
}

void CPlimoReportView::SetTabText(int tab, const std::string& gbk) { m_pPageWnd->SetPageText(tab, gbk); }

// Switches to a tab. pickResult shows the last pick on the condition tab, and scrollToSector is
// passed on to the sector page. Out-of-range tabs and a missing document do nothing.
void CPlimoReportView::ShowPage(int tab, bool pickResult, bool scrollToSector) {
  if (!m_doc || tab < 0 || tab >= REPORT_TAB_COUNT) return;
  // Any page change stops automatic page turning.
  m_bAutoPageTurn = false;
  // A sort belongs to its tab: the one left keeps it, the one shown gets its own back.
  if (m_nTab >= 0 && m_nTab < REPORT_TAB_COUNT) {
    const int col = m_pGrid->GetSortColumn();
    // The sort is kept by column id, not index, so it still finds its column after a set change. A
    // sort on column 0 is kept as none.
    m_tabSort[m_nTab] = {col > 0 ? m_pGrid->GetColumnId(col) : -1, m_pGrid->GetSortAscending()};
  }
  const TabSort sort = m_tabSort[tab];
  // A saved id missing from the current set gives -1, and the tab opens unsorted.
  const int sortCol = sort.columnId >= 0 ? ColumnIndexOfId(sort.columnId) : -1;
  m_pGrid->SetSortColumn(sortCol > 0 ? sortCol : -1, sort.ascending);
  m_nTab = tab;
  m_state->m_nReportPage = tab;
  SelectTab(tab);
  m_pGrid->SetMouseMode(kMouseModeList);
  m_pGrid->m_highlightedRow = 0;
  // All three are reset here and set again by the branch taken, so SendPageRequest sends -1 for
  // the ones a page does not use.
  m_nPageType = m_nPageKind = m_nPageSector = -1;
  if (tab == REPORT_TAB_WATCH) {
    m_nPageType = PAGE_TYPE_WATCH;
    ShowWatchListPage();
  } else if (tab == REPORT_TAB_SECTOR) {
    m_nPageType = PAGE_TYPE_SECTOR;
    ShowSectorPage(m_doc, m_state->m_szCurSector, scrollToSector);
    return;  // the sector page sends its own request
  } else if (tab == REPORT_TAB_CONDITION) {
    m_nPageType = PAGE_TYPE_CONDITION;
    // With no current condition, or the index name as current, the page lists the condition page
    // map.
    const std::string latest = ConditionIndexName();
    if (pickResult)
      ShowPickResultPage();
    else if (m_state->m_szCurCondition.empty() || m_state->m_szCurCondition == latest)
      ShowConditionListPage();
    else
      ShowConditionPage(m_state->m_szCurCondition);
    // Condition rows are sorted here on the spot; the other pages get their order from the server.
    if (m_pGrid->GetSortColumn() > 0) SortByColumn();  // this page sorts itself
  } else {
    ShowMarketPage(tab, KindOfPage(tab, m_nShMarket, m_nSzMarket));
  }
  if (m_pGrid->GetRowCount() > 1) m_pGrid->SetFocusRow(1);
  // Flag 0 sends a narrow request, so m_bWideRequest is false.
  SendPageRequest(0);
}

// The stock count at fill time is kept, and OnRefreshTimer refills the page when the table's count
// differs from it. The grid gets 5 spare rows: 1500 filled rows give 1505 grid rows.
void CPlimoReportView::ShowMarketPage(int tab, int kind) {
  m_nPageType = PAGE_TYPE_MARKET;
  m_nPageKind = kind;
  m_state->m_nReportPage = tab;
  m_nPageStockCount = m_doc->m_stockData.GetStockCount(kind);
  const int filled = FillKindRows(*m_doc, *m_state, kind);
  const int n = filled < 0 ? 0 : filled;  // a failed allocation leaves an empty page
  if (filled < 0) zv::Prompt().Ask(Gbk("分配内存出错"), Gbk("警告"), zv::PB_OK, zv::PI_ERROR);
  SetGridRows(n, n + 5);
}

// The shown watch group is stored in the profile; the default group name is used when none is
// stored.
std::string CPlimoReportView::WatchGroupName() const {
  return zv::GetProfileString("PLIMO", "ChooseId", zv::Utf8ToGbk("自选股"));
}

void CPlimoReportView::SetWatchGroupName(const std::string& gbkName) {
  zv::WriteProfileString("PLIMO", "ChooseId", gbkName);
}

// An empty gbkGroup shows the stored group. The host gets the filled rows' stocks through
// SendSelfStocks only when at least one row is filled.
void CPlimoReportView::ShowWatchListPage(const std::string& gbkGroup) {
  const std::string group = gbkGroup.empty() ? WatchGroupName() : gbkGroup;
  SetTabText(REPORT_TAB_WATCH, group);
  const ListPageFill fill = FillListRows(*m_doc, *m_state, WatchGroupStocks(*m_doc, group), PAGE_MAP_WATCH);
  // One extra grid row below the list.
  if (fill.filled > 0) m_host->SendSelfStocks(SelfStockEntries(m_state->m_hReportRows, fill.filled));
  EndListFill(fill.listed, fill.filled, 1, false);
}

// Fills the sector page and returns 1, or 0 without a document or state, and 0 with an empty grid
// when the members are not listed. A non-zero setOpenRow scrolls the open sector row into view.
// Unlike the other pages it sends a wide request.
int CPlimoReportView::ShowSectorPage(CPlimoDoc* doc, const std::string& sectorCode, int setOpenRow) {
  if (!doc || !m_state) return 0;
  m_nTab = REPORT_TAB_SECTOR;
  m_nPageType = PAGE_TYPE_SECTOR;
  SelectTab(REPORT_TAB_SECTOR);
  m_state->m_nReportPage = REPORT_PAGE_SECTOR;  // the grid draws the sector list by this value
  const SectorPageFill fill = FillSectorRows(*doc, *m_state, sectorCode);
  m_nPageSector = fill.sectorNumber;
  SetTabText(REPORT_TAB_SECTOR, fill.caption);
  if (!fill.membersListed) {
    SetGridRows(0, 0);
    return 0;
  }
  // The open sector row and the member row count go to the grid before the rows are sized.
  m_pGrid->m_openSectorRow = fill.openGridRow;
  m_pGrid->m_sectorRowShift = fill.memberRows;
  EndListFill(fill.listed, fill.filled, 1, true);
  if (setOpenRow && fill.openGridRow > 0) m_pGrid->ScrollRowIntoView(fill.openGridRow, false);
  SendPageRequest(1);
  return 1;
}

// Shows a stored condition list by name and returns true. When the name is not found, the
// condition page map is cleared, the grid emptied and the index name made current, so the next
// ShowPage of this tab lists the condition page map.
bool CPlimoReportView::ShowConditionPage(const std::string& gbkName) {
  m_nTab = REPORT_TAB_CONDITION;
  m_state->m_nReportPage = REPORT_TAB_CONDITION;
  SelectTab(REPORT_TAB_CONDITION);
  bool found = false;
  const std::vector<StockListItem> list = ConditionListStocks(*m_doc, gbkName, found);
  if (!found) {
    m_state->m_pageStockMaps[PAGE_MAP_CONDITION].clear();
    SetGridRows(0, 0);
    SetTabText(REPORT_TAB_CONDITION, ConditionIndexName());
    m_state->m_szCurCondition = ConditionIndexName();
    return false;
  }
  m_state->m_szCurCondition = gbkName;
  SetTabText(REPORT_TAB_CONDITION, gbkName);
  const ListPageFill fill = FillListRows(*m_doc, *m_state, list, PAGE_MAP_CONDITION);
  EndListFill(fill.listed, fill.filled, 5, true);
  return true;
}

// Lists the document's last picked stocks on the condition tab and refills its page map; the tab
// shows the index name.
void CPlimoReportView::ShowPickResultPage() {
  SelectTab(REPORT_TAB_CONDITION);
  const ListPageFill fill = FillListRows(*m_doc, *m_state, m_doc->m_pickedStocks, PAGE_MAP_CONDITION);
  EndListFill(fill.listed, fill.filled, 5, true);
  SetTabText(REPORT_TAB_CONDITION, ConditionIndexName());
  m_state->m_szCurCondition = ConditionIndexName();
}

// Lists the stocks of the condition page map again, under the index name.
void CPlimoReportView::ShowConditionListPage() {
  SelectTab(REPORT_TAB_CONDITION);
  const std::vector<StockListItem> list = PageMapStocks(m_state->m_pageStockMaps[PAGE_MAP_CONDITION]);
  const ListPageFill fill = FillListRows(*m_doc, *m_state, list, PAGE_MAP_CONDITION);
  EndListFill(fill.listed, fill.filled, 5, true);
  SetTabText(REPORT_TAB_CONDITION, ConditionIndexName());
  m_state->m_szCurCondition = ConditionIndexName();
}

// Brings a stock into view and gives true when its row is found. A shown condition page or market
// page of its kind is scrolled to the row, KIND_SECTOR opens that sector, and any other kind
// switches to its market page first. The key is the kind prefix plus the code.
bool CPlimoReportView::ShowStock(const char* code, int kind) {
  if (!m_doc) return false;
  const std::string key = KindToPrefix(kind) + code;
  // Searches at most rows records, bounded by m_nRowCount, comparing the fixed-size code field.
  // Record i is grid row i + 1.
  auto scrollTo = [&](int rows) {
    for (int i = 0; i < rows && i < m_nRowCount; ++i)
      if (std::strncmp(m_state->m_hReportRows[i].code, code, sizeof m_state->m_hReportRows[i].code) == 0) {
        m_pGrid->ScrollRowIntoView(i + 1, false);
        m_pGrid->SetFocusRow(i + 1);
        m_nCurrentRow = i + 1;
        return true;
      }
    return false;
  };
  bool found = false;
  const int shown = KindOfPage(m_nTab, m_nShMarket, m_nSzMarket);
  if (m_nTab == REPORT_TAB_CONDITION && m_state->m_pageStockMaps[PAGE_MAP_CONDITION].count(key)) {
    found = scrollTo(GetPageStockCount(REPORT_TAB_CONDITION));
  } else if (kind == (shown < 0 ? 0 : shown) && m_nTab < REPORT_TAB_WATCH) {
    found = scrollTo(m_nRowCount);
  } else if (kind == KIND_SECTOR) {
    ShowSectorPage(m_doc, code, 1);
    found = m_pGrid->m_openSectorRow > 0;
  } else {
    PageStep step{m_nTab, m_nShMarket, m_nSzMarket};
    // No market page is shown when PageOfKind fails or for kind 13 and above.
    if (!PageOfKind(kind, step) || kind >= 13) {
      m_pGrid->SetMouseMode(kMouseModeList);
      return false;
    }
    m_nShMarket = step.shMarket;
    m_nSzMarket = step.szMarket;
    m_nTab = step.tab;
    SelectTab(step.tab);
    m_pGrid->SetSortColumn(-1, true);
    ShowMarketPage(step.tab, kind);
    found = scrollTo(m_nRowCount);
  }
  // Every path past the document check hands the mouse mode back.
  m_pGrid->SetMouseMode(kMouseModeList);
  return found;
}

// ---- list operations

ReportRowRecord* CPlimoReportView::ClickedRecord() const {
  // Gives the record of the clicked grid row, or null without a document, for a row outside
  // 1..GetPageRowCount(), or for a row without a stock.
  const int row = m_cellClicked.row;
  if (!m_doc || row < 1 || row > GetPageRowCount() || !m_state->m_hReportRows[row - 1].stock) return nullptr;
  return &m_state->m_hReportRows[row - 1];
}

// A stock the table does not know counts as listed, and so does any stock when there is no
// document.
bool CPlimoReportView::IsInWatchList(const char* code, int kind) const {
  StockRecord* s = nullptr;
  if (!m_doc || !m_doc->m_stockData.FindStock(code, s, kind)) return true;
  return m_state->m_pageStockMaps[PAGE_MAP_WATCH].count(KindToPrefix(kind) + code) > 0;
}

// Adds without a message or a page change: the block store marks the stock when open, and the page
// map gains the key. A repeated add writes the same entry again.
void CPlimoReportView::AddToWatchListQuiet(const char* code, int kind) {
  StockRecord* s = nullptr;
  if (!m_doc || !m_doc->m_stockData.FindStock(code, s, kind)) return;
  if (m_doc->m_blockStore.IsOpen()) m_doc->m_blockStore.SetChooseMark(code, kind);
  m_state->m_pageStockMaps[PAGE_MAP_WATCH][KindToPrefix(kind) + code] = code;
}

// The full add skips unknown or listed stocks. It marks the stock, tells the host with
// SendCloudStock, makes the default group current and shows the watch tab.
void CPlimoReportView::AddToWatchList(const char* code, int kind) {
  StockRecord* s = nullptr;
  if (!m_doc || !m_doc->m_stockData.FindStock(code, s, kind)) return;
  if (m_state->m_pageStockMaps[PAGE_MAP_WATCH].count(KindToPrefix(kind) + code)) return;
  AddToWatchListQuiet(code, kind);
  m_host->SendCloudStock(code, kind, 1);
  SetWatchGroupName(Gbk("自选股"));
  ShowPage(REPORT_TAB_WATCH);
}

// The group is picked by commandId - ID_WATCH_GROUP_FIRST. A closed store, an unknown stock, a
// failed lookup or an empty group name does nothing.
void CPlimoReportView::AddToWatchGroup(const char* code, int kind, int commandId) {
  StockRecord* s = nullptr;
  std::string list;
  if (!m_doc || !m_doc->m_blockStore.IsOpen() || !m_doc->m_stockData.FindStock(code, s, kind) ||
      !m_doc->m_blockStore.GetChooseListName(commandId - ID_WATCH_GROUP_FIRST, list) || list.empty())
    return;
  // A stock already on the page map is only added to the group with AddChooseStockXml; a new one
  // also goes into the page map.
  const std::string key = KindToPrefix(kind) + code;
  // The store uploads the changed watch-list file itself.
  if (!m_state->m_pageStockMaps[PAGE_MAP_WATCH].count(key)) {
    m_doc->m_blockStore.AddChooseStock(code, kind, list);
    m_state->m_pageStockMaps[PAGE_MAP_WATCH][key] = code;
  } else {
    m_doc->m_blockStore.AddChooseStockXml(code, kind, list);
  }
  SetWatchGroupName(list);
  ShowPage(REPORT_TAB_WATCH);
}

// Adds the clicked stock to the sector at sectorIndex in the store's name list. A stock that is
// already a member is left as it is. When the sector is the one shown, its page map gains the
// stock so that the next fill lists it.
void CPlimoReportView::AddToSector(int sectorIndex) {
  ReportRowRecord* row = ClickedRecord();
  if (!row || !m_doc->m_blockStore.IsOpen()) return;
  CBlockStore& store = m_doc->m_blockStore;
  std::vector<std::string> names;
  store.GetBlockNameList(names);
  if (sectorIndex < 0 || sectorIndex >= static_cast<int>(names.size())) return;
  BlockRecord* block = nullptr;
  if (!store.FindBlockByName(block, names[static_cast<size_t>(sectorIndex)].c_str())) return;
  std::vector<StockListItem> members;
  store.GetStocksOfBlockByName(members, block->name);
  for (const StockListItem& m : members)
    if (std::strncmp(m.code, row->code, sizeof row->code) == 0) return;
  const std::string blockCode = zv::FieldString(block->code, sizeof block->code);
  if (HasBaseInfo(*m_doc, row->stock)) {
    const int added = store.AddStockToBlock(row->stock, blockCode.c_str());
    zv::ShowNotices(store.TakeNotices());
    if (!added) return;
    if (blockCode == m_state->m_szCurSector)
      m_state->m_pageStockMaps[PAGE_MAP_SECTOR][KindToPrefix(row->stock->kind) + row->code] = row->code;
  }
  store.RecalcBlockHistory(blockCode.c_str(), &zv::Progress());
}

// Removes the clicked row from the source of the page (sector, watch group, picked stocks or
// condition list file) and then from the row array. On a market tab only the shown row goes; the
// watch tab is refilled instead.
void CPlimoReportView::OnDeleteFromPage() {
  ReportRowRecord* row = ClickedRecord();
  if (!row) return;
  const int kind = row->stock->kind;
  const std::string code = zv::FieldString(row->code, sizeof row->code);
  const std::string key = KindToPrefix(kind) + code;
  CBlockStore& store = m_doc->m_blockStore;
  if (m_nTab == REPORT_TAB_SECTOR) {
    if (!store.IsOpen() || m_state->m_szCurSector.empty()) return;
    const int before = store.GetBlockStockCount(m_state->m_szCurSector.c_str());
    store.RemoveStockFromBlock(code.c_str(), kind, m_state->m_szCurSector.c_str());
    zv::ShowNotices(store.TakeNotices());
    m_state->m_pageStockMaps[PAGE_MAP_SECTOR].erase(key);
    if (store.GetBlockStockCount(m_state->m_szCurSector.c_str()) != before)
      store.RecalcBlockHistory(m_state->m_szCurSector.c_str(), &zv::Progress());
  } else if (m_nTab == REPORT_TAB_WATCH) {
    if (!store.IsOpen()) return;
    const std::string group = WatchGroupName();
    if (group == Gbk("自选股"))
      store.RemoveChooseStock(code.c_str(), kind);
    else
      store.RemoveChooseStockFromList(code.c_str(), kind, group);
    m_state->m_pageStockMaps[PAGE_MAP_WATCH].erase(key);
    ShowWatchListPage();
    return;
  } else if (m_nTab == REPORT_TAB_CONDITION) {
    if (m_state->m_szCurCondition.empty() || m_state->m_szCurCondition == ConditionIndexName()) {
      auto& picked = m_doc->m_pickedStocks;
      picked.erase(std::remove_if(picked.begin(), picked.end(),
                                  [&](const StockListItem& s) { return zv::FieldString(s.code, sizeof s.code) == code; }),
                   picked.end());
      m_state->m_pageStockMaps[PAGE_MAP_CONDITION].erase(key);
    } else {
      // The row stays when the list file could not be written: page and file keep agreeing.
      if (!RemoveFromConditionList(*m_doc, m_state->m_szCurCondition, code.c_str())) return;
      m_state->m_pageStockMaps[PAGE_MAP_CONDITION].erase(key);
    }
  }
  // Rows after the removed one move down by one: with n = 10 and at = 3, six records (4 to 9)
  // move. For the last row nothing moves.
  const int at = m_cellClicked.row - 1;
  const int n = m_nRowCount;
  if (at < n - 1)
    std::memmove(&m_state->m_hReportRows[at], &m_state->m_hReportRows[at + 1],
                 static_cast<size_t>(n - 1 - at) * sizeof(ReportRowRecord));
  m_nRowCount = n - 1;
  // Data row count includes the caption row.
  m_pGrid->SetDataRowCount(m_nRowCount + 1);
  m_pGrid->viewport()->update();
}

// Saves the condition page map as a named list. The tab shows the cut name only when the list was
// saved or replaced.
void CPlimoReportView::OnNewConditionBlock() {
  if (!m_doc) return;
  std::string name;
  if (!m_host->AskConditionName(name) || name.empty()) return;
  const std::vector<StockListItem> list = PageMapStocks(m_state->m_pageStockMaps[PAGE_MAP_CONDITION]);
  const ConditionSaveResult r = SaveConditionResult(*m_doc, list, name);
  if (r != ConditionSaveResult::Saved && r != ConditionSaveResult::Replaced) return;
  m_state->m_szCurCondition = CutConditionName(name);
  SetTabText(REPORT_TAB_CONDITION, m_state->m_szCurCondition);
}

// After the list is deleted, ShowConditionPage no longer finds the name and falls back to the
// index page.
void CPlimoReportView::OnDeleteConditionBlock() {
  if (!m_doc) return;
  const std::string name = m_state->m_szCurCondition;
  if (!DeleteConditionList(*m_doc, name)) return;
  ShowConditionPage(name);
}

// ---- keys, short codes, commands

void CPlimoReportView::OpenRowChart(int row) {
  // Opens the chart of grid row row with kind * 10, where the minute-chart paths pass kind * 10 +
  // 1. Auto page turning stops even when the row is rejected.
  m_bAutoPageTurn = false;
  if (!m_doc || row < 1 || row > GetPageRowCount()) return;
  ReportRowRecord& r = m_state->m_hReportRows[row - 1];
  if (!r.stock) return;
  if (r.code[0] == 0) {
    zv::Prompt().Ask(Gbk("请选择某一股票进入K线!"), Gbk("操作提示"), zv::PB_OK, zv::PI_INFO);
    return;
  }
  m_doc->m_curStockCode = zv::FieldString(r.code, sizeof r.code);
  m_doc->m_curStockKind = r.stock->kind;
  m_host->ShowStockChart(m_doc->m_curStockCode, r.stock->kind * 10);
}

// Clears the sort, scrolls to the top and sorts the filled rows by code, ascending. With no sort
// column set it does nothing.
void CPlimoReportView::ClearSortToCodeOrder() {
  if (m_pGrid->GetSortColumn() == -1) return;
  m_pGrid->SetSortColumn(-1, true);
  m_pGrid->OnVScroll(4 /*SB_THUMBPOSITION*/, 0);
  const int n = std::min(GetPageStockCount(m_nTab), m_nRowCount);
  // The range covers at most the stocks of the tab, e.g. 0 rows gives the range 0..-1.
  SortReportRowsByCode(m_state->m_hReportRows, true, 0, n - 1);
  m_pGrid->SetFocusRow(1);
  m_pGrid->SetMouseMode(kMouseModeList);
  m_pGrid->viewport()->update();
}

// Decides which keys the board takes ahead of the frame's shortcuts; it must match the keys
// OnBoardKey handles. F keys and Escape count only without modifiers, Enter also with Shift, and
// Ctrl+PageDown, Ctrl+W and Ctrl+Z only with Ctrl alone.
bool CPlimoReportView::TakesOwnKey(int key, Qt::KeyboardModifiers mods) {
  // The keypad flag is ignored, so keypad Enter counts as Enter.
  const Qt::KeyboardModifiers m = mods & ~Qt::KeypadModifier;
  switch (key) {
    case Qt::Key_F3:
    case Qt::Key_F4:
    case Qt::Key_F6:
    case Qt::Key_F8:
    case Qt::Key_F10:
    case Qt::Key_Escape: return m == Qt::NoModifier;
    case Qt::Key_Return:
    case Qt::Key_Enter: return !(m & (Qt::ControlModifier | Qt::AltModifier));
    case Qt::Key_PageDown:
    case Qt::Key_W:
    case Qt::Key_Z: return m == Qt::ControlModifier;
    default: return false;
  }
}

// Gives true when the key is used up. False lets the grid handle it too, as for the arrow and page
// keys after the grid takes focus, and F3 and F4 after their short code runs.
bool CPlimoReportView::OnBoardKey(int key, Qt::KeyboardModifiers mods) {
  if (!m_doc) return false;
  const bool ctrl = mods & Qt::ControlModifier;
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
      m_pGrid->setFocus();
      return false;
    case Qt::Key_PageDown:
      if (ctrl) {
        OnCommand(ID_AUTO_PAGE);
        return true;
      }
      m_pGrid->setFocus();
      return false;
    case Qt::Key_Left:
    case Qt::Key_Right:
      OnHScroll(key == Qt::Key_Right ? SB_LINERIGHT : SB_LINELEFT);
      return true;
    case Qt::Key_F3:
    case Qt::Key_F4:
      RunShortCode(key == Qt::Key_F3 ? "3" : "4");
      return false;
    case Qt::Key_F6:
      RunShortCode("06");
      return true;
    case Qt::Key_F8:
      OnCommand(ID_SWITCH_KIND);
      return true;
    case Qt::Key_F10:
      OnCommand(ID_COMPANY_INFO);
      return true;
    case Qt::Key_Escape:
      ClearSortToCodeOrder();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // Column 2 is the name column; a focus row below 1 gives no chart.
      const int row = m_pGrid->GetFocusRow();
      m_cellClicked = {row, 2};
      if (row < 1) return false;
      OpenRowChart(row);
      return true;
    }
    case Qt::Key_W:
      if (ctrl) {
        OnSwitchQuoteFinance();
        return true;
      }
      return false;
    case Qt::Key_Z:
      if (ctrl) {
        m_cellClicked.row = m_pGrid->GetFocusRow();
        OnCommand(ID_ADD_WATCH);
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Opens the keyboard wizard on a typed digit or letter, with the letter in upper case, and gives 1
// once the wizard ran, 0 for other characters. A two-digit result with no kind runs as a short
// code ("10" first opens company info), and a 6- or 4-character result with a kind opens a sector
// or a stock.
int CPlimoReportView::OnTypedKey(char c) {
  const bool digit = c >= '0' && c <= '9';
  const bool letter = c >= 'A' && c <= 'z';
  if (!digit && !letter) return 0;
  // 'b' becomes 'B'; digits and upper-case letters pass unchanged.
  const char first = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  std::string chosen;
  int kind = -1;
  if (!m_host->RunKeyboardWizard(first, !digit, chosen, kind)) return 1;
  // Typing '0' and taking "06" with kind -1 runs short code "06", as F6 does.
  if (chosen.size() == 2 && digit && kind < 0) {
    if (chosen == "10") OnCommand(ID_COMPANY_INFO);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RunShortCode(chosen);
    QApplication::restoreOverrideCursor();
  } else if (kind >= 0 && (chosen.size() == 6 || chosen.size() == 4)) {
    if (kind == KIND_SECTOR) {
      ShowSectorPage(m_doc, chosen, 1);
    } else if (m_host->WizardReturnsToBoard()) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      ShowStock(chosen.c_str(), kind);
      QApplication::restoreOverrideCursor();
    } else {
      m_doc->m_curStockCode = chosen;
      m_doc->m_curStockKind = static_cast<StockKind>(kind);
      m_host->ShowStockChart(chosen, kind * 10 + 1);
    }
  } else {
    m_pGrid->setFocus();
  }
  return 1;
}

// Ranks the page of kind by columnId, descending, switching to its market page first when another
// kind is shown. A column id missing from the set gives -1, and then no column is selected.
void CPlimoReportView::RankKind(int kind, int columnId) {
  if (KindOfPage(m_nTab, m_nShMarket, m_nSzMarket) != kind) {
    PageStep step{m_nTab, m_nShMarket, m_nSzMarket};
    PageOfKind(kind, step);
    m_nShMarket = step.shMarket;
    m_nSzMarket = step.szMarket;
    m_nTab = step.tab;
    SelectTab(step.tab);
    ShowMarketPage(step.tab, kind);
  }
  RankRows(*m_doc, m_state->m_hReportRows, m_nRowCount, columnId);
  const int col = ColumnIndexOfId(columnId);
  m_pGrid->SetSortColumn(col, false);
  if (col >= 0) {
    m_pGrid->SelectColumn(col);
    m_pGrid->ScrollCellIntoView(0, col);
  }
  m_pGrid->OnVScroll(4 /*SB_THUMBPOSITION*/, 0);
  m_pGrid->viewport()->update();
}

// Runs a typed or posted short code as DescribeShortCode reads it. The chart and nine-show cases
// return early; the other cases end by setting the focus cell to the first visible column of the
// focus row.
void CPlimoReportView::RunShortCode(const std::string& text) {
  if (!m_doc) return;
  const ShortCodeAction a = DescribeShortCode(text);
  switch (a.kind) {
    case ShortCodeKind::IndexChart:
    case ShortCodeKind::ToggleIndexChart: {
      // The toggle code alternates the Shanghai and Shenzhen index charts on each call.
      bool shanghai = a.stockKind == KIND_SH_INDEX;
      if (a.kind == ShortCodeKind::ToggleIndexChart) {
        shanghai = m_bShanghaiNext;
        m_bShanghaiNext = !m_bShanghaiNext;
      }
      m_doc->m_curStockCode = m_doc->IndexSymbol(shanghai ? 0 : 1);
      m_doc->m_curStockKind = shanghai ? KIND_SH_INDEX : KIND_SZ_INDEX;
      m_host->ShowStockChart(m_doc->m_curStockCode, m_doc->m_curStockKind * 10 + 1);
      return;
    }
    case ShortCodeKind::NineShow:
      // The code itself is the number passed on: "81" opens 81.
      if (m_nineShow) m_nineShow(std::stoi(text));
      m_host->OpenNineShow(std::stoi(text));
      return;
    case ShortCodeKind::ListPage:
    case ShortCodeKind::MarketPage:
      // A market page code first moves the market counters to the page of its kind.
      if (a.kind == ShortCodeKind::MarketPage) {
        PageStep step{a.tab, m_nShMarket, m_nSzMarket};
        PageOfKind(a.stockKind, step);
        m_nShMarket = step.shMarket;
        m_nSzMarket = step.szMarket;
      }
      m_pGrid->SetSortColumn(-1, true);
      ShowPage(a.tab);
      break;
    case ShortCodeKind::Ranking:
      RankKind(a.stockKind, a.columnId);
      break;
    case ShortCodeKind::ChartPeriod:
      m_host->ChartCommand(a.command);
      break;
    case ShortCodeKind::None:
      break;
  }
  m_pGrid->SetFocusCell(m_pGrid->GetFocusRow(), m_pGrid->GetFirstVisibleCell().column);
}

// Dispatches a command id, with tool commands first. The order of tests matters: ids in
// COL_NAME..COL_UNDISTRIBUTED_PER_SHARE reach ApplyColumnChoice before the 180..999 range of the
// column menu is read. Without a document nothing happens.
void CPlimoReportView::OnCommand(int id) {
  if (!m_doc) return;
  if (OnToolCommand(id)) return;
  if (id == ID_DELETE_CONDITION_BLOCK) return OnDeleteConditionBlock();
  if (id == ID_RECALC_COLUMNS) {
    RecalcFormulaColumns();
    return;
  }
  if (id >= ID_ADD_TO_SECTOR_FIRST && id <= ID_ADD_TO_SECTOR_LAST) return AddToSector(id - ID_ADD_TO_SECTOR_FIRST);
  if (id >= COL_NAME && id <= COL_UNDISTRIBUTED_PER_SHARE) return ApplyColumnChoice(id);
  if (id >= 180 && id <= 999) {
    const auto& list = m_doc->m_formulaLists[0];
    // Turns a column menu command back into a column id; the predicate tells whether a formula
    // index is offered. An id from COL_FORMULA_FIRST on stands for formula k of the list.
    const int col = ColumnIdOfMenuCommand(id, [&](int i) {
      return i >= 0 && i < static_cast<int>(list.size()) && !FormulaColumnName(list[static_cast<size_t>(i)]).empty();
    });
    if (col >= COL_FORMULA_FIRST) {
      const int k = col - COL_FORMULA_FIRST;
      // A picked formula goes through OnColumnCommand as 98887, which also lays the server order
      // over the rows.
      if (k < static_cast<int>(list.size())) OnColumnCommand(98887, FormulaColumnName(list[static_cast<size_t>(k)]));
    } else if (col > 0) {
      ApplyColumnChoice(col);
    }
    return;
  }
  if (id >= ID_WATCH_GROUP_FIRST && id <= ID_WATCH_GROUP_LAST) {
    ReportRowRecord* r = ClickedRecord();
    if (!r) return;
    // The stock asked about, taken before the question: the board may re-sort its rows while
    // the question is open.
    const std::string code = zv::FieldString(r->code, sizeof r->code);
    const int kind = r->stock->kind;
    std::string list;
    const bool named = m_doc->m_blockStore.IsOpen() && m_doc->m_blockStore.GetChooseListName(id - ID_WATCH_GROUP_FIRST, list);
    const std::string name = zv::FieldString(r->stock->name, sizeof r->stock->name);
    const std::string q = named ? Gbk("把\"") + name + Gbk("\"添加到\"") + list + Gbk("\"?")
                                : Gbk("把\"") + name + Gbk("\"添加到自选股?");
    if (zv::Prompt().Ask(q, Gbk("确认"), zv::PB_OKCANCEL, zv::PI_QUESTION) == zv::PA_OK)
      AddToWatchGroup(code.c_str(), kind, id);
    return;
  }
  if (id >= ID_BASIC_QUOTE_FIVE_WINDOWS && id <= ID_RESTORE_COLUMNS) return OnColumnGroup(id);
  if (id >= ID_SHOW_COLUMN_SET0 && id <= ID_SHOW_COLUMN_SET3) return ShowColumnSet(id - ID_SHOW_COLUMN_SET0);
  switch (id) {
    case ID_ADD_WATCH: {
      // With no clicked row, as from a keyboard path that set none, the focus row is used.
      if (m_cellClicked.row < 0) m_cellClicked.row = m_pGrid->GetFocusRow();
      ReportRowRecord* r = ClickedRecord();
      if (!r) return;
      const std::string code = zv::FieldString(r->code, sizeof r->code);  // before the rows can re-sort
      const int kind = r->stock->kind;
      const std::string q = Gbk("把\"") + zv::FieldString(r->stock->name, sizeof r->stock->name) + Gbk("\"添加到自选股?");
      if (zv::Prompt().Ask(q, Gbk("确认"), zv::PB_OKCANCEL, zv::PI_QUESTION) == zv::PA_OK)
        AddToWatchList(code.c_str(), kind);
      return;
    }
    case ID_DELETE_FROM_PAGE: return OnDeleteFromPage();
    case ID_NEW_CONDITION_BLOCK: return OnNewConditionBlock();
    case ID_COMPANY_INFO: {
      const int row = m_pGrid->GetFocusRow();
      if (row < 1 || row > GetPageRowCount() || !m_state->m_hReportRows[row - 1].stock) {
        zv::Prompt().Ask(Gbk("请选择某一股票进入"), Gbk("操作提示"), zv::PB_OK, zv::PI_INFO);
        return;
      }
      m_bAutoPageTurn = false;
      // The code is read from the first 8 bytes of the record's code field.
      m_doc->m_curStockCode = zv::FieldString(m_state->m_hReportRows[row - 1].code, 8);
      m_doc->m_curStockKind = m_state->m_hReportRows[row - 1].stock->kind;
      m_host->ShowBaseInfo();
      return;
    }
    case ID_SWITCH_KIND: {
      // Steps to the next market page, as F8 does.
      const PageStep s = NextKindPage(m_nTab, m_nShMarket, m_nSzMarket);
      m_nShMarket = s.shMarket;
      m_nSzMarket = s.szMarket;
      ShowPage(s.tab);
      return;
    }
    // Ctrl+PageDown toggles automatic page turning; the timer does the turning.
    case ID_AUTO_PAGE: m_bAutoPageTurn = !m_bAutoPageTurn; return;
    case ID_NINE_SHOW: RunShortCode("81"); return;
    case ID_QUOTE_FINANCE: OnSwitchQuoteFinance(); return;
    case ID_ROW_MINUTE_CHART: {
      m_bAutoPageTurn = false;
      const int row = m_pGrid->GetFocusRow();
      if (row < 1 || row > GetPageRowCount() || !m_state->m_hReportRows[row - 1].stock) return;
      const ReportRowRecord& r = m_state->m_hReportRows[row - 1];
      m_doc->m_curStockCode = zv::FieldString(r.code, 8);
      m_doc->m_curStockKind = r.stock->kind;
      m_host->ShowStockChart(m_doc->m_curStockCode, r.stock->kind * 10 + 1);
      return;
    }
    default: return;
  }
}

// Handles messages posted to the board; the result is always 0.
int CPlimoReportView::OnMessage(int msg, intptr_t wParam, intptr_t lParam) {
  switch (msg) {
    case MSG_RUN_SHORTCODE:
      // Posted with 0 by the page-tab bar: no short code, the focus cell is set again.
      if (lParam == 0) RefocusFirstVisibleColumn();
      else RunShortCode(std::to_string(lParam));
      break;
    case MSG_KBWIZARD_SHORTCODE: RunShortCode(std::to_string(lParam)); break;
    case MSG_REPORT_SCROLL_ROW: StepHorizontal(wParam != 0 ? 1 : 0); break;
    // Refills the tab shown.
    case MSG_REPORT_REFILL: ShowPage(m_nTab); break;
    case MSG_COLUMN_DELETE: ApplyColumnChoice(static_cast<int>(wParam)); break;
    case MSG_SETTINGS_CHANGED:
      if (m_doc) {
        // The board font of the settings, when it differs from the grid's.
        const QFont f = zv::UiFont(m_doc->m_sysCfg.fonts.fonts[1]);
        // Setting the font only when it differs keeps the grid from laying itself out again on
        // every settings change.
        const QFont& g = m_pGrid->GetGridFont();
        if (f.family() != g.family() || f.pixelSize() != g.pixelSize() || f.pointSizeF() != g.pointSizeF() ||
            f.weight() != g.weight())
          m_pGrid->SetGridFont(f);
        m_pGrid->SetCellBkColour(m_doc->m_sysCfg.colors.colors[CI_BOARD_BACKGROUND]);
      }
      OnUpdateColumns();
      break;
    default: break;
  }
  return 0;
}

// Builds the row menu for grid row row, and records that row as clicked. The enables come from the
// tab, the markets and whether the row holds a stock. The group and sector items carry commands by
// their index in the store's lists, at most 100 sectors.
QMenu* CPlimoReportView::BuildContextMenu(int row) {
  if (!m_doc) return nullptr;
  m_cellClicked.row = row;
  const ReportRowRecord* r = row >= 1 && row <= GetPageRowCount() ? &m_state->m_hReportRows[row - 1] : nullptr;
  const bool emptyCode = !r || !r->stock || r->code[0] == 0;
  // The previous enables are passed in with the new inputs.
  m_menuEnables = BoardMenuEnablesFor(m_nTab, m_nShMarket, m_nSzMarket, emptyCode, m_menuEnables);
  auto* menu = new QMenu(this);
  auto add = [&](QMenu* m, const char* utf8, int command, bool enabled) {
    QAction* a = m->addAction(zv::UiText(Gbk(utf8)));
    a->setData(command);
    a->setEnabled(enabled);
    return a;
  };
  QMenu* watch = menu->addMenu(zv::UiText(Gbk("加入到自选股")));
  std::vector<std::string> names;
  if (m_doc->m_blockStore.IsOpen()) m_doc->m_blockStore.GetChooseListNames(names);
  // Group i gets command ID_WATCH_GROUP_FIRST + i, which OnCommand maps back to the group index.
  for (size_t i = 0; i < names.size(); ++i) watch->addAction(zv::UiText(names[i]))->setData(ID_WATCH_GROUP_FIRST + static_cast<int>(i));
  add(watch, "总自选股", ID_ADD_WATCH, m_menuEnables.allWatch);
  add(menu, "从该页中删除", ID_DELETE_FROM_PAGE, m_menuEnables.deleteFromPage);
  menu->addSeparator();
  add(menu, "基本资料", ID_COMPANY_INFO, m_menuEnables.baseInfo);
  QMenu* sectors = menu->addMenu(zv::UiText(Gbk("加入到板块")));
  std::vector<std::string> blocks;
  if (m_doc->m_blockStore.IsOpen()) m_doc->m_blockStore.GetBlockNameList(blocks);
  for (size_t i = 0; i < blocks.size() && i < 100; ++i)
    sectors->addAction(zv::UiText(blocks[i]))->setData(ID_ADD_TO_SECTOR_FIRST + static_cast<int>(i));
  // An empty submenu would open as a bare popup that swallows the menu's clicks.
  sectors->setEnabled(m_menuEnables.addToSector && !blocks.empty());
  if (m_menuEnables.deleteCondition) add(menu, "删除条件板块", ID_DELETE_CONDITION_BLOCK, true);
  menu->addSeparator();
  add(menu, "行情显示", ID_BASIC_QUOTE_FIVE_WINDOWS, true);
  add(menu, "股本构成", ID_CAPITAL_STRUCTURE, true);
  add(menu, "资产负债", ID_BALANCE_SHEET, true);
  add(menu, "利润指标", ID_PROFIT, true);
  // The rows may re-sort while the menu is open: its commands act on the stock clicked, wherever
  // its row is by then.
  const std::string code = emptyCode ? std::string() : zv::FieldString(r->code, sizeof r->code);
  const int kind = emptyCode ? -1 : r->stock->kind;
  connect(menu, &QMenu::triggered, this, [this, code, kind](QAction* a) {
    if (!code.empty()) {
      int32_t at = -1;
      // FindRowByCode gives a 0-based index, so the grid row is at + 1.
      if (FindRowByCode(code.c_str(), &at, kind)) {
        m_cellClicked.row = at + 1;
        m_pGrid->SetFocusRow(at + 1);
      } else {
        m_cellClicked.row = 0;  // left the page: no row to act on
      }
    }
    OnCommand(a->data().toInt());
  });
  return menu;
}

// Without a document every event passes through unchanged.
bool CPlimoReportView::eventFilter(QObject* watched, QEvent* event) {
  if (!m_doc) return QWidget::eventFilter(watched, event);
  // A ShortcutOverride accepted for the board's own keys makes them arrive as KeyPress events
  // instead of triggering the frame's shortcuts.
  if (event->type() == QEvent::ShortcutOverride && watched == m_pGrid) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (TakesOwnKey(k->key(), k->modifiers())) {
      event->accept();  // handled below as a key press, not as the frame's accelerator
      return true;
    }
  } else if (event->type() == QEvent::KeyPress && watched == m_pGrid) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (OnBoardKey(k->key(), k->modifiers())) return true;
  } else if (watched == m_pGrid->viewport()) {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      auto* m = static_cast<QMouseEvent*>(event);
      // The clicked cell is recorded before any menu is built, because the menus and their
      // commands read m_cellClicked.
      const CGridCellPos cell = m_pGrid->HitTestCell(m->position().toPoint());
      m_cellClicked = {cell.row, cell.column};
      QMenu* menu = nullptr;
      // A click on the caption row opens the column picker.
      if (cell.row == 0 || (cell.row <= 0 && cell.column < 0))
        menu = BuildColumnMenu(cell.column >= 0 ? cell.column : -1);
      else if (cell.row > 0) {
        // The row is clicked first, as by the left button: the menu acts on the row it shows.
        if (cell.row < GetPageRowCount() + 1) m_pGrid->SetFocusRow(cell.row);
        menu = BuildContextMenu(cell.row);
      }
      if (menu) {
        // exec blocks until the menu closes; the menu is deleted later, after its signal has run.
        menu->exec(m->globalPosition().toPoint());
        menu->deleteLater();
      }
      // A right-button release on the viewport is used up even when no menu opens.
      return true;
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      const CGridCellPos cell = m_pGrid->HitTestCell(static_cast<QMouseEvent*>(event)->position().toPoint());
      m_cellClicked = {cell.row, cell.column};
      // A click on the code caption restores code order and is used up, so the grid's own caption
      // click does not sort.
      if (cell.row == 0 && cell.column == 1) {
        ClearSortToCodeOrder();
        return true;
      }
    }
    // A double click on a data row opens its chart; other double clicks go on to the grid.
    if (event->type() == QEvent::MouseButtonDblClick) {
      const CGridCellPos cell = m_pGrid->HitTestCell(static_cast<QMouseEvent*>(event)->position().toPoint());
      m_cellClicked = {cell.row, cell.column};
      if (cell.row > 0) {
        OpenRowChart(cell.row);
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- server order, timer

void CPlimoReportView::SendPageRequest(int flag) {
  // Builds the page request from the page type, kind and sector, the visible rows, the sort column
  // id and direction, and for a market page the count of unreceived stocks. The old server order
  // is dropped, so ApplyServerOrder does nothing until m_serverOrder holds an order again.
  if (!m_doc) return;
  const CGridCellSpan vis = m_pGrid->GetVisibleCellRange();
  PageRequestInput in;
  in.pageType = m_nPageType;
  in.pageKind = m_nPageKind;
  in.pageSector = m_nPageSector;
  // The caption row is left out, and the bottom row is at least the top one: an empty grid asks
  // for rows 1 to 1.
  in.visibleTop = vis.minRow > 0 ? vis.minRow : 1;
  in.visibleBottom = vis.maxRow > in.visibleTop ? vis.maxRow : in.visibleTop;
  const int sortCol = m_pGrid->GetSortColumn();
  in.sortColumnId = sortCol >= 0 ? m_pGrid->GetColumnId(sortCol) : -1;
  in.ascending = m_pGrid->GetSortAscending();
  if (m_nPageType == PAGE_TYPE_MARKET) in.unreceived = m_doc->m_stockData.GetUnreceivedCount(m_nPageKind);
  // A non-zero flag marks a wide request.
  m_bWideRequest = flag != 0;
  m_serverOrder.clear();
  if (m_send) m_send(BuildPageRequest(in, m_bWideRequest));
}

// Lays the server order over the filled rows; a positive result is the new open sector row.
void CPlimoReportView::ApplyServerOrder() {
  if (!m_doc || m_serverOrder.empty()) return;
  const int open = ::ApplyServerOrder(m_state->m_hReportRows, m_nRowCount, m_serverOrder);
  if (open > 0) m_pGrid->m_openSectorRow = open;
  m_pGrid->viewport()->update();
}

void CPlimoReportView::SortByColumn() {
  const int col = m_pGrid->GetSortColumn();
  if (!m_doc || col < 0) return;
  const int id = m_pGrid->GetColumnId(col);
  // Sort keys are computed again only for columns past the name, and the code and name columns
  // sort by the keys the rows already hold.
  if (id > COL_NAME)
    for (int i = 0; i < m_nRowCount; ++i)
      if (ReportRowRecord& r = m_state->m_hReportRows[i]; r.stock) r.key = BoardSortValue(*m_doc, *r.stock, id);
  // Sorts records 0 to m_nRowCount - 1 by key in the grid's direction.
  SortReportRowsByKey(m_state->m_hReportRows, m_pGrid->GetSortAscending(), 0, m_nRowCount - 1);
  m_pGrid->viewport()->update();
}

// Moves focus to the top visible row and pages down from there, as a PageDown key would.
void CPlimoReportView::AutoPageTurn() {
  m_pGrid->SetFocusRow(m_pGrid->GetFirstVisibleCell().row);
  m_pGrid->OnKeyDown(Qt::Key_PageDown, Qt::NoModifier);
}

void CPlimoReportView::OnRefreshTimer() {
  if (!m_doc) return;
  // The board may open before the initial package has filled the stock table: a market page
  // whose kind gained or lost stocks is filled again. The rows may be fewer than the stocks
  // (voting codes are left out), so the table's count is compared with its count at the fill.
  if (m_nPageType == PAGE_TYPE_MARKET && m_nPageKind >= 0 &&
      m_doc->m_stockData.GetStockCount(m_nPageKind) != m_nPageStockCount)
    ShowPage(m_nTab);
  // The clock gets the sort and page intervals of the settings and the auto-turn flag, and tells
  // which steps fall due on this tick.
  const BoardTimerSteps s = m_clock.Tick(m_doc->m_sysCfg.reportLayout.sortInterval,
                                         m_doc->m_sysCfg.paramsB.pageInterval, m_bAutoPageTurn);
  // Periodic work goes to the callback first, when one is set, and then to the host.
  if (s.periodicWork) {
    if (m_fiveSecondWork) m_fiveSecondWork();
    m_host->PeriodicWork();
  }
  // A re-sort runs only with a sort column past column 0.
  if (s.resort && m_pGrid->GetSortColumn() > 0) {
    if (m_nTab == REPORT_TAB_CONDITION) {
      SortByColumn();
    } else {
      ApplyServerOrder();
      // The order answers the last request only: ask again, or the rows keep the order of the
      // quotes as they stood then.
      SendPageRequest(0);
    }
  }
  // The page is turned only while auto page turning is on.
  if (s.turnPage) AutoPageTurn();
  m_pGrid->viewport()->update();
}
