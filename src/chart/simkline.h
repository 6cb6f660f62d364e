#pragma once
// Simulated bars the user added, by stock code; the chart appends them after the real bars.
#include <map>
#include <string>

#include "datastore/klinetransfer.h"

std::map<std::string, KlineArray>& SimulatedKlines();
