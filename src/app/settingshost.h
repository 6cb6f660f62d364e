#pragma once
// The frame's side of the options sheet and the investment book: runs them, commits the sheet's
// values into the document and tells the open views.
#include <functional>

class IFrameServices;
class COPTION;
class CAccountLoginDlg;

class CFrameSettingsHost {
 public:
  explicit CFrameSettingsHost(IFrameServices& frame) : m_frame(frame) {}
  // Command ID_SETTINGS_SHEET: the sheet modally; OK commits and the views re-apply the settings.
  void RunOptionsSheet();
  // OK of the sheet: the values into the document, then charts, board, big-order monitor and
  // nine-pane dialog re-apply them.
  void ApplyOptions(const COPTION& sheet);
  // Command ID_INVEST_ACCOUNTS: the investment book's login.
  void RunInvestBook();

  // The modal runs; tests answer them (true = OK).
  std::function<bool(COPTION& sheet)> runSheet;
  std::function<void(CAccountLoginDlg& dlg)> runLogin;

 private:
  IFrameServices& m_frame;
};
