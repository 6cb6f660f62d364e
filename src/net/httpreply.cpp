/*
 * Parses an HTTP/1.x reply as its bytes arrive. Feed appends the bytes and runs Advance until more
 * input is needed or the state is final, then drops the bytes already used. Advance is a step
 * machine. Head lines come through TakeLine and go to ReadStatusLine or ReadField, and EndHead
 * then chooses the framing. The body is then copied into m_body by length, chunk by chunk (size
 * line, data, line end, then the trailer), or until Close. Every failure goes through Fail, which
 * sets a final state and empties the buffers; after that, Feed and Close only return that state.
 */
#include "net/httpreply.h"

#include <algorithm>

namespace {

// Limit on the whole head, counted line by line with line ends; the same figure also caps the
// trailer's bytes.
constexpr size_t kMaxHead = 64 * 1024;
// Limit on a single chunk-size, chunk-end or trailer line.
constexpr size_t kMaxLine = 8 * 1024;

// ASCII-only lowering that does not depend on the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Strips only spaces and tabs at both ends; an all-blank string such as " \t" comes back empty.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

std::string LowerText(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), Lower);
  return s;
}

// Digits only, at most 18 of them (no sign, no blank, no overflow).
bool ParseDecimal(const std::string& s, uint64_t& out) {
  // Eighteen digits stay below 10^18, well under 2^64, so the loop cannot wrap. An empty value (as
  // in "Content-Length:") is refused.
  if (s.empty() || s.size() > 18) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

bool ParseHex(const std::string& s, uint64_t& out) {
  // Fifteen hex digits are at most 60 bits, so out * 16 never wraps; a 16-digit size is refused
  // even with leading zeros.
  if (s.empty() || s.size() > 15) return false;
  out = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    out = out * 16 + static_cast<uint64_t>(d);
  }
  return true;
}

}  // namespace

void CHttpReplyReader::Fail(State s) {
  // A final state stays: Feed and Close return it unchanged from now on, and Body() reads empty.
  m_state = s;
  m_body.clear();
  m_in.clear();
  m_pos = m_scan = 0;
}

CHttpReplyReader::State CHttpReplyReader::Feed(const char* data, size_t n) {
  // After a final state any further bytes are ignored, including extra bytes after a complete
  // reply.
  if (m_state != State::Reading) return m_state;
  m_in.append(data, n);
  // Advance returns true while it made progress and has more to do. The loop also ends as soon as
  // a final state is set.
  while (m_state == State::Reading && Advance()) {
  }
  // Only what is left moves to the front: bytes already used are never moved twice.
  if (m_pos > 0) {
    m_in.erase(0, m_pos);
    // m_scan can lag m_pos after the Data or ChunkData steps move m_pos alone; the min keeps it
    // from wrapping below 0.
    m_scan -= std::min(m_scan, m_pos);
    m_pos = 0;
  }
  return m_state;
}

CHttpReplyReader::State CHttpReplyReader::Close() {
  if (m_state != State::Reading) return m_state;
  // Only a reply framed by the connection's end completes on close. An unfinished head, a Length
  // body or a chunked body becomes CutShort.
  if (m_step == Step::Data && m_framing == Framing::UntilClose) {
    m_state = State::Complete;
  } else {
    Fail(State::CutShort);
  }
  return m_state;
}

bool CHttpReplyReader::TakeLine(std::string& line, size_t maxLine, State tooLong) {
  // Searching from the later of m_scan and m_pos skips bytes already looked at in an earlier Feed.
  const size_t lf = m_in.find('\n', std::max(m_scan, m_pos));
  if (lf == std::string::npos) {
    m_scan = m_in.size();
    // A partial line already longer than maxLine fails now, without waiting for its end. For
    // example, 8193 bytes without LF against 8192 fail.
    if (m_in.size() - m_pos > maxLine) Fail(tooLong);
    return false;
  }
  // The count includes a CR but not the LF, so maxLine bytes followed by CRLF already count
  // maxLine + 1.
  if (lf - m_pos > maxLine) {
    Fail(tooLong);  // as when it came without its end yet: the pieces never change the verdict
    return false;
  }
  line.assign(m_in, m_pos, lf - m_pos);
  // Both CRLF and a bare LF end a line; only one trailing CR is removed.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  m_pos = m_scan = lf + 1;
  return true;
}

