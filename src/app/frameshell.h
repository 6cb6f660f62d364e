#pragma once
// What the document's start-up, periodic work and close ask of the terminal's windows: the
// status bar's index strip, the chart windows' reload, the alert scan's start and the frame's
// registry of windows (CViewRegistry), which the views find through their document. The quote
// board and the big-order dialog are the frame's own business (it opens and closes them in its
// start-up and close order), so their hooks keep the headless defaults.
#include "datastore/dochooks.h"

class CMainFrame;

class CFrameDocumentShell : public IDocumentShell {
 public:
  explicit CFrameDocumentShell(CMainFrame& frame) : m_frame(frame) {}
  CViewRegistry* Views() override;
  void InvalidateStatusBar(const float (&values)[15]) override;
  int NotifyChartWindows(int lParam) override;
  int StartAlarmTimer(int flag) override;
  // The featured-formula report the charts' side panel shows.
  bool CreatePickEvalReport(CPlimoDoc& doc) override;
  void DeletePickEvalReport(CPlimoDoc& doc) override;

 private:
  CMainFrame& m_frame;
};
