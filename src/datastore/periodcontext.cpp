/*
 * Returns the installed period context, or a built-in default while none is set.
 */
#include "datastore/periodcontext.h"

namespace {
IPeriodContext g_default;
IPeriodContext* g_context = nullptr;
}  // namespace

IPeriodContext& PeriodContext() { return g_context ? *g_context : g_default; }
void SetPeriodContext(IPeriodContext* c) { g_context = c; }