bool CHttpReplyReader::ReadStatusLine(const std::string& status) {
  // "HTTP/1.x NNN reason".
  if (status.size() < 12 || status.compare(0, 7, "HTTP/1.") != 0 || status[8] != ' ') return false;
  uint64_t code = 0;
  // The code must be three digits from 100 to 999, and a reason phrase must follow a space, so
  // "HTTP/1.1 2000" fails.
  if (!ParseDecimal(status.substr(9, 3), code) || code < 100 || code > 999 ||
      (status.size() > 12 && status[12] != ' '))
    return false;
  m_head.status = static_cast<int>(code);
  return true;
}

bool CHttpReplyReader::ReadField(const std::string& line) {
  const size_t colon = line.find(':');
  // A line without a colon, or with nothing before it, is malformed. Names are compared lowercased
  // and values trimmed.
  if (colon == std::string::npos || colon == 0) return false;
  const std::string name = LowerText(line.substr(0, colon));
  const std::string value = Trim(line.substr(colon + 1));
  if (name == "transfer-encoding") {
    // Only chunked framing is understood (nothing asks for a compressed body), and only last.
    const std::string v = LowerText(value);
    size_t from = 0;
    m_head.chunked = false;
    while (from <= v.size()) {
      // Without a further comma, comma becomes v.size() and from goes past it, which ends the
      // loop.
      const size_t comma = std::min(v.find(',', from), v.size());
      const std::string coding = Trim(v.substr(from, comma - from));
      if (m_head.chunked || (coding != "chunked" && coding != "identity")) return false;
      m_head.chunked = coding == "chunked";
      from = comma + 1;
    }
  } else if (name == "content-length") {
    uint64_t n = 0;
    // Repeated Content-Length fields must agree: 10 then 10 passes, while 10 then 12 is Malformed.
    if (!ParseDecimal(value, n) || (m_head.haveLength && n != m_head.length)) return false;
    m_head.haveLength = true;
    m_head.length = n;
  }
  return true;
}

void CHttpReplyReader::EndHead() {
  m_status = m_head.status;
  // 1xx, 204 and 304 replies have no body whatever the fields say. Chunked wins over
  // Content-Length, and without either the body runs until Close.
  if (m_status < 200 || m_status == 204 || m_status == 304) {
    m_framing = Framing::None;
  } else if (m_head.chunked) {
    m_framing = Framing::Chunked;
  } else if (m_head.haveLength) {
    m_framing = Framing::Length;
    m_left = m_head.length;
  } else {
    m_framing = Framing::UntilClose;
  }
  // A head that follows (after an interim reply) starts afresh.
  m_head = {};
}

