#pragma once
// The parameter description view of the condition dialogs: the formula's usage text with each
// "param#N" replaced by parameter N's value in a second colour; hovering a value lays a spin
// edit over it, and leaving the value takes the typed number (within the parameter's range).
// For the dialogs built on it: SetFormular on a tree selection, GetParamValues when a
// condition is built.
#include <vector>

#include "controls/edits/colorrichedit.h"
#include "formula/paramtext.h"

class CFormularContent;
class CSpinEditDlg;

class CParamRichEdit : public CColorRichEdit {
 public:
  explicit CParamRichEdit(QWidget* parent = nullptr);
  ~CParamRichEdit() override;

  // perPeriod: the document's FormularParamsPerPeriod.
  void SetFormular(CFormularContent* formula, bool perPeriod);
  void GetParamValues(float out[8]) const;

  // The hover rule at a viewport point (mouse move, button press); Enter ends the edit.
  void HoverAt(QPoint viewportPoint);
  void EndEdit();
  CSpinEditDlg* Spin() const { return m_spin; }
  int EditedIndex() const { return m_editIndex; }
  // Character position of the value of parameter index (0-based) in the view, -1 none.
  int ValueStart(int index) const { return m_starts[size_t(index)]; }

 protected:
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  int HoveredParam(int ch) const;
  void EnsureSpin();
  CFormularContent* m_formula = nullptr;
  ParamText m_text;
  std::vector<int> m_starts = std::vector<int>(8, -1);   // view positions of the values
  std::vector<int> m_lengths = std::vector<int>(8, 0);
  CSpinEditDlg* m_spin = nullptr;
  int m_editIndex = -1;
};
