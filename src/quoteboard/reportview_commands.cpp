// The board's tool commands: grid font, stock chooser, the delayed Enter, printing, and the
// formula-column shortcut of the main frame.
#include <QFontDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

#include "controls/grid/gridctrl.h"
#include "controls/stockselect/stockselectdlg.h"
#include "datastore/quotes/boardcolumns.h"
#include "datastore/quotes/colouritems.h"
#include "datastore/quotes/customcolumn.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "quoteboard/boardcells.h"
#include "quoteboard/reportview.h"

namespace {

// Each ID_DELAYED_ENTER restarts the single-shot countdown from the full delay, so requests closer
// together than this many milliseconds give one Return, sent this long after the last of them.
constexpr int kEnterDelayMs = 100;

// Readies the printer for the board. With ask, the print dialog decides, and the result is true
// only when it is accepted. Without ask, it only checks that a default printer exists, warning and
// returning false when there is none.
bool DefaultPrinter(QPrinter& printer, bool ask, QWidget* parent) {
  if (ask) return QPrintDialog(&printer, parent).exec() == QDialog::Accepted;
  if (QPrinterInfo::defaultPrinter().isNull()) {
    zv::Prompt().Ask(zv::Utf8ToGbk("没有可用的打印机。"), zv::Utf8ToGbk("操作提示"), zv::PB_OK, zv::PI_WARNING);
    return false;
  }
  return true;
}

// The record behind a formula column id, when it is defined; nullptr for other ids.
CustomColumnRecord* InUseFormulaRecord(CPlimoDoc& doc, int32_t id) {
  CustomColumnRecord* rec = nullptr;
  if (!IsFormulaColumn(id) || !doc.m_pCustomColumnTable ||
      !doc.m_pCustomColumnTable->FindById(id, rec) || !rec->inUse)
    return nullptr;
  return rec;
}

}  // namespace

// Returns true for each id it handles and false for any other, so the caller can route that id
// elsewhere. The runFontDialog, runStockChooser and preparePrinter hooks, when set, take the place
// of the modal dialogs.
bool CPlimoReportView::OnToolCommand(int id) {
  switch (id) {
    case ID_GRID_FONT: {
      QFont font = m_pGrid->GetGridFont();
      const bool ok = runFontDialog ? runFontDialog(font) : [&] {
        bool accepted = false;
        font = QFontDialog::getFont(&accepted, font, this);
        return accepted;
      }();
      // A cancelled font choice still counts as handled, and the grid keeps its font.
      if (!ok) return true;
      m_pGrid->SetGridFont(font);
      // Row heights and column widths are refitted to the new font before the repaint.
      m_pGrid->SizeToContents();
      m_pGrid->viewport()->update();
      return true;
    }
    case ID_CHOOSE_STOCK: {
      std::string code;
      int kind = 0;
      const bool ok = runStockChooser ? runStockChooser(code, kind) : [&] {
        CStockSelectDlg dlg(m_doc, this, 1, 0, 1, m_host->DialogWizard());
        if (dlg.exec() != QDialog::Accepted) return false;
        code = dlg.m_strResultCode;
        kind = dlg.m_nResultKind;
        return true;
      }();
      // A chooser accepted with an empty code shows nothing.
      if (ok && !code.empty()) ShowStock(code.c_str(), kind);
      return true;
    }
    case ID_DELAYED_ENTER:
      // The timer is made on first use and parented to the view, which then owns it.
      if (!m_pEnterTimer) {
        m_pEnterTimer = new QTimer(this);
        m_pEnterTimer->setSingleShot(true);
        connect(m_pEnterTimer, &QTimer::timeout, this, &CPlimoReportView::OnEnterTimer);
      }
      m_pEnterTimer->start(kEnterDelayMs);
      return true;
    case ID_PRINT:
    case ID_PRINT_DIRECT: {
      QPrinter printer(QPrinter::HighResolution);
      // ID_PRINT asks through the print dialog, while ID_PRINT_DIRECT goes straight to the default
      // printer.
      const bool ask = id == ID_PRINT;
      if (preparePrinter ? preparePrinter(printer, ask) : DefaultPrinter(printer, ask, this)) PrintBoard(printer);
      return true;
    }
    case ID_PRINT_PREVIEW: {
      QPrinter printer(QPrinter::HighResolution);
      // With the hook set, the preview is skipped and the board is printed directly without
      // asking.
      if (preparePrinter) {
        if (preparePrinter(printer, false)) PrintBoard(printer);
        return true;
      }
      QPrintPreviewDialog preview(&printer, this);
      // The preview dialog requests pages whenever it redraws, and each request prints the whole
      // board into its printer.
      connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintBoard(*p); });
      preview.exec();
      return true;
    }
    default:
      return false;
  }
}

