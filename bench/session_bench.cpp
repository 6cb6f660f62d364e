// An initial package of 5,000 quotes as it comes off the socket: a compressed frame cut and
// inflated by the framer, dispatched by the session and applied to the stock table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "net/framing.h"
#include "net/protocol.h"
#include "net/quotesession.h"
#include "net/sessionstores.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace {

std::string InitFrame(int n) {
  std::string body;
  const int32_t t = static_cast<int32_t>(zv::MakeLocalTime(2026, 12, 14, 10, 30, 0));
  for (int i = 0; i < n; ++i) {
    QuoteRecord q{};
    q.time = t;
    const bool sh = i % 2 == 0;
    q.market = sh ? MARKET_SH : MARKET_SZ;
    char code[8];
    std::snprintf(code, sizeof code, "%06u", static_cast<unsigned>(sh ? 600000 + i : 1 + i) % 1000000u);
    std::memcpy(q.code, code, 6);
    std::memcpy(q.name, "\xb2\xe2\xca\xd4", 4);
    q.prevClose = 10.0f + static_cast<float>(i % 100) / 10;
    q.open = q.high = q.low = q.price = q.prevClose + 0.05f;
    q.volume = 1000;
    q.amount = 1000 * 100 * q.price;
    q.bidPrice[0] = q.price - 0.01f;
    q.askPrice[0] = q.price + 0.01f;
    q.bidVolume[0] = q.askVolume[0] = 10;
    zv::net::AppendRecord(body, q);
  }
  return zv::net::EncodeServerFrame(RT_INIT, body.data(), body.size(), true);
}

void BM_InitialPackage5000(benchmark::State& state) {
  zv::SetupTimeZone();
  zvtest::TempRoot root;
  CSessionStores stores;
  if (!stores.Open()) {
    state.SkipWithError("stores do not open");
    return;
  }
  CQuoteSession session(stores.Doc(), stores.Compute());
  const std::string frame = InitFrame(5000);
  zv::net::PacketFramer framer;
  auto receive = [&] {
    framer.Reset();
    framer.Append(frame.data(), frame.size());
    framer.Parse([&](int32_t type, const uint8_t* body, int32_t length) {
      session.DealServerResponse(type, body, length);
    });
  };
  // The usual start of a day: the table already holds the market from the day before.
  receive();
  for (auto _ : state) receive();
  if (stores.Doc().m_stockData.GetTotalStockCount() != 5000) state.SkipWithError("not every quote applied");
  state.counters["frame_bytes"] = static_cast<double>(frame.size());
}
BENCHMARK(BM_InitialPackage5000)->Unit(benchmark::kMillisecond);

// The first start on a new data root: every stock of the package is new to the table.
void BM_InitialPackage5000_EmptyTable(benchmark::State& state) {
  zv::SetupTimeZone();
  const std::string frame = InitFrame(5000);
  zv::net::PacketFramer framer;
  for (auto _ : state) {
    state.PauseTiming();
    {
      zvtest::TempRoot root;
      CSessionStores stores;
      if (!stores.Open()) {
        state.SkipWithError("stores do not open");
        return;
      }
      CQuoteSession session(stores.Doc(), stores.Compute());
      framer.Reset();
      framer.Append(frame.data(), frame.size());
      state.ResumeTiming();
      framer.Parse([&](int32_t type, const uint8_t* body, int32_t length) {
        session.DealServerResponse(type, body, length);
      });
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InitialPackage5000_EmptyTable)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
