#pragma once
// The texts and colours of a grid's visible cells as CSV lines on stdout (render --cells).
class CGridCtrl;
void PrintGridCells(CGridCtrl& grid);
