#include "app/klinehost.h"

#include <QAction>
#include <QMdiSubWindow>
#include <cstring>

#include "app/mainframe.h"
#include "controls/board/reportview.h"

void CFrameKlineHost::SubscribeStock(const std::string& key, int remove) {
  if (!m_frame.Connected()) return;
  StockCodeEntry entry{};
  std::memcpy(entry.text, key.data(), std::min(key.size(), sizeof entry.text));
  m_frame.Session()->SubscribeStock(entry, remove);
}

void CFrameKlineHost::RequestMinuteData(const std::string& code, int kind) {
  if (m_frame.Connected()) m_frame.Session()->RequestMinuteData(code, kind);
}

void CFrameKlineHost::RequestKline(const std::string& code, int kind, int32_t start, int32_t end, int period) {
  if (m_frame.Connected()) m_frame.Session()->RequestKline(code, kind, 0, start, end, period);
}

void CFrameKlineHost::RequestHistMinute(const std::string& code, int kind, int32_t time) {
  if (m_frame.Connected()) m_frame.Session()->RequestHistMinute(code, kind, time);
}

void CFrameKlineHost::ShowStockChart(const std::string& code, int lParam) { m_frame.OnShowStockChart(code, lParam); }

void CFrameKlineHost::RunShortCode(int code) {
  if (CPlimoReportView* board = m_frame.Board()) board->RunShortCode(std::to_string(code));
}

void CFrameKlineHost::ActivateBoard() {
  CPlimoReportView* board = m_frame.Board();
  if (!board) return;
  for (QWidget* w = board; w; w = w->parentWidget())
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) {
      m_frame.MdiArea()->setActiveSubWindow(frame);
      break;
    }
}

int CFrameKlineHost::AppPeriod() { return m_frame.ChartPeriod(); }

void CFrameKlineHost::SetAppPeriod(int period) { m_frame.SetChartPeriod(period); }

void CFrameKlineHost::EditBoardFormulaColumn() {
  // Posted: the chart's menu closes before the board's modal dialog opens.
  QMetaObject::invokeMethod(
      &m_frame, [f = &m_frame] { if (QAction* a = f->FormulaColumnAction()) a->trigger(); }, Qt::QueuedConnection);
}

bool CFrameKlineHost::FindBoardRow(const std::string& code, int kind, int* row, int* count) {
  CPlimoReportView* board = m_frame.Board();
  int32_t index = -1;
  if (!board || !board->FindRowByCode(code.c_str(), &index, kind)) return false;
  *row = index;
  *count = board->GetPageRowCount();
  return *count > 0 && index < *count;
}

bool CFrameKlineHost::BoardRowStock(int row, std::string* code, int* kind) {
  CPlimoReportView* board = m_frame.Board();
  return board && board->GetRowStock(row + 1, code, kind);
}

CHisMinuteDlg* CFrameKlineHost::HisMinuteDialog() {
  if (!m_hisMinute) m_hisMinute = std::make_unique<CHisMinuteDlg>(&m_frame);
  return m_hisMinute.get();
}

bool CFrameKlineHost::RunKeyboardWizard(char first, std::string* text, bool* isStock, int* kind, bool* codeMode) {
  return m_frame.RunChartWizard(first, text, isStock, kind, codeMode);
}
