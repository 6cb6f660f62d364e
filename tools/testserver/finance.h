#pragma once
// The synthetic market's share capital and financial figures, steady for a code: the financial
// block of the web role and the F10 texts written into a demo data root say the same.
#include <string>

#include "market.h"

namespace zvserver {

// Whether a security has figures (A and B shares).
bool HasFinance(const Security& s);
// The 37 values of the financial block's record: share capital in 10000 shares, amounts in
// 1000 yuan, per-share values in yuan and ratios in percent.
void FinanceFigures(const Security& s, float (&f)[37]);
// A generated F10 text (GBK) in the bar-table layout the terminal's import reads.
std::string F10Text(const Security& s);
// Writes root/data/sh/f10/CODE.TXT and root/data/sz/f10/CODE.TXT for every share; the count
// written, -1 when a folder or file cannot be written.
int WriteF10Texts(const SyntheticMarket& market, const std::string& root);

}  // namespace zvserver
