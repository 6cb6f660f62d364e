#pragma once
// The program's own window messages, carried as direct calls on the main frame.
enum MainFrameMessage {
  MSG_SET_PICKED_STOCKS = 0x407,
  MSG_SHOW_STOCK_CHART = 0x52D,
  MSG_DOWNLOAD_COMMAND = 0x2937,
};

// The KlinePeriod a chart opens in for the key (lParam % 10) of MSG_SHOW_STOCK_CHART; other
// keys keep the current period.
inline int ChartPeriodFromKey(int key, int current) {
  static constexpr int kPeriods[10] = {-1, 0, 5, 35, 1, 2, 3, 4, 6, 7};
  return key >= 1 && key <= 9 ? kPeriods[key] : current;
}
