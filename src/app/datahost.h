#pragma once
// The main frame's side of data maintenance: the data-management sheet (command ID_DATA_MANAGE,
// Ctrl+D) and the financial and ex-rights files the quote server's data notice offers, which
// are applied through the same importer as the sheet's.
#include <functional>
#include <memory>
#include <string>

#include "datastore/quotes/hooks.h"
#include "net/protocol.h"

class CFrameSectorHost;
class IFrameServices;
class CPlimoDoc;
class CDataNoticeHandler;
class CQtWebGet;
class CSuperviseData;
struct WebEndpoints;

// As the sheet's keyboard wizard it runs the chart's: the view with the focus owns it.
class CFrameDataHost : public IKeyboardWizard {
 public:
  // The sheet's 代码对照 page is the sector host's. Notified files are taken only from the
  // endpoints' web server, as the login chose it when the notice arrives.
  CFrameDataHost(IFrameServices& frame, CFrameSectorHost& sectors, const WebEndpoints& web);
  ~CFrameDataHost() override;

  // Runs the sheet modally; afterwards every chart shows its stock again.
  void OpenDataManagement(CPlimoDoc& doc);
  // RT_DATA_NOTICE: the new files are fetched on a worker and applied on this thread.
  void OnDataNotice(CPlimoDoc& doc, const DataFileNotice& notice);
  // The sheet's modal run; tests answer it without a modal loop.
  std::function<void(CSuperviseData&)> runSheet;

  bool ChooseStock(char first, bool letter, std::string& code, int& kind) override;

 private:
  IFrameServices& m_frame;
  CFrameSectorHost& m_sectors;
  const WebEndpoints& m_webEndpoints;
  std::unique_ptr<CQtWebGet> m_web;
  std::unique_ptr<CDataNoticeHandler> m_notices;
  CPlimoDoc* m_noticeDoc = nullptr;
};
