#pragma once
// What the document's start-up, periodic work and close ask of the layers above the data
// store: the formula library (which links against the store, not the other way round) and
// the shell's windows (quote board, status bar, chart windows, alert timer, big-order dialog,
// picking evaluator). Every hook has a headless default that does nothing and never blocks.
#include <string>

#include "platform/notice.h"

class CPlimoDoc;
class CFormularContent;

class IDocumentFormulas {
 public:
  virtual ~IDocumentFormulas() = default;
  // Loads the library of a kind into doc.m_formulaLists.
  virtual bool LoadLibrary(CPlimoDoc& doc, int kind) = 0;
  // Frees every formula of the document's lists.
  virtual void ClearLists(CPlimoDoc& doc) = 0;
  virtual std::string NameOf(const CFormularContent* formula) = 0;
};

struct CViewRegistry;

class IDocumentShell {
 public:
  virtual ~IDocumentShell() = default;
  // The frame's registry of the windows that reach each other; none without a frame.
  virtual CViewRegistry* Views() { return nullptr; }
  // The quote board's set-up once the stores are loaded (it starts its one-second timer).
  virtual int InitReport(CPlimoDoc& /*doc*/) { return 0; }
  virtual void StopReportTimer() {}
  // Closes the big-order dialog and deletes the event store when they exist.
  virtual void CloseBigOrderDialog(CPlimoDoc& /*doc*/) {}
  // False when the picking evaluator cannot be made (the document goes on without one).
  virtual bool CreatePickEvalReport(CPlimoDoc& /*doc*/) { return true; }
  virtual void DeletePickEvalReport(CPlimoDoc& /*doc*/) {}
  virtual int StartAlarmTimer(int /*flag*/) { return 0; }
  // The status bar's index strip: price, change, volume, amount of three indexes, then the
  // rise ratios of the three markets as fractions.
  virtual void InvalidateStatusBar(const float (&/*values*/)[15]) {}
  // MSG_KLINE_REFRESH to every open K-line view (its OnKlineRefresh): 200 shows its stock again,
  // 999 also lays it out anew, other values bring new trades. The last view's answer.
  virtual int NotifyChartWindows(int /*lParam*/) { return 0; }
  // What the document and its stores have to tell the user, in the order it happened (a file
  // that would not open, a settings file refused, a save at close that failed).
  virtual void TellUser(const zv::Notice& /*notice*/) {}
};
