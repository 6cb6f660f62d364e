// The investment book: opening a book of 500 trades over 50 stocks and computing its positions
// (the position tab's work), target at most 20 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "datastore/files/investbook.h"
#include "datastore/stockkind.h"
#include "platform/format.h"
#include "platform/paths.h"
#include "support/tempdir.h"

namespace {

// Market stub that knows only KIND_SH_A stocks with six-character codes. Their value is 10 plus
// the last digit, e.g. "600037" gives 17.0; any other stock is reported as not found.
class BenchMarket : public IInvestMarket {
 public:
  bool FindStock(const std::string& code, int kind, InvestStockInfo& out) const override {
    if (kind != KIND_SH_A || code.size() != 6) return false;
    out = {"NAME", 10.0 + (code[5] - '0'), kind};
    return true;
  }
};

void BM_InvestBookOpenAndPositions(benchmark::State& state) {
  zvtest::TempRoot root;
  zv::MakeDirs(zv::StorePath("Data/Account/"));
  const std::string path = AccountFilePath("bench");
  CInvestBook book;
  // 500 trades one hour apart over codes 600000..600049. When i%3==2 the second argument is -1,
  // otherwise 1. The following value cycles 10..16.
  for (int i = 0; i < 500; ++i)
    book.Records().push_back(MakeTradeRecord(1700000000 + i * 3600, i % 3 == 2 ? -1 : 1,
                                             zv::Format("6000%02d", i % 50), KIND_SH_A, "NAME", 10 + i % 7, 100, 5));
  // The book is saved once with a password; the loop times only loading it again and computing
  // positions.
  book.Save(path, "pw");
  const BenchMarket market;
  const FeeRates rates = DefaultFeeRates();
  for (auto _ : state) {
    CInvestBook open;
    open.Load(path);
    auto positions = open.Positions(market, rates);
    benchmark::DoNotOptimize(positions.data());
  }
}
BENCHMARK(BM_InvestBookOpenAndPositions)->Unit(benchmark::kMillisecond);

}  // namespace
