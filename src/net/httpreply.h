#pragma once
// An HTTP/1.x reply read as its bytes arrive, judged by its own framing: a body announced by
// Content-Length or sent in chunks is complete only when all of it came (the closing chunk
// included); only a reply without either ends with the connection. Whatever ends early is cut
// short, never a shorter success.
#include <cstddef>
#include <cstdint>
#include <string>

class CHttpReplyReader {
 public:
  enum class State {
    Reading,   // more bytes are needed
    Complete,  // the whole body is in Body()
    CutShort,  // the connection ended before the body did
    Malformed, // not a reply this reader understands
    TooLarge,  // the body (or the head) is larger than the room given
  };

  explicit CHttpReplyReader(size_t room) : m_room(room) {}

  // Feeds the next bytes; extra bytes after a complete reply are ignored.
  State Feed(const char* data, size_t n);
  // The peer closed the connection.
  State Close();

  State GetState() const { return m_state; }
  // The status code once the head is read, else 0.
  int Status() const { return m_status; }
  const std::string& Body() const { return m_body; }
  bool Chunked() const { return m_framing == Framing::Chunked; }

 private:
  enum class Framing { None, Length, Chunked, UntilClose };
  enum class Step { Head, Data, ChunkSize, ChunkData, ChunkEnd, Trailer };

  // One line of the head: the status line first, then the fields up to the empty line.
  bool ReadStatusLine(const std::string& line);
  bool ReadField(const std::string& line);
  // The empty line that ends the head: the status becomes known and the framing is chosen.
  void EndHead();
  // One step of work on the unused bytes; false when more bytes are needed or the state is final.
  bool Advance();
  // The next whole line of the unused bytes without its line end; false (the state set to
  // tooLong when the line already is longer than maxLine) while its end has not come.
  bool TakeLine(std::string& line, size_t maxLine, State tooLong);
  void Fail(State s);

  size_t m_room;
  State m_state = State::Reading;
  Step m_step = Step::Head;
  Framing m_framing = Framing::None;
  int m_status = 0;
  uint64_t m_left = 0;  // bytes still due: of the body (Length) or of the current chunk
  size_t m_trailerBytes = 0;
  // The head being read: its bytes so far, whether the status line came, and what it says.
  struct Head {
    size_t bytes = 0;
    bool haveStatusLine = false;
    int status = 0;
    bool chunked = false, haveLength = false;
    uint64_t length = 0;
  };
  Head m_head;
  // m_in[m_pos..] is received but not yet used; a line end was searched for up to m_scan, so a
  // peer sending a byte at a time costs one look at each byte.
  std::string m_in;
  size_t m_pos = 0;
  size_t m_scan = 0;
  std::string m_body;
};
