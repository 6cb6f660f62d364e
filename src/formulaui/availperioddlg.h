#pragma once
// 可用周期: the eleven period flags of a formula (the editor's button 1132), in the order of
// the formula's flags: 换手 (tick by tick), 1, 5, 15, 30, 60 minutes, day, week, month, year,
// multi-day.
#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;

class CAvailPeriodDlg : public QDialog {
 public:
  explicit CAvailPeriodDlg(QWidget* parent = nullptr);
  void SetPeriods(const uint8_t flags[11]);
  void GetPeriods(uint8_t flags[11]) const;
  void accept() override;  // refuses a set with no period
  std::array<QCheckBox*, 11> m_checks{};
  std::array<int32_t, 11> m_flags{};
};
