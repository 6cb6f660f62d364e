#pragma once
// The block check of a K-line file: a block of bars belongs to one series, so a block number
// that two index entries list means one of them reads the other's bars.
#include <string>

class CKlineDataFile;

// Every block number an earlier entry in use already lists, as "SYMBOL=N  " under the later
// entry's symbol (GBK), in entry order; empty when no block is shared.
std::string KlineSharedBlockReport(CKlineDataFile& file);
