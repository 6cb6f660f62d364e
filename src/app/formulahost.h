#pragma once
// The main frame's side of the formula management: the formula manager (command ID_FORMULA_MANAGER,
// Ctrl+F), and what the formula dialogs ask of the terminal once formulas changed (charts
// show the current stock again with the changed formulas).
class IFrameServices;

class CFrameFormulaHost {
 public:
  explicit CFrameFormulaHost(IFrameServices& frame);
  ~CFrameFormulaHost();
  bool CanOpenManager() const;
  void OpenManager();

 private:
  IFrameServices& m_frame;
};
