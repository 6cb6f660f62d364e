#pragma once
// The packet protocol of the quote and download connections: the client's 10-byte header,
// the server's 18-byte frame header, the packet types and every request and reply body.
// Everything is packed and little-endian; bodies are read through memcpy because they sit at
// arbitrary offsets of the receive buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "datastore/records.h"

enum PacketType : int32_t {
  RT_LOGIN = 1,
  RT_REPORT = 2,
  RT_INIT = 3,
  RT_DAY_KLINE = 4,
  RT_MINUTE = 5,
  RT_CHUQUAN = 6,
  RT_HEARTBEAT = 7,
  RT_MIN5_KLINE = 8,
  RT_NOTIFY = 9,
  RT_REFUSE = 10,
  RT_DAY_KLINE_ALT = 11,
  RT_HIST_MINUTE = 12,
  RT_INIT_DONE = 13,
  RT_MIN5_KLINE_ALT = 16,
  RT_TICK = 17,
  RT_PENDING_LOGIN = 19,
  RT_WELCOME = 20,
  RT_REPORT_PAGE = 22,
  RT_REPORT_ORDER = 23,
  RT_SUBSCRIBE = 24,
  RT_UNSUBSCRIBE = 25,
  RT_NINESHOW = 26,
  RT_NINESHOW_DATA = 27,
  RT_MARKET_STATS = 28,
  RT_CLEAR_DATA = 40,
  RT_SELF_STOCKS = 41,
  RT_TICK_SUB = 46,
  RT_REPORT_SUB = 47,
  RT_DOWNLOAD_KLINE = 49,
  RT_DOWNLOAD_DATA = 50,
  RT_CLOUD_STOCK = 51,
  RT_PICKED_STOCKS = 52,
  RT_DATA_NOTICE = 54,
  RT_CHOOSE_XML = 55,
  RT_SERVER_ADDRESS = 56,
  RT_PING = 100,
};

// Sector indices on the wire (the store files them under MARKET_EB).
constexpr uint16_t MARKET_BL = 0x4C42;  // "BL"
// A request for a stock of a kind without a market.
constexpr uint16_t MARKET_NONE = 0xFFFF;

constexpr uint8_t PACKET_MARK_BEGIN = 0xEE;
constexpr uint8_t PACKET_MARK_TYPE_END = 0xDD;
// Largest body a server frame may announce, and the receive and inflate buffer sizes.
constexpr int32_t MAX_FRAME_BODY = 10485742;
constexpr size_t RECEIVE_BUFFER_SIZE = 0xA00000;
constexpr size_t INFLATE_BUFFER_SIZE = 0x200000;
constexpr size_t QUOTE_RECORD_SIZE = sizeof(QuoteRecord);

#pragma pack(push, 1)

struct PacketHeader {
  uint8_t mark;  // 0xEE
  int32_t type;
  uint8_t mark2;  // 0xDD
  int32_t length;
};
static_assert(sizeof(PacketHeader) == 10);

struct ServerPacketHeader {
  uint8_t mark;  // 0xEE
  int32_t type;
  uint8_t mark2;  // 0xDD
  int32_t length;  // body bytes as sent (compressed size when compressed)
  int32_t reserved;
  int32_t compressed;  // 1 = zlib body
};
static_assert(sizeof(ServerPacketHeader) == 18);

// "SH"/"SZ" + code, NUL-padded.
struct StockCodeEntry {
  char text[10];
};
static_assert(sizeof(StockCodeEntry) == 10);

struct LoginRequest {
  char user[20];
  char password[20];  // may fill the field without a NUL
  char clientTag[256];
};
static_assert(sizeof(LoginRequest) == 296);

struct StockRequest {
  char code[10];
  uint16_t market;
  int32_t start;
  int32_t end;
};
static_assert(sizeof(StockRequest) == 20);

struct ReportPageRequest {
  int32_t pageKind;
  int32_t pageId;
  int32_t sortColumn;
  int32_t descending;
  int32_t firstRow;
  int32_t rowCount;
};
static_assert(sizeof(ReportPageRequest) == 24);

struct CloudStockRequest {
  uint8_t operation;  // 0 add, 1 remove
  char entry[9];      // "SH"/"SZ" + six-character code + NUL
};
static_assert(sizeof(CloudStockRequest) == 10);

struct DownloadRequest {
  int32_t kinds[13];
  int32_t fiveMinute;
  int32_t startDate;
  int32_t endDate;
  uint8_t zero[92];
};
static_assert(sizeof(DownloadRequest) == 156);

struct LoginReply {
  int32_t unused;
  int32_t status;  // 0/1 accepted, -1 bad user or password, 3 disabled, other refused
  int32_t webSessionId;
};
static_assert(sizeof(LoginReply) == 12);

struct RefuseNotice {
  int32_t unused;
  char text[260];
};
static_assert(sizeof(RefuseNotice) == 264);

struct DataFileEntry {
  char version[50];
  char url[80];
};
struct DataFileNotice {
  DataFileEntry entries[2];  // 0 ex-rights ("power"), 1 financial ("fin")
};
static_assert(sizeof(DataFileNotice) == 260);

struct ServerAddressUpdate {
  char quoteServer[200];
  char backupQuoteServer[200];
  char infoServer[200];
  char backupInfoServer[200];
};
static_assert(sizeof(ServerAddressUpdate) == 800);

struct NineShowData {
  int32_t rankingId;
  uint8_t data[720];  // 9 panes x 10 rows x 8 bytes
};
static_assert(sizeof(NineShowData) == 724);

