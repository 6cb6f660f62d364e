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

  bool ReadHead(const std::string& head);
  // One step of work on m_in; false when more bytes are needed or the state is final.
  bool Advance();
  bool TakeLine(std::string& line);
  void Fail(State s);

  size_t m_room;
  State m_state = State::Reading;
  Step m_step = Step::Head;
  Framing m_framing = Framing::None;
  int m_status = 0;
  uint64_t m_left = 0;
  size_t m_trailerBytes = 0;  // bytes still due: of the body (Length) or of the current chunk
  std::string m_in;     // bytes received but not yet used
  std::string m_body;
};
