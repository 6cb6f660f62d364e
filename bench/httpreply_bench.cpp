// The HTTP reply reader on a long head (Arg: its bytes, up to the 64 KiB it accepts). Goal: a
// peer sending one byte at a time costs a small constant times the same reply in one piece
// (BM_HttpReplyWhole, same run), never a look at the whole head per byte.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "net/httpreply.h"

namespace {

std::string LongHeadReply(size_t headBytes) {
  std::string s = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; s.size() + 40 < headBytes; ++i) s += "X-Field-" + std::to_string(i) + ": some value here\r\n";
  return s + "Content-Length: 5\r\n\r\nhello";
}

void Feed(benchmark::State& state, size_t step) {
  const std::string reply = LongHeadReply(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    CHttpReplyReader r(64);
    for (size_t i = 0; i < reply.size(); i += step) r.Feed(reply.data() + i, std::min(step, reply.size() - i));
    if (r.GetState() != CHttpReplyReader::State::Complete) state.SkipWithError("reply not read");
    benchmark::DoNotOptimize(r.Body().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(reply.size()));
}

}  // namespace

static void BM_HttpReplyByteAtATime(benchmark::State& state) { Feed(state, 1); }
BENCHMARK(BM_HttpReplyByteAtATime)->Arg(4 << 10)->Arg(60 << 10)->Unit(benchmark::kMicrosecond);

static void BM_HttpReplyWhole(benchmark::State& state) { Feed(state, size_t{1} << 20); }
BENCHMARK(BM_HttpReplyWhole)->Arg(4 << 10)->Arg(60 << 10)->Unit(benchmark::kMicrosecond);
