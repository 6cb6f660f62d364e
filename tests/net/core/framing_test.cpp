// Cutting frames out of the byte stream: splits at every byte, several frames per read,
// compressed and plain bodies, bad marks and the length limits.
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "net/framing.h"
#include "support/hexbytes.h"

using namespace zv::net;
using zvtest::Hex;
using zvtest::Zeros;

namespace {

struct Frame {
  int32_t type;
  std::string body;
  bool operator==(const Frame& o) const { return type == o.type && body == o.body; }
};

std::string Deflate(const std::string& s) {
  uLongf n = compressBound(s.size());
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(s.data()), s.size());
  out.resize(n);
  return out;
}

// A frame header written by hand: marks, type, length, reserved, flag.
std::string Header(int32_t type, int32_t length, int32_t flag) {
  std::string h = Hex("ee");
  h.append(reinterpret_cast<const char*>(&type), 4);
  h += Hex("dd");
  h.append(reinterpret_cast<const char*>(&length), 4);
  h += Zeros(4);
  h.append(reinterpret_cast<const char*>(&flag), 4);
  return h;
}

struct Collector {
  std::vector<Frame> frames;
  void operator()(int32_t t, const uint8_t* b, int32_t n) {
    frames.push_back({t, std::string(reinterpret_cast<const char*>(b), static_cast<size_t>(n))});
  }
};

}  // namespace

TEST(Framing, HeaderBytesAsWritten) {
  EXPECT_EQ(Header(20, 4, 0), Hex("ee 14000000 dd 04000000 00000000 00000000"));
}

TEST(Framing, FramesSplitAtEveryByteAndManyPerRead) {
  const std::string big(3000, 'x');
  const std::string z = Deflate(big);
  // plain; compressed; flag 1 with an empty body; flag 2 (plain as it stands)
  const std::string stream = Header(20, 4, 0) + Hex("01020304") + Header(3, static_cast<int32_t>(z.size()), 1) + z +
                             Header(40, 0, 1) + Header(9, 3, 2) + "abc";
  const std::vector<Frame> want = {{20, Hex("01020304")}, {3, big}, {40, ""}, {9, "abc"}};
  const size_t ends[] = {22, 22 + 18 + z.size(), 22 + 18 + z.size() + 18, stream.size()};

  // All at once: delivered in order within one parse.
  {
    PacketFramer f;
    Collector c;
    f.Append(stream.data(), stream.size());
    EXPECT_EQ(f.Parse(c), PacketFramer::Status::Ok);
    EXPECT_EQ(c.frames, want);
    EXPECT_EQ(f.Buffered(), 0u);
  }
  // Byte by byte: each frame appears exactly when its last byte arrives.
  {
    PacketFramer f;
    Collector c;
    for (size_t i = 0; i < stream.size(); ++i) {
      f.Append(&stream[i], 1);
      ASSERT_EQ(f.Parse(c), PacketFramer::Status::Ok);
      size_t expected = 0;
      for (size_t e : ends) expected += (i + 1 >= e);
      ASSERT_EQ(c.frames.size(), expected) << "after byte " << i;
    }
    EXPECT_EQ(c.frames, want);
  }
  // Every split into two reads.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    PacketFramer f;
    Collector c;
    f.Append(stream.data(), cut);
    ASSERT_EQ(f.Parse(c), PacketFramer::Status::Ok);
    f.Append(stream.data() + cut, stream.size() - cut);
    ASSERT_EQ(f.Parse(c), PacketFramer::Status::Ok);
    ASSERT_EQ(c.frames, want) << "cut at " << cut;
  }
}

TEST(Framing, BadMarksStopForGood) {
  const std::string good = Header(20, 4, 0) + Hex("00000000");
  for (size_t pos : {size_t{0}, size_t{5}}) {
    std::string bad = good;
    bad[pos] = static_cast<char>(0xEF);
    PacketFramer f;
    Collector c;
    std::string s = good + bad + good;
    f.Append(s.data(), s.size());
    EXPECT_EQ(f.Parse(c), PacketFramer::Status::BadMark) << pos;
    EXPECT_EQ(c.frames.size(), 1u);
    // More data changes nothing: nothing after the bad header is ever delivered.
    f.Append(good.data(), good.size());
    EXPECT_EQ(f.Parse(c), PacketFramer::Status::BadMark);
    EXPECT_EQ(c.frames.size(), 1u);
  }
}

