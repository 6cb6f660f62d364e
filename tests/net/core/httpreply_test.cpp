// HTTP replies judged by their own framing, fed whole and a byte at a time: a body announced by
// Content-Length or sent in chunks is complete only when all of it came.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "net/httpreply.h"

namespace {

using S = CHttpReplyReader::State;

// Feeds reply in pieces of `step` bytes, then closes the connection unless the reply ended.
CHttpReplyReader Read(const std::string& reply, size_t step, size_t room) {
  // The room caps the body: the cases with room 5 end as TooLarge once the body needs a sixth
  // byte, while a body of exactly five bytes still completes.
  CHttpReplyReader r(room);
  // Feeding stops as soon as the state leaves Reading, so bytes past a finished or refused reply
  // never reach Feed; with Content-Length 2 and "hello" sent, the reader stops after "he".
  for (size_t i = 0; i < reply.size() && r.GetState() == S::Reading; i += step)
    r.Feed(reply.data() + i, std::min(step, reply.size() - i));
  // Close runs even after Complete. For a reply with neither a length nor chunking, the close is
  // what ends the body ("until the close"). A framed reply still short of bytes turns from Reading
  // into CutShort here.
  r.Close();
  return r;
}

// Each case runs with three piece sizes, so the expected state and body cannot depend on where the
// reads happen to end.
TEST(HttpReply, FramingDecidesWhetherTheBodyIsWhole) {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  struct Case {
    const char* name;
    std::string reply;
    S state;
    int status;
    std::string body;
    // 64 bytes is enough for every body in the table, so only the cases that set 5 can end as
    // TooLarge.
    size_t room = 64;
  } cases[] = {
      {"length, whole", ok + "Content-Length: 5\r\n\r\nhello", S::Complete, 200, "hello"},
      {"length, bytes after it ignored", ok + "Content-Length: 2\r\n\r\nhello", S::Complete, 200, "he"},
      {"length, fewer bytes", ok + "Content-Length: 50\r\n\r\nhello", S::CutShort, 200, ""},
      {"length, no body", ok + "Content-Length: 40\r\n\r\n", S::CutShort, 200, ""},
      {"length 0", ok + "Content-Length: 0\r\n\r\n", S::Complete, 200, ""},
      {"chunked, whole", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", S::Complete,
       200, "hello world"},
      {"chunked, extension and trailer", ok + "transfer-encoding: Chunked\r\n\r\n5;x=y\r\nhello\r\n0\r\nX-T: 1\r\n\r\n",
       S::Complete, 200, "hello"},
      {"chunked, wins over a length", ok + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       S::Complete, 200, "hello"},
      {"chunked after a compression", ok + "Transfer-Encoding: gzip, chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n",
       S::Malformed, 200, ""},
      {"chunked twice", ok + "Transfer-Encoding: chunked, chunked\r\n\r\n0\r\n\r\n", S::Malformed, 200, ""},
      {"chunked, without its last chunk", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n5\r\nwor", S::CutShort,
       200, ""},
      {"chunked, without the closing chunk", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", S::CutShort, 200,
       ""},
      {"chunked, closing chunk without its end", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n",
       S::CutShort, 200, ""},
      {"chunked, a chunk cut in its size line", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1", S::CutShort,
       200, ""},
      {"chunked, bad size", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", S::Malformed, 200, ""},
      {"chunked, data longer than its size", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhelloXX\r\n0\r\n\r\n",
       S::Malformed, 200, ""},
      {"until the close", ok + "\r\nhello", S::Complete, 200, "hello"},
      {"HTTP/1.0, bare line ends", "HTTP/1.0 200 OK\nContent-Length: 2\n\nhi", S::Complete, 200, "hi"},
      {"no content", "HTTP/1.1 204 No Content\r\n\r\n", S::Complete, 204, ""},
      {"interim reply first", "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nhi", S::Complete, 200,
       "hi"},
      {"an interim reply's length is its own", "HTTP/1.1 100 Continue\r\nContent-Length: 9\r\n\r\n" + ok + "\r\nhello",
       S::Complete, 200, "hello"},
      {"an interim reply's chunking is its own",
       "HTTP/1.1 100 Continue\r\nTransfer-Encoding: chunked\r\n\r\n" + ok + "\r\nhello", S::Complete, 200, "hello"},
      {"error status keeps its body", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope", S::Complete, 404,
       "nope"},
      {"head cut short", ok + "Content-Len", S::CutShort, 0, ""},
      {"nothing at all", "", S::CutShort, 0, ""},
      {"not HTTP", "SSH-2.0-x\r\n\r\n", S::Malformed, 0, ""},
      {"two different lengths", ok + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", S::Malformed, 200, ""},
      {"signed length", ok + "Content-Length: +5\r\n\r\nhello", S::Malformed, 200, ""},
      {"unknown coding last", ok + "Transfer-Encoding: gzip\r\n\r\nxx", S::Malformed, 200, ""},
      {"header without colon", ok + "Broken\r\n\r\n", S::Malformed, 200, ""},
      {"length over the room", ok + "Content-Length: 6\r\n\r\nhello!", S::TooLarge, 200, "", 5},
      {"chunks over the room", ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nhel\r\n3\r\nlo!\r\n0\r\n\r\n", S::TooLarge,
       200, "", 5},
      {"until the close over the room", ok + "\r\nhello!", S::TooLarge, 200, "", 5},
      {"length exactly the room", ok + "Content-Length: 5\r\n\r\nhello", S::Complete, 200, "hello", 5},
  };
  for (const Case& c : cases) {
    // The step reply.size() + 1 feeds the whole reply in one call; 1 and 3 move the piece edges.
    // For the empty reply the loop never feeds anything, and Close alone yields CutShort.
    for (size_t step : {c.reply.size() + 1, size_t{1}, size_t{3}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(step));
      const CHttpReplyReader r = Read(c.reply, step, c.room);
      EXPECT_EQ(r.GetState(), c.state);
      EXPECT_EQ(r.Body(), c.body);
      // Status is compared only for Complete and CutShort. "head cut short" expects 0 even though
      // its status line arrived whole, because the head never ended.
      if (c.state == S::Complete || c.state == S::CutShort) {
        EXPECT_EQ(r.Status(), c.status);
      }
    }
  }
}

// Wherever the peer's pieces end (inside a line end, between the CR and LF of the empty line,
// inside a field), the head reads as it does when the reply comes in one piece.
TEST(HttpReply, AHeadCutAnywhereReadsAsWhole) {
  // Unlike the first table, this one also records whether the reply was read as chunked.
  struct Case {
    const char* name;
    std::string reply;
    S state;
    int status;
    bool chunked;
    std::string body;
  } cases[] = {
      {"many fields",
       "HTTP/1.1 200 OK\r\nServer: x\r\nContent-Type: text/plain\r\nX-A: a:b\r\nContent-Length: 5\r\n"
       "Connection: close\r\n\r\nhello",
       S::Complete, 200, false, "hello"},
      {"chunked with a trailer", "HTTP/1.1 201 Made\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nX: y\r\n\r\n",
       S::Complete, 201, true, "abc"},
      {"line ends inside the chunks",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\na\r\nb\r\n2\r\n\n\n\r\n0\r\n\r\n", S::Complete, 200,
       true, "a\r\nb\n\n"},
      {"bare line ends", "HTTP/1.0 200 OK\nContent-Length: 3\n\nabcdef", S::Complete, 200, false, "abc"},
      {"bare and full line ends mixed", "HTTP/1.1 200 OK\nContent-Length: 2\r\n\nhi", S::Complete, 200, false, "hi"},
      {"interim replies first",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: 1\r\n\r\n"
       "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope",
       S::Complete, 404, false, "nope"},
      {"an empty line before the status line", "\r\nHTTP/1.1 200 OK\r\n\r\n", S::Malformed, 0, false, ""},
      {"a field without a colon late in the head", "HTTP/1.1 200 OK\r\nA: 1\r\nB: 2\r\nbroken\r\n\r\n", S::Malformed, 0,
       false, ""},
      {"a trailer line too long",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX: " + std::string(9000, 'a') + "\r\n\r\n",
       S::Malformed, 0, false, ""},
  };
  // Status and Chunked are meaningful only for a complete reply; for the Malformed cases only the
  // state and the empty body are compared.
  const auto check = [](const Case& c, const CHttpReplyReader& r) {
    EXPECT_EQ(r.GetState(), c.state);
    EXPECT_EQ(r.Body(), c.body);
    if (c.state == S::Complete) {
      EXPECT_EQ(r.Status(), c.status);
      EXPECT_EQ(r.Chunked(), c.chunked);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      SCOPED_TRACE("whole");
      check(c, Read(c.reply, c.reply.size(), 64));
    }
    {
      SCOPED_TRACE("a byte at a time");
      check(c, Read(c.reply, 1, 64));
    }
    // Two pieces, cut at every byte (of the first 200).
    for (size_t cut = 1; cut < std::min<size_t>(c.reply.size(), 200); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      // Here both pieces are fed whatever the first one left, so a second Feed after Complete must
      // not change the result. For example, with "bare line ends" and a cut after "abc", the
      // trailing "def" is fed after the reply already completed.
      CHttpReplyReader r(64);
      r.Feed(c.reply.data(), cut);
      r.Feed(c.reply.data() + cut, c.reply.size() - cut);
      r.Close();
      check(c, r);
    }
  }
}

// A reply framed by Content-Length or by chunks reports Complete from the Feed that brings its
// last byte, with no Close needed.
TEST(HttpReply, ABodyWithItsFramingIsCompleteBeforeTheConnectionCloses) {
  const std::string replies[] = {
      "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
  };
  for (const std::string& reply : replies) {
    CHttpReplyReader r(64);
    // Everything but the last byte leaves the reader waiting. For the chunked reply the missing
    // byte is the final LF of the empty line after the "0" chunk.
    EXPECT_EQ(r.Feed(reply.data(), reply.size() - 1), S::Reading) << reply;
    EXPECT_EQ(r.Feed(reply.data() + reply.size() - 1, 1), S::Complete) << reply;
    EXPECT_EQ(r.Body(), "hello");
  }
  // Without framing only the close ends it.
  CHttpReplyReader open(64);
  // With no length and no chunking, the reader cannot know that "hello" is the whole body.
  const std::string reply = "HTTP/1.1 200 OK\r\n\r\nhello";
  EXPECT_EQ(open.Feed(reply.data(), reply.size()), S::Reading);
  // Only Close decides that the body is complete.
  EXPECT_EQ(open.Close(), S::Complete);
}

// A head that never reaches its empty line is refused while it is still arriving, instead of being
// buffered without limit.
TEST(HttpReply, AnEndlessHeadIsRefused) {
  CHttpReplyReader r(64);
  std::string head = "HTTP/1.1 200 OK\r\n";
  const std::string line = "X-Filler: " + std::string(1000, 'a') + "\r\n";
  S s = r.Feed(head.data(), head.size());
  // Each filler line is 1012 bytes. The loop stops feeding as soon as the state changes, and gives
  // up after 100 lines, so a missing limit shows as a failed expectation rather than a hang.
  for (int i = 0; i < 100 && s == S::Reading; ++i) s = r.Feed(line.data(), line.size());
  EXPECT_EQ(s, S::TooLarge);
}

}  // namespace
