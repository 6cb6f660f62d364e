#pragma once
// Items of the document's colour table (SysColorTable::colors) that the quote board, its page
// tabs and the grids read.
constexpr int CI_CHART_TEXT = 1;
constexpr int CI_BOARD_RISE = 13;
constexpr int CI_BOARD_FLAT = 14;
constexpr int CI_BOARD_FALL = 15;
constexpr int CI_BOARD_HIGHLIGHT = 16;
constexpr int CI_BOARD_LINE = 17;
constexpr int CI_BOARD_BACKGROUND = 18;