struct MarketStatsItem {
  int32_t rising;
  int32_t falling;
  int32_t unchanged;
  float amount;
};
struct MarketStats {
  MarketStatsItem items[2][4];  // [Shanghai, Shenzhen][A, B, funds, others]
};
static_assert(sizeof(MarketStats) == 128);

// The minute, tick and ex-rights items are the store's MinutePacketItem, TickListItem and
// ChuquanPacketItem; quotes are QuoteRecord; bars KlineRecord (datastore/records.h).

// Record 0 of the K-line, minute, ex-rights, history-minute and tick replies and the group
// heads of the minute, ex-rights and download bodies: a -1 mark, the market, the code.
template <size_t N>
struct WireStockHead {
  int32_t mark;
  uint16_t market;
  char code[N - 6];
};
using MinuteGroupHead = WireStockHead<16>;
using ChuquanGroupHead = WireStockHead<20>;
using TickReplyHead = WireStockHead<24>;
using KlineReplyHead = WireStockHead<32>;
static_assert(sizeof(MinuteGroupHead) == 16 && sizeof(ChuquanGroupHead) == 20);
static_assert(sizeof(TickReplyHead) == 24 && sizeof(KlineReplyHead) == 32);

struct WireHistMinuteItem {
  int32_t time;
  float price;
  int32_t unused;
  float volume;  // cumulative of the day
};
static_assert(sizeof(WireHistMinuteItem) == 16);



struct ReportOrderCode {
  char code[8];
};
static_assert(sizeof(ReportOrderCode) == 8);

struct DownloadDataHead {
  int32_t sent;
  int32_t total;
};
static_assert(sizeof(DownloadDataHead) == 8);

#pragma pack(pop)

namespace zv::net {

using Bytes = std::string;

// Text of a fixed field: up to the first NUL or the field's end.
std::string FieldText(const char* field, size_t size);
// Copies text into a field of size bytes: at most size - 1 bytes (cut at a GBK character
// boundary), NUL-padded.
void CopyField(char* field, size_t size, std::string_view text);


// --- headers ---
PacketHeader MakePacketHeader(int32_t type, int32_t length);
// The client packet as it goes out: header, then body (nothing more when the body is empty).
Bytes EncodeClientPacket(int32_t type, const void* body, size_t length);
// A server frame; with compress the body is deflated (at zlib's level) and flagged 1 (an empty
// body stays empty).
Bytes EncodeServerFrame(int32_t type, const void* body, size_t length, bool compress = false, int level = -1);
// False when fewer bytes than the header are given or a mark is wrong.
bool DecodePacketHeader(const void* data, size_t size, PacketHeader& out);

// --- request bodies ---
LoginRequest MakeLoginRequest(std::string_view user, std::string_view password,
                              std::string_view clientTag);
StockRequest MakeStockRequest(std::string_view code, uint16_t market, int32_t start, int32_t end);
// A subscription entry: the key text ("SH600000"), zero-padded, cut at the entry's ten bytes (no
// terminator: a ten-byte key fills it).
StockCodeEntry MakeStockCodeEntry(std::string_view key);
// "SH" for MARKET_SH, "SZ" for every other market; the code is cut to six characters.
CloudStockRequest MakeCloudStockRequest(uint8_t operation, uint16_t market, std::string_view code);

// --- reply bodies ---
LoginReply MakeLoginReply(int32_t status, int32_t webSessionId);
RefuseNotice MakeRefuseNotice(std::string_view text);
DataFileNotice MakeDataFileNotice(std::string_view powerVersion, std::string_view powerUrl,
                                  std::string_view finVersion, std::string_view finUrl);
ServerAddressUpdate MakeServerAddressUpdate(std::string_view quote, std::string_view backupQuote,
                                            std::string_view info, std::string_view backupInfo);
template <size_t N>
WireStockHead<N> MakeStockHead(uint16_t market, std::string_view code) {
  WireStockHead<N> h;
  std::memset(&h, 0, sizeof h);
  h.mark = -1;
  h.market = market;
  CopyField(h.code, sizeof h.code, code);
  return h;
}

// --- reading bodies ---
// Copies a whole record out of a body; false when the body is shorter.
template <class T>
bool ReadBody(const void* body, size_t length, T& out) {
  if (length < sizeof(T)) return false;
  std::memcpy(&out, body, sizeof(T));
  return true;
}
// As much of a record as the body holds, the rest zero (bodies used "as far as they go").
template <class T>
void ReadBodyPrefix(const void* body, size_t length, T& out) {
  std::memset(&out, 0, sizeof(T));
  if (length) std::memcpy(&out, body, length < sizeof(T) ? length : sizeof(T));
}
// Record i of an array of T in a body (count = length / sizeof(T), a remainder ignored).
template <class T>
size_t RecordCount(size_t length) {
  return length / sizeof(T);
}
template <class T>
bool ReadRecord(const void* body, size_t length, size_t i, T& out) {
  if (i >= RecordCount<T>(length)) return false;
  std::memcpy(&out, static_cast<const uint8_t*>(body) + i * sizeof(T), sizeof(T));
  return true;
}
template <class T>
void AppendRecord(Bytes& out, const T& r) {
  out.append(reinterpret_cast<const char*>(&r), sizeof r);
}

// One stock's group of a grouped body (minute, ex-rights, download data): the index of its
// -1 head record and the number of records after it.
struct StockGroup {
  size_t head;
  size_t count;
  uint16_t market;
  std::string code;
};
// Cuts an array of recordSize-byte records into groups at the records whose first int32 is -1;
// records before the first head are skipped.
std::vector<StockGroup> SplitStockGroups(const void* records, size_t length, size_t recordSize);

}  // namespace zv::net
