#pragma once
// The main frame as the technical-analysis views see it: requests go out on the quote
// session, the application's chart period lives in the frame, the board is the frame's.
#include <memory>

#include "taview/hisminutedlg.h"
#include "taview/klineviewlogic.h"

class CMainFrame;

class CFrameKlineHost : public IKlineViewHost {
 public:
  explicit CFrameKlineHost(CMainFrame& frame) : m_frame(frame) {}
  void SubscribeStock(const std::string& key, int remove) override;
  void RequestMinuteData(const std::string& code, int kind) override;
  void RequestKline(const std::string& code, int kind, int32_t start, int32_t end, int period) override;
  void RequestHistMinute(const std::string& code, int kind, int32_t time) override;
  CHisMinuteDlg* HisMinuteDialog() override;
  CHisMinuteDlg* ExistingHisMinuteDialog() const { return m_hisMinute.get(); }
  void ShowStockChart(const std::string& code, int lParam) override;
  void RunShortCode(int code) override;
  void ActivateBoard() override;
  bool FindBoardRow(const std::string& code, int kind, int* row, int* count) override;
  bool BoardRowStock(int row, std::string* code, int* kind) override;
  int AppPeriod() override;
  void SetAppPeriod(int period) override;
  bool RunKeyboardWizard(char first, std::string* text, bool* isStock, int* kind, bool* codeMode) override;
  void EditBoardFormulaColumn() override;

 private:
  CMainFrame& m_frame;
  std::unique_ptr<CHisMinuteDlg> m_hisMinute;
};
