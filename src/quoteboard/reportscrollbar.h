#pragma once
// The quote board's short column scroll bar beside the page tabs (window id 5002). Its position
// counts the board's column steps; the board turns each of its actions into grid steps and then
// puts the position where the grid actually is (CPlimoReportView::OnHScroll).
#include <QScrollBar>

class CReportScrollBar : public QScrollBar {
  Q_OBJECT

 public:
  static constexpr int kId = 5002;

  explicit CReportScrollBar(QWidget* parent = nullptr);
  // The Windows scroll codes of an action of the bar (SB_LINELEFT .. SB_THUMBTRACK), -1 for
  // actions the board ignores.
  static int ScrollCodeOfAction(int action);

 signals:
  // An arrow, page or thumb action, before the bar applies it: code as ScrollCodeOfAction,
  // thumb the dragged position.
  void scrollAction(int code, int thumb);

 protected:
  void paintEvent(QPaintEvent* e) override;
};
