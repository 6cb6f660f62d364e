#pragma once
// The formulas shipped with the system (system flag set), given to a new data root.
#include "formula/formularcontent.h"

// Appends the system formulas of kind (indicators, screening formulas, K-line patterns) in
// ascending name order; the usual indicators are marked common.
void AppendSystemFormulas(int kind, FormularList& list);
int SystemFormulaCount(int kind);
