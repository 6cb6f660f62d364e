// The HTTP reply reader: the bytes after the first fed in one piece and in pieces of 1 to 16
// bytes (the first byte's low bits) into the room the first byte's high bits give; both ways
// must end alike.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/httpreply.h"

namespace {

struct Outcome {
  CHttpReplyReader::State state;
  int status;
  bool chunked;
  std::string body;
  bool operator==(const Outcome&) const = default;
};

Outcome Read(const char* data, size_t size, size_t step, size_t room) {
  CHttpReplyReader r(room);
  for (size_t i = 0; i < size && r.GetState() == CHttpReplyReader::State::Reading; i += step)
    r.Feed(data + i, std::min(step, size - i));
  r.Close();
  return {r.GetState(), r.Status(), r.Chunked(), r.Body()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t step = (data[0] & 15u) + 1;
  const size_t room = size_t{16} << (data[0] >> 4);
  const char* reply = reinterpret_cast<const char*>(data + 1);
  const Outcome whole = Read(reply, size - 1, size, room);
  if (!(Read(reply, size - 1, step, room) == whole)) std::abort();
  if (whole.body.size() > room) std::abort();
  return 0;
}
