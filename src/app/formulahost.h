#pragma once
// The main frame's side of the formula management: the formula manager (command ID_FORMULA_MANAGER,
// Ctrl+F), and the services every formula dialog of the terminal runs with (charts show the
// current stock again with the changed formulas; the picking host adds its part).
#include "formulaui/formulaui.h"

class IFrameServices;

class CFrameFormulaHost {
 public:
  explicit CFrameFormulaHost(IFrameServices& frame);
  ~CFrameFormulaHost();
  bool CanOpenManager() const;
  void OpenManager();
  FormulaUi& Ui() { return m_ui; }

 private:
  IFrameServices& m_frame;
  FormulaUi m_ui;
};