TEST(Framing, LengthLimits) {
  struct Case {
    int32_t length;
    PacketFramer::Status status;
  } cases[] = {
      {-1, PacketFramer::Status::BadLength},
      {INT32_MIN, PacketFramer::Status::BadLength},
      {10485743, PacketFramer::Status::BadLength},
      {10485742, PacketFramer::Status::Ok},  // the largest allowed: waits for its body
  };
  for (const Case& c : cases) {
    PacketFramer f;
    Collector col;
    std::string s = Header(2, c.length, 0) + "abcd";
    f.Append(s.data(), s.size());
    EXPECT_EQ(f.Parse(col), c.status) << c.length;
    EXPECT_TRUE(col.frames.empty());
  }
  // A frame of the largest length fills the buffer exactly and is delivered.
  PacketFramer f;
  Collector col;
  std::string h = Header(2, MAX_FRAME_BODY, 0);
  f.Append(h.data(), h.size());
  std::string chunk(1 << 20, 'b');
  size_t left = MAX_FRAME_BODY;
  while (left) {
    size_t n = std::min(left, chunk.size());
    ASSERT_EQ(f.Append(chunk.data(), n), n);
    left -= n;
    ASSERT_EQ(f.Parse(col), PacketFramer::Status::Ok);
  }
  ASSERT_EQ(col.frames.size(), 1u);
  EXPECT_EQ(col.frames[0].body.size(), static_cast<size_t>(MAX_FRAME_BODY));
}

TEST(Framing, FullBufferWithoutAWholeFrame) {
  PacketFramer f(64, 1024);
  Collector c;
  std::string s = Header(2, 100, 0) + std::string(46, 'z');  // 64 bytes of a 118-byte frame
  EXPECT_EQ(f.Append(s.data(), s.size() + 0), 64u);
  EXPECT_EQ(f.FreeSpace(), 0u);
  EXPECT_EQ(f.Parse(c), PacketFramer::Status::Overflow);
  EXPECT_TRUE(c.frames.empty());
  // Nothing is ever written past the buffer.
  EXPECT_EQ(f.Append("more", 4), 0u);
}

TEST(Framing, BadOrOversizedCompressedBodiesAreDropped) {
  const std::string tooBig = Deflate(std::string(INFLATE_BUFFER_SIZE + 1, 'a'));
  const std::string exact = Deflate(std::string(INFLATE_BUFFER_SIZE, 'a'));
  const std::string next = Header(9, 4, 0) + Hex("2a000000");
  std::string s = Header(3, static_cast<int32_t>(tooBig.size()), 1) + tooBig + next +
                  Header(3, 5, 1) + "junk!" + next + Header(3, static_cast<int32_t>(exact.size()), 1) + exact;
  PacketFramer f;
  Collector c;
  f.Append(s.data(), s.size());
  EXPECT_EQ(f.Parse(c), PacketFramer::Status::Ok);
  ASSERT_EQ(c.frames.size(), 3u);
  EXPECT_EQ(c.frames[0].type, 9);
  EXPECT_EQ(c.frames[1].type, 9);
  EXPECT_EQ(c.frames[2].body.size(), INFLATE_BUFFER_SIZE);
  EXPECT_EQ(f.Dropped(), 2u);
  EXPECT_EQ(f.LastInflateError(), Z_DATA_ERROR);
}

TEST(Framing, HandlersMayAppendOrReset) {
  const std::string a = Header(1, 1, 0) + "a";
  const std::string b = Header(2, 1, 0) + "b";
  {
    // A nested receive appends during delivery; its frame follows in the same parse.
    PacketFramer f;
    std::vector<int32_t> seen;
    f.Append(a.data(), a.size());
    f.Parse([&](int32_t t, const uint8_t*, int32_t) {
      seen.push_back(t);
      if (t == 1) {
        f.Append(b.data(), b.size());
        EXPECT_EQ(f.Parse([](int32_t, const uint8_t*, int32_t) { ADD_FAILURE() << "re-entered"; }),
                  PacketFramer::Status::Ok);
      }
    });
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(f.Buffered(), 0u);
  }
  {
    // A reconnect inside a handler: the rest of the old stream is gone.
    PacketFramer f;
    std::vector<int32_t> seen;
    std::string s = a + b + a;
    f.Append(s.data(), s.size());
    f.Parse([&](int32_t t, const uint8_t*, int32_t) {
      seen.push_back(t);
      f.Reset();
    });
    EXPECT_EQ(seen, (std::vector<int32_t>{1}));
    EXPECT_EQ(f.Buffered(), 0u);
    f.Append(b.data(), b.size());
    f.Parse([&](int32_t t, const uint8_t*, int32_t) { seen.push_back(t); });
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2}));
  }
}