bool CHttpReplyReader::Advance() {
  switch (m_step) {
    case Step::Head: {
      std::string line;
      const size_t from = m_pos;
      // The line may only use the head room left. After 60000 head bytes, a line over 5536 bytes
      // fails as TooLarge.
      if (!TakeLine(line, kMaxHead - m_head.bytes, State::TooLarge)) return false;
      m_head.bytes += m_pos - from;
      // The limit passed to TakeLine excludes the line end, so adding the LF (and CR) can still
      // pass kMaxHead; this catches it.
      if (m_head.bytes > kMaxHead) {
        Fail(State::TooLarge);
        return false;
      }
      // The first line is always the status line. After it, an empty line ends the head and every
      // other line is a field.
      const bool ok = !m_head.haveStatusLine ? ReadStatusLine(line) : line.empty() || ReadField(line);
      if (!ok) {
        Fail(State::Malformed);
        return false;
      }
      if (!m_head.haveStatusLine) {
        m_head.haveStatusLine = true;
        return true;
      }
      if (!line.empty()) return true;
      EndHead();
      // An interim reply (100 Continue) is followed by the real one.
      if (m_status >= 100 && m_status < 200) {
        // Status() reads 0 again until the head of the final reply ends.
        m_status = 0;
        return true;
      }
      switch (m_framing) {
        case Framing::None:
          m_state = State::Complete;
          return false;
        case Framing::Length:
          // A declared length beyond the room fails before any body byte is stored.
          if (m_left > m_room) {
            Fail(State::TooLarge);
            return false;
          }
          m_step = Step::Data;
          // Content-Length 0 completes here; the state check in Feed's loop then stops it.
          if (m_left == 0) m_state = State::Complete;
          return true;
        case Framing::Chunked:
          m_step = Step::ChunkSize;
          return true;
        case Framing::UntilClose:
          m_step = Step::Data;
          return true;
      }
      return false;
    }
    case Step::Data: {
      if (m_pos == m_in.size()) return false;
      size_t take = m_in.size() - m_pos;
      // Length framing takes at most m_left bytes. Bytes past the body stay unused and are ignored
      // once the state is Complete.
      if (m_framing == Framing::Length) take = static_cast<size_t>(std::min<uint64_t>(take, m_left));
      if (m_body.size() + take > m_room) {
        Fail(State::TooLarge);
        return false;
      }
      m_body.append(m_in, m_pos, take);
      m_pos += take;
      if (m_framing == Framing::Length) {
        m_left -= take;
        if (m_left == 0) {
          m_state = State::Complete;
          return false;
        }
      }
      // True only while bytes remain; an emptied buffer waits for the next Feed.
      return m_pos < m_in.size();
    }
    case Step::ChunkSize: {
      std::string line;
      if (!TakeLine(line, kMaxLine, State::Malformed)) return false;
      const size_t semi = line.find(';');  // chunk extensions are ignored
      uint64_t size = 0;
      // When there is no ';', find gives npos and substr keeps the whole line.
      if (!ParseHex(Trim(line.substr(0, semi)), size)) {
        Fail(State::Malformed);
        return false;
      }
      // Every append is checked against m_room, so m_body.size() never exceeds it and this
      // subtraction cannot wrap.
      if (size > m_room - m_body.size()) {
        Fail(State::TooLarge);
        return false;
      }
      m_left = size;
      // A zero-size chunk is the last one; the trailer follows.
      m_step = size == 0 ? Step::Trailer : Step::ChunkData;
      return true;
    }
    case Step::ChunkData: {
      if (m_pos == m_in.size()) return false;
      // Copies what has arrived of the chunk, up to m_left; ChunkSize already made sure the whole
      // chunk fits the room.
      const size_t take = static_cast<size_t>(std::min<uint64_t>(m_in.size() - m_pos, m_left));
      m_body.append(m_in, m_pos, take);
      m_pos += take;
      m_left -= take;
      if (m_left == 0) m_step = Step::ChunkEnd;
      return true;
    }
    case Step::ChunkEnd: {
      std::string line;
      if (!TakeLine(line, kMaxLine, State::Malformed)) return false;
      // Anything between the chunk's data and its line end is malformed.
      if (!line.empty()) {
        Fail(State::Malformed);
        return false;
      }
      m_step = Step::ChunkSize;
      return true;
    }
    case Step::Trailer: {
      std::string line;
      if (!TakeLine(line, kMaxLine, State::Malformed)) return false;
      // The empty line ends the trailer and the reply; trailer fields are counted but never
      // parsed.
      if (line.empty()) {
        m_state = State::Complete;
        return false;
      }
      m_trailerBytes += line.size();
      // Trailer lines are counted without their line ends; past kMaxHead bytes the reply is
      // Malformed, not TooLarge.
      if (m_trailerBytes > kMaxHead) Fail(State::Malformed);
      return true;
    }
  }
  return false;
}
