#pragma once
// Helpers shared by the formula dialogs (one definition for the unity build).
#include <QIcon>
#include <QString>
#include <string>

namespace zvfui {

// The 16x16 icons of the formula trees and lists, drawn here: 0 trading system, 3 condition
// screening, 4 indicator, 5 K-line pattern, 8 function, 12/14/15 alerts, 16 group, 17 kind root,
// 20 fundamentals.
QIcon FormulaIcon(int index);

// A message box through the installed prompt (GBK text).
int Tell(const std::string& gbk, int icon = 1, int buttons = 0, const std::string& captionGbk = {});
std::string Gbk(const char* utf8);

}  // namespace zvfui
