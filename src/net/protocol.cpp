/*
 * Builds and reads the wire form of the packet protocol. Client packets are a header followed by
 * the body. Server frames carry a header whose length and compressed flag describe a body that may
 * be zlib-deflated. Request and reply bodies are zero-filled first, then their text fields are
 * written through CopyField, so unused field tails go out as zeros. SplitStockGroups cuts grouped
 * record arrays at their -1 head records.
 */
#include "net/protocol.h"

#include <zlib.h>

#include <algorithm>

#include "platform/gbk.h"

namespace zv::net {

std::string FieldText(const char* field, size_t size) { return zv::FieldString(field, size); }

void CopyField(char* field, size_t size, std::string_view text) {
  zv::CopyGbkField(field, size, text);
}

PacketHeader MakePacketHeader(int32_t type, int32_t length) {
  PacketHeader h;
  h.mark = PACKET_MARK_BEGIN;
  h.type = type;
  h.mark2 = PACKET_MARK_TYPE_END;
  h.length = length;
  return h;
}

Bytes EncodeClientPacket(int32_t type, const void* body, size_t length) {
  // The length is cast to int32, as the header holds it.
  PacketHeader h = MakePacketHeader(type, static_cast<int32_t>(length));
  // The packed header's bytes are copied as they lie in memory.
  Bytes out(reinterpret_cast<const char*>(&h), sizeof h);
  if (length) out.append(static_cast<const char*>(body), length);
  return out;
}

Bytes EncodeServerFrame(int32_t type, const void* body, size_t length, bool compress, int level) {
  Bytes payload;
  int32_t flag = 0;
  if (compress && length) {
    // compressBound gives the worst-case deflated size; compress2 then lowers cap to the bytes it
    // actually wrote.
    uLongf cap = compressBound(static_cast<uLong>(length));
    payload.resize(cap);
    if (compress2(reinterpret_cast<Bytef*>(payload.data()), &cap, static_cast<const Bytef*>(body),
                  static_cast<uLong>(length), level) == Z_OK) {
      payload.resize(cap);
      flag = 1;
    } else {
      payload.assign(static_cast<const char*>(body), length);
    }
  } else if (length) {
    payload.assign(static_cast<const char*>(body), length);
  }
  ServerPacketHeader h;
  h.mark = PACKET_MARK_BEGIN;
  h.type = type;
  h.mark2 = PACKET_MARK_TYPE_END;
  // Example: a 1000-byte body deflated to 300 bytes gives length 300 and compressed 1.
  h.length = static_cast<int32_t>(payload.size());
  h.reserved = 0;
  h.compressed = flag;
  Bytes out(reinterpret_cast<const char*>(&h), sizeof h);
  out += payload;
  return out;
}

bool DecodePacketHeader(const void* data, size_t size, PacketHeader& out) {
  // ReadBody fails on fewer than 10 bytes; the marks are checked only after a whole header is
  // read.
  if (!ReadBody(data, size, out)) return false;
  return out.mark == PACKET_MARK_BEGIN && out.mark2 == PACKET_MARK_TYPE_END;
}

LoginRequest MakeLoginRequest(std::string_view user, std::string_view password,
                              std::string_view clientTag) {
  LoginRequest r;
  // Zero-filling also clears the unused tail of each text field.
  std::memset(&r, 0, sizeof r);
  CopyField(r.user, sizeof r.user, user);
  // The password is the one field that may fill its width without a terminator.
  std::memcpy(r.password, password.data(), std::min(password.size(), sizeof r.password));
  CopyField(r.clientTag, sizeof r.clientTag, clientTag);
  return r;
}

StockCodeEntry MakeStockCodeEntry(std::string_view key) {
  StockCodeEntry e{};
  // Example: "SH600000" takes 8 bytes and leaves 2 zero bytes.
  std::memcpy(e.text, key.data(), std::min(key.size(), sizeof e.text));
  return e;
}

StockRequest MakeStockRequest(std::string_view code, uint16_t market, int32_t start, int32_t end) {
  StockRequest r;
  std::memset(&r, 0, sizeof r);
  CopyField(r.code, sizeof r.code, code);
  r.market = market;
  r.start = start;
  r.end = end;
  return r;
}

CloudStockRequest MakeCloudStockRequest(uint8_t operation, uint16_t market, std::string_view code) {
  CloudStockRequest r;
  std::memset(&r, 0, sizeof r);
  r.operation = operation;
  // Every market other than MARKET_SH is sent as SZ.
  std::string text = market == MARKET_SH ? "SH" : "SZ";
  // Example: "SH" + "600000" is 8 bytes, which CopyField fits into the 9-byte entry with a NUL
  // after it.
  text.append(code.substr(0, 6));
  CopyField(r.entry, sizeof r.entry, text);
  return r;
}

LoginReply MakeLoginReply(int32_t status, int32_t webSessionId) {
  LoginReply r;
  // Each of the three fields is set, so no zero-fill is needed.
  r.unused = 0;
  r.status = status;
  r.webSessionId = webSessionId;
  return r;
}

RefuseNotice MakeRefuseNotice(std::string_view text) {
  RefuseNotice r;
  std::memset(&r, 0, sizeof r);
  CopyField(r.text, sizeof r.text, text);
  return r;
}

DataFileNotice MakeDataFileNotice(std::string_view powerVersion, std::string_view powerUrl,
                                  std::string_view finVersion, std::string_view finUrl) {
  DataFileNotice r;
  std::memset(&r, 0, sizeof r);
  CopyField(r.entries[0].version, sizeof r.entries[0].version, powerVersion);
  CopyField(r.entries[0].url, sizeof r.entries[0].url, powerUrl);
  CopyField(r.entries[1].version, sizeof r.entries[1].version, finVersion);
  CopyField(r.entries[1].url, sizeof r.entries[1].url, finUrl);
  return r;
}

ServerAddressUpdate MakeServerAddressUpdate(std::string_view quote, std::string_view backupQuote,
                                            std::string_view info, std::string_view backupInfo) {
  ServerAddressUpdate r;
  std::memset(&r, 0, sizeof r);
  CopyField(r.quoteServer, sizeof r.quoteServer, quote);
  CopyField(r.backupQuoteServer, sizeof r.backupQuoteServer, backupQuote);
  CopyField(r.infoServer, sizeof r.infoServer, info);
  CopyField(r.backupInfoServer, sizeof r.backupInfoServer, backupInfo);
  return r;
}

std::vector<StockGroup> SplitStockGroups(const void* records, size_t length, size_t recordSize) {
  std::vector<StockGroup> groups;
  // Records under 8 bytes yield no groups.
  if (recordSize < 8) return groups;
  const auto* p = static_cast<const uint8_t*>(records);
  // Example: length 100 with 16-byte records gives 6 records; the last 4 bytes are ignored.
  size_t n = length / recordSize;
  for (size_t i = 0; i < n; ++i) {
    int32_t first;
    // memcpy reads the mark at any alignment.
    std::memcpy(&first, p + i * recordSize, 4);
    if (first == -1) {
      StockGroup g;
      g.head = i;
      g.count = 0;
      std::memcpy(&g.market, p + i * recordSize + 4, 2);
      // The code is the text up to the first NUL within the record's remaining recordSize - 6
      // bytes.
      g.code = FieldText(reinterpret_cast<const char*>(p + i * recordSize + 6), recordSize - 6);
      groups.push_back(std::move(g));
    } else if (!groups.empty()) {
      ++groups.back().count;
    }
  }
  return groups;
}

}  // namespace zv::net