void CPlimoReportView::OnEnterTimer() {
  // Stopping the timer keeps EnterTimerRunning false also when this is called directly rather than
  // by the timeout.
  if (m_pEnterTimer) m_pEnterTimer->stop();
  OnBoardKey(Qt::Key_Return, Qt::NoModifier);
}

bool CPlimoReportView::EnterTimerRunning() const { return m_pEnterTimer && m_pEnterTimer->isActive(); }

bool CPlimoReportView::PrintBoard(QPrinter& printer) {
  if (!m_doc) return false;
  const bool ok = m_pGrid->PrintTo(printer);
  if (!ok) zv::Prompt().Ask(zv::Utf8ToGbk("打印失败。"), zv::Utf8ToGbk("操作提示"), zv::PB_OK, zv::PI_WARNING);
  return ok;
}

// Selects the first formula column of column set 0 and opens its editing command. With no formula
// column, the first scrollable column is only selected. The frame is raised even when a later
// check returns early.
void CPlimoReportView::EditFormulaColumn() {
  if (!m_doc) return;
  for (QWidget* w = this; w; w = w->parentWidget())
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) {
      if (frame->mdiArea()) frame->mdiArea()->setActiveSubWindow(frame);
      break;
    }
  const int32_t(&set0)[30] = m_state->m_columnSets[0];
  // Only the first 30 columns map into the set. For example, 2 fixed and 40 grid columns means
  // columns 2 to 29 are scanned.
  const int first = m_pGrid->GetFixedColumnCount(), count = std::min(m_pGrid->GetColumnCount(), 30);
  int col = -1;
  for (int c = first; c < count && col < 0; ++c)
    if (IsFormulaColumn(set0[c])) col = c;
  const bool formula = col >= 0;
  // With no formula column this falls back to the first scrollable column, or to none when every
  // column is fixed.
  if (!formula) col = first < count ? first : -1;
  // Nothing is selected while another column set is shown, since set0 describes set 0 only.
  if (col < 0 || CurrentColumnSet() != 0) return;
  if (formula && !InUseFormulaRecord(*m_doc, set0[col])) return;
  // The column is selected rather than clicked: a header click would sort the board by it.
  m_pGrid->SelectColumn(col);
  m_pGrid->ScrollCellIntoView(0, col);
  m_cellClicked.column = col;
  if (formula) OnColumnCommand(98888, {});
}

bool CPlimoReportView::GridLines() const { return m_pGrid && m_pGrid->m_drawGridLine; }

void CPlimoReportView::SetGridLines(bool shown) {
  if (!m_pGrid) return;
  m_pGrid->m_drawGridLine = shown;
  m_pGrid->viewport()->update();
}

// Only the first formula column decides, and it must have an in-use record.
bool CPlimoReportView::CanEditFormulaColumn() {
  if (!m_doc || CurrentColumnSet() != 0) return false;
  const int32_t(&set0)[30] = m_state->m_columnSets[0];
  const int count = std::min(m_pGrid->GetColumnCount(), 30);
  for (int c = m_pGrid->GetFixedColumnCount(); c < count; ++c)
    if (IsFormulaColumn(set0[c])) return InUseFormulaRecord(*m_doc, set0[c]) != nullptr;
  return false;
}

int CPlimoReportView::RecalcFormulaColumns() {
  if (!m_doc || !m_doc->m_pCustomColumnTable) return 0;
  int done = 0;
  for (const int32_t id : m_state->m_columnSets[0]) {
    // A negative id ends the set, and undefined or unused formula ids are skipped.
    if (id < 0) break;
    CustomColumnRecord* rec = InUseFormulaRecord(*m_doc, id);
    if (!rec) continue;
    m_host->RecalcFormulaColumn(*rec);
    ++done;
  }
  // The grid is repainted only when at least one column was recalculated.
  if (done) m_pGrid->viewport()->update();
  return done;
}

void CPlimoReportView::ApplySelectionColours() {
  // The grid's own pale fill leaves the plain light text of the focus row unreadable on the
  // dark board: the board marks its focus row and sort column in the settings' highlight colour,
  // as the ranking panes do.
  const uint32_t* c = m_doc->m_sysCfg.colors.colors;
  m_pGrid->SetColours(c[CI_BOARD_BACKGROUND], c[CI_BOARD_LINE], c[CI_BOARD_HIGHLIGHT]);
}
