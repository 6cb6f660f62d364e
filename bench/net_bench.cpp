// Frame cutting and inflating. Goals: 10 MB of small frames (24-byte bodies) already in the
// buffer cut in at most 20 ms; a 2 MB compressed body inflated and delivered within 1.2x of
// zlib's own inflate of the same bytes (BM_ZlibInflate2MB, same run).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>

#include "net/framing.h"

using namespace zv::net;

namespace {

// Fills the receive buffer with whole copies of one tick frame with a 24-byte body. Before each
// copy, the stream offset is written into the first four body bytes (after the 18-byte head), so
// no two bodies are alike.
std::string SmallFrames() {
  std::string body(24, '\0');
  std::string one = EncodeServerFrame(RT_TICK, body.data(), body.size());
  std::string s;
  s.reserve(RECEIVE_BUFFER_SIZE);
  while (s.size() + one.size() <= RECEIVE_BUFFER_SIZE) {
    int32_t t = static_cast<int32_t>(s.size());
    std::memcpy(&one[18], &t, 4);
    s += one;
  }
  return s;
}

// 2 MB of quote records with moving prices: about as compressible as a real package.
std::string QuoteBody() {
  // Holds as many whole QuoteRecords as fit; any tail shorter than a record stays zero.
  std::string body(INFLATE_BUFFER_SIZE, '\0');
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(5.0f, 50.0f);
  for (size_t off = 0; off + sizeof(QuoteRecord) <= body.size(); off += sizeof(QuoteRecord)) {
    QuoteRecord q{};
    q.time = 1700000000 + static_cast<int32_t>(off / 190);
    q.market = MARKET_SH;
    CopyField(q.code, sizeof q.code, std::to_string(600000 + off / 190));
    q.prevClose = u(rng);
    q.price = q.open = q.high = q.low = q.prevClose * 1.01f;
    q.volume = static_cast<float>(rng() % 100000);
    std::memcpy(&body[off], &q, sizeof q);
  }
  return body;
}

}  // namespace

static void BM_CutSmallFrames10MB(benchmark::State& state) {
  // The stream is built once and shared by every run of this benchmark.
  static const std::string stream = SmallFrames();
  PacketFramer f;
  size_t frames = 0;
  for (auto _ : state) {
    // Reset and Append are untimed, so only cutting the frames out is measured.
    state.PauseTiming();
    f.Reset();
    f.Append(stream.data(), stream.size());
    state.ResumeTiming();
    uint64_t sum = 0;
    f.Parse([&](int32_t, const uint8_t* b, int32_t n) {
      // The sum depends on each body's first byte and length, so the callback's work cannot be
      // dropped.
      sum += b[0] + static_cast<uint64_t>(n);
      ++frames;
    });
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(stream.size()) * state.iterations());
  // Frames are counted over all iterations and divided back to a per-iteration figure.
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CutSmallFrames10MB)->Unit(benchmark::kMillisecond);

static const std::string& CompressedFrame() {
  static const std::string frame = [] {
    std::string body = QuoteBody();
    // The trailing true asks for the body to be compressed; the frame is built once and reused by
    // both inflate benchmarks.
    return EncodeServerFrame(RT_INIT, body.data(), body.size(), true);
  }();
  return frame;
}

static void BM_InflateDeliver2MB(benchmark::State& state) {
  const std::string& frame = CompressedFrame();
  PacketFramer f;
  for (auto _ : state) {
    state.PauseTiming();
    f.Reset();
    f.Append(frame.data(), frame.size());
    state.ResumeTiming();
    size_t got = 0;
    f.Parse([&](int32_t, const uint8_t* b, int32_t n) {
      got = static_cast<size_t>(n);
      benchmark::DoNotOptimize(b);
    });
    // The whole inflated body must arrive in one delivery of exactly INFLATE_BUFFER_SIZE bytes.
    if (got != INFLATE_BUFFER_SIZE) state.SkipWithError("body not delivered");
  }
  // Subtracting the 18-byte frame head leaves the compressed body size.
  state.counters["compressed_bytes"] = static_cast<double>(frame.size() - 18);
}
BENCHMARK(BM_InflateDeliver2MB)->Unit(benchmark::kMicrosecond);

static void BM_ZlibInflate2MB(benchmark::State& state) {
  const std::string& frame = CompressedFrame();
  std::string out(INFLATE_BUFFER_SIZE, '\0');
  for (auto _ : state) {
    // n is reset in each iteration because uncompress overwrites it with the number of bytes
    // produced.
    uLongf n = out.size();
    int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &n,
                        reinterpret_cast<const Bytef*>(frame.data() + 18), frame.size() - 18);
    if (rc != Z_OK) state.SkipWithError("zlib failed");
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ZlibInflate2MB)->Unit(benchmark::kMicrosecond);
