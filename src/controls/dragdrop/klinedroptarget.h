#pragma once
// What the technical-analysis view accepts from the drag list and the drag tree. A drop is
// delivered only to a widget that implements this interface; any other window refuses it.
#include <string>

class QTreeWidgetItem;
class QWidget;

constexpr int MSG_KLINE_SHOWCODE = 0x466;   // WM_USER + 102
constexpr int MSG_KBWIZARD_COMMIT = 0x500;  // WM_USER + 256

// Drop codes of the keyboard wizard.
constexpr int KBWIZARD_DROP_STOCK = 16;      // text: the kind as "%2d", then the code
constexpr int KBWIZARD_DROP_INDICATOR = 17;  // text: the indicator's name
constexpr int KBWIZARD_DROP_CONDITION = 18;  // text: a condition-screening formula's name
constexpr int KBWIZARD_DROP_NOTHING = 100;
// The formula tree's own: a K-line pattern formula's name.
constexpr int FORMULA_DROP_PATTERN = 19;

class IKlineDropTarget {
 public:
  virtual ~IKlineDropTarget() = default;
  // MSG_KLINE_SHOWCODE: open or overlay a stock, or add an indicator. text is GBK; the result is
  // the message's (the drag list ignores it).
  virtual int OnKlineShowCode(int code, const std::string& text) = 0;
};

// The drop target a widget is, or the nearest one among its parents; nullptr for none.
IKlineDropTarget* KlineDropTargetOf(QWidget* w);
