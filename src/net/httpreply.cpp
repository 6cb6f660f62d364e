#include "net/httpreply.h"

#include <algorithm>

namespace {

constexpr size_t kMaxHead = 64 * 1024;
constexpr size_t kMaxLine = 8 * 1024;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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
  if (s.empty() || s.size() > 18) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

bool ParseHex(const std::string& s, uint64_t& out) {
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
  m_state = s;
  m_body.clear();
  m_in.clear();
}

CHttpReplyReader::State CHttpReplyReader::Feed(const char* data, size_t n) {
  if (m_state != State::Reading) return m_state;
  m_in.append(data, n);
  while (m_state == State::Reading && Advance()) {
  }
  if (m_state == State::Reading && m_step == Step::Head && m_in.size() > kMaxHead) Fail(State::TooLarge);
  return m_state;
}

CHttpReplyReader::State CHttpReplyReader::Close() {
  if (m_state != State::Reading) return m_state;
  if (m_step == Step::Data && m_framing == Framing::UntilClose) {
    m_state = State::Complete;
  } else {
    Fail(State::CutShort);
  }
  return m_state;
}

bool CHttpReplyReader::TakeLine(std::string& line) {
  const size_t lf = m_in.find('\n');
  if (lf == std::string::npos) {
    if (m_in.size() > kMaxLine) Fail(State::Malformed);
    return false;
  }
  line.assign(m_in, 0, lf);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  m_in.erase(0, lf + 1);
  return true;
}

bool CHttpReplyReader::ReadHead(const std::string& head) {
  // Status line: "HTTP/1.x NNN reason".
  size_t pos = head.find('\n');
  std::string status = head.substr(0, pos);
  if (!status.empty() && status.back() == '\r') status.pop_back();
  if (status.size() < 12 || status.compare(0, 7, "HTTP/1.") != 0 || status[8] != ' ') return false;
  uint64_t code = 0;
  if (!ParseDecimal(status.substr(9, 3), code) || code < 100 || code > 999 ||
      (status.size() > 12 && status[12] != ' '))
    return false;
  m_status = static_cast<int>(code);
  bool chunked = false, haveLength = false;
  uint64_t length = 0;
  while (pos != std::string::npos && pos + 1 < head.size()) {
    const size_t next = head.find('\n', pos + 1);
    std::string line = head.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
    pos = next;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string name = LowerText(line.substr(0, colon));
    const std::string value = Trim(line.substr(colon + 1));
    if (name == "transfer-encoding") {
      // Only chunked framing is understood (nothing asks for a compressed body), and only last.
      const std::string v = LowerText(value);
      size_t from = 0;
      chunked = false;
      while (from <= v.size()) {
        const size_t comma = std::min(v.find(',', from), v.size());
        const std::string coding = Trim(v.substr(from, comma - from));
        if (chunked || (coding != "chunked" && coding != "identity")) return false;
        chunked = coding == "chunked";
        from = comma + 1;
      }
    } else if (name == "content-length") {
      uint64_t n = 0;
      if (!ParseDecimal(value, n) || (haveLength && n != length)) return false;
      haveLength = true;
      length = n;
    }
  }
  if (m_status < 200 || m_status == 204 || m_status == 304) {
    m_framing = Framing::None;
  } else if (chunked) {
    m_framing = Framing::Chunked;
  } else if (haveLength) {
    m_framing = Framing::Length;
    m_left = length;
  } else {
    m_framing = Framing::UntilClose;
  }
  return true;
}

bool CHttpReplyReader::Advance() {
  switch (m_step) {
    case Step::Head: {
      size_t end = m_in.find("\r\n\r\n");
      size_t skip = 4;
      const size_t bare = m_in.find("\n\n");
      if (bare != std::string::npos && (end == std::string::npos || bare < end)) {
        end = bare;
        skip = 2;
      }
      if (end == std::string::npos) return false;
      const std::string head = m_in.substr(0, end + skip);
      m_in.erase(0, end + skip);
      if (!ReadHead(head)) {
        Fail(State::Malformed);
        return false;
      }
      // An interim reply (100 Continue) is followed by the real one.
      if (m_status >= 100 && m_status < 200) {
        m_status = 0;
        return true;
      }
      switch (m_framing) {
        case Framing::None:
          m_state = State::Complete;
          return false;
        case Framing::Length:
          if (m_left > m_room) {
            Fail(State::TooLarge);
            return false;
          }
          m_step = Step::Data;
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
      if (m_in.empty()) return false;
      size_t take = m_in.size();
      if (m_framing == Framing::Length) take = static_cast<size_t>(std::min<uint64_t>(take, m_left));
      if (m_body.size() + take > m_room) {
        Fail(State::TooLarge);
        return false;
      }
      m_body.append(m_in, 0, take);
      m_in.erase(0, take);
      if (m_framing == Framing::Length) {
        m_left -= take;
        if (m_left == 0) {
          m_state = State::Complete;
          return false;
        }
      }
      return !m_in.empty();
    }
    case Step::ChunkSize: {
      std::string line;
      if (!TakeLine(line)) return false;
      const size_t semi = line.find(';');  // chunk extensions are ignored
      uint64_t size = 0;
      if (!ParseHex(Trim(line.substr(0, semi)), size)) {
        Fail(State::Malformed);
        return false;
      }
      if (size > m_room - m_body.size()) {
        Fail(State::TooLarge);
        return false;
      }
      m_left = size;
      m_step = size == 0 ? Step::Trailer : Step::ChunkData;
      return true;
    }
    case Step::ChunkData: {
      if (m_in.empty()) return false;
      const size_t take = static_cast<size_t>(std::min<uint64_t>(m_in.size(), m_left));
      m_body.append(m_in, 0, take);
      m_in.erase(0, take);
      m_left -= take;
      if (m_left == 0) m_step = Step::ChunkEnd;
      return true;
    }
    case Step::ChunkEnd: {
      std::string line;
      if (!TakeLine(line)) return false;
      if (!line.empty()) {
        Fail(State::Malformed);
        return false;
      }
      m_step = Step::ChunkSize;
      return true;
    }
    case Step::Trailer: {
      std::string line;
      if (!TakeLine(line)) return false;
      if (line.empty()) {
        m_state = State::Complete;
        return false;
      }
      m_trailerBytes += line.size();
      if (m_trailerBytes > kMaxHead) Fail(State::Malformed);
      return true;
    }
  }
  return false;
}
