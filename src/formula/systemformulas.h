#pragma once
// The formulas shipped with the system (system flag set), given to a new data root.
#include "formula/formularcontent.h"

// Appends the system formulas of kind (indicators only; other kinds have none) in ascending
// name order.
void AppendSystemFormulas(int kind, FormularList& list);
int SystemFormulaCount(int kind);
