/*
 * Connects the formula dialogs' change listener to the main frame. After formulas change, the
 * charts are told to show again, but only while the stores are open. The first chart's period is
 * reported as -1 when there is no K-line view or the first entry is null. The manager opens only
 * while the stores are open.
 */
#include "app/formulahost.h"

#include "app/frameservices.h"
#include "controls/viewregistry.h"
#include "datastore/document/plimodoc.h"
#include "formulaui/formulaui.h"
#include "net/sessionstores.h"
#include "taview/klineshowview.h"

CFrameFormulaHost::CFrameFormulaHost(IFrameServices& frame) : m_frame(frame) {
  FormulaChangeListener& listener = m_ui.listener;
  listener.refreshCharts = [this] {
    if (m_frame.StoresOpen()) m_frame.Stores().Doc().Shell().NotifyChartWindows(200);
  };
  listener.firstChartPeriod = [this] {
    const auto& views = m_frame.Views().klineViews;
    // Only the front view is read, so with several charts the others' periods are never reported.
    return views.empty() || !views.front() ? -1 : int(views.front()->m_period);
  };
}

CFrameFormulaHost::~CFrameFormulaHost() = default;

bool CFrameFormulaHost::CanOpenManager() const { return m_frame.StoresOpen(); }

void CFrameFormulaHost::OpenManager() {
  if (!CanOpenManager()) return;
  OpenFormulaManager(m_frame.Window(), &m_frame.Stores().Doc(), m_ui);
}
