#pragma once
// 条件选股指示: the buy and sell conditions a chart marks, with the back-test's target period and
// profit. Modal over the chart; on 确定 the conditions go to the chart's indication and its file.
#include "pickingui/conditiondlgbase.h"

class CPickIndication;
class QCheckBox;
class QLineEdit;

class CPickIndicateDlg : public CConditionDlgBase {
 public:
  // indication: the chart's, read at opening and written on 确定; code/kind: the chart's stock.
  CPickIndicateDlg(CPlimoDoc* doc, const PickingUiHooks& hooks, CPickIndication& indication, const std::string& code,
                   int kind, QWidget* parent = nullptr);

  void OnInitDialog() override;
  // A formula to select in the tree when the dialog opens (chosen for the chart beforehand).
  void SetFormula(CFormularContent* formula);
  // False (and the dialog stays) on a refusal; else the indication holds the new conditions.
  bool OnOK();
  void OnAdditional();
  void accept() override;

  CPickIndication& m_indication;
  QLineEdit *m_periodEdit, *m_profitEdit;
  QRadioButton *m_buyRadio, *m_sellRadio;
  QCheckBox* m_selectedOnly;
  QPushButton *m_noteButton, *m_additionalButton, *m_okButton, *m_cancelButton;

 private:
  bool Refuse(const char* utf8, QWidget* focus);
};
