#pragma once
// The visible data of one chart window as the export dialog's grid: row 0 the captions, then
// one row per visible bar (or minute), cells as GBK text. No widget: the dialog, the tool's
// "taview export" and the benchmarks share it.
#include <string>
#include <vector>

class CKlineViewBase;
class CVekKlineShowKline;
class CVekKlineMin1;

using OutputGrid = std::vector<std::vector<std::string>>;
// window 0..4 (others mean 0); minute may be null outside the minute chart.
OutputGrid FillOutputGrid(const CKlineViewBase& view, const CVekKlineShowKline& kline, const CVekKlineMin1* minute,
                          int window);
