#pragma once
// The big-order monitor's statistics parameters: the class ranges and the statistics bounds,
// one set in hands and one in fractions of the circulating capital, and which set counts.
#include <QDialog>
#include <string>

class QButtonGroup;
class QGroupBox;
class QLineEdit;

struct StatParamSet {
  float lower[4];
  float upper[4];
  float bounds[10];
};

class CStatParamDlg : public QDialog {
  Q_OBJECT
 public:
  CStatParamDlg(const StatParamSet& lots, const StatParamSet& percent, int mode, QWidget* parent = nullptr);

  // The 17 field values (lower 0..3, upper 0..3, bounds 0..8) checked as the dialog checks
  // them; the message (UTF-8) of the first rule they break, empty when they pass.
  static std::string Validate(const float (&fields)[17], bool fractionView);

  // Switches the shown set (0 hands, 1 fractions); false, with the user told, when the shown
  // values do not pass.
  bool ShowView(int view);
  void accept() override;

  StatParamSet m_lots;
  StatParamSet m_percent;
  int m_nMode;

 private:
  bool TakeFields(float (&fields)[17]);
  void LoadFields(const StatParamSet& set);
  void StoreFields(const float (&fields)[17], StatParamSet& set);

  int m_nShownView = 0;
  QLineEdit* m_edits[17] = {};
  QButtonGroup* m_modeGroup = nullptr;
  QButtonGroup* m_viewGroup = nullptr;
  QGroupBox* m_boundsGroup = nullptr;
};
