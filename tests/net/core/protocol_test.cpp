// Every request and reply body against bytes written by hand from the wire format: the
// codec must produce them, read them back, and write what it read unchanged.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "net/protocol.h"
#include "support/hexbytes.h"

using namespace zv::net;
using zvtest::Hex;
using zvtest::Zeros;

namespace {
// Copies the object's bytes as they lie in memory, so comparing them with a golden checks field
// order, field sizes and any gaps between fields in one step.
template <class T>
Bytes AsBytes(const T& r) {
  return Bytes(reinterpret_cast<const char*>(&r), sizeof r);
}
template <class T>
T FromBytes(const Bytes& b) {
  T r;
  EXPECT_TRUE(ReadBody(b.data(), b.size(), r));
  return r;
}
}  // namespace

// A client packet is a 10-byte header followed by the body. The header holds marker byte ee, an
// int32 type, marker dd and an int32 body length, both int32 values little-endian, so RT_INIT
// shows up as type 3.
TEST(Protocol, ClientHeaderAndEmptyBodies) {
  // type 3, length 0: the header alone
  EXPECT_EQ(EncodeClientPacket(RT_INIT, nullptr, 0), Hex("ee 03000000 dd 00000000"));
  EXPECT_EQ(EncodeClientPacket(RT_HEARTBEAT, nullptr, 0), Hex("ee 07000000 dd 00000000"));
  EXPECT_EQ(EncodeClientPacket(RT_INIT_DONE, nullptr, 0), Hex("ee 0d000000 dd 00000000"));
  // an empty watch-list file goes out as the header alone
  EXPECT_EQ(EncodeClientPacket(RT_CHOOSE_XML, "", 0), Hex("ee 37000000 dd 00000000"));
  // With a body, the length field carries its size: the 13 characters of "<root></root>" give
  // 0d000000, and the text follows unchanged.
  const Bytes xml = "<root></root>";
  EXPECT_EQ(EncodeClientPacket(RT_CHOOSE_XML, xml.data(), xml.size()),
            Hex("ee 37000000 dd 0d000000") + xml);
  int32_t id = 3;
  // A 4-byte int32 body: length 4, then the value 3 written little-endian.
  EXPECT_EQ(EncodeClientPacket(RT_NINESHOW, &id, 4), Hex("ee 1a000000 dd 04000000 03000000"));

  PacketHeader h;
  // Decoding takes exactly the 10 header bytes. Length 28010000 is 0x128 = 296, the size of a
  // login request.
  ASSERT_TRUE(DecodePacketHeader(Hex("ee 01000000 dd 28010000").data(), 10, h));
  EXPECT_EQ(+h.type, RT_LOGIN);
  EXPECT_EQ(+h.length, 296);
  // A wrong marker in either position is rejected, and so is an 8-byte buffer, which is shorter
  // than a header.
  EXPECT_FALSE(DecodePacketHeader(Hex("ef 01000000 dd 28010000").data(), 10, h));
  EXPECT_FALSE(DecodePacketHeader(Hex("ee 01000000 dc 28010000").data(), 10, h));
  EXPECT_FALSE(DecodePacketHeader(Hex("ee 01000000 dd 2801").data(), 8, h));
}

// A login request is 296 bytes: a 20-byte user field, a 20-byte password field and a 256-byte
// client tag from offset 40 (13 tag bytes plus 243 zeros).
TEST(Protocol, LoginRequestFields) {
  struct Case {
    const char* user;
    std::string password;
    Bytes golden;
  } cases[] = {
      // 14-character password: whole, NUL-padded
      {"demo", "abcdefghijklmn",
       Hex("64656d6f") + Zeros(16) + Hex("6162636465666768696a6b6c6d6e") + Zeros(6) +
           Hex("5a6f7276616e7c50437c313030") + Zeros(243)},
      // 25-character password: its first 20 characters, no NUL; the tag still at 40
      {"demo", "ABCDEFGHIJKLMNOPQRSTUVWXY",
       Hex("64656d6f") + Zeros(16) + Hex("4142434445464748494a4b4c4d4e4f5051525354") +
           Hex("5a6f7276616e7c50437c313030") + Zeros(243)},
      // a 22-character user name keeps 19 and its terminator
      {"uuuuuuuuuuuuuuuuuuuuvv", "p",
       Hex("75757575757575757575757575757575757575 00") + Hex("70") + Zeros(19) +
           Hex("5a6f7276616e7c50437c313030") + Zeros(243)},
  };
  for (const Case& c : cases) {
    // Checks the goldens themselves, so a miscounted Zeros() fails here rather than as a confusing
    // mismatch further on.
    ASSERT_EQ(c.golden.size(), 296u);
    LoginRequest r = MakeLoginRequest(c.user, c.password, "Zorvan|PC|100");
    EXPECT_EQ(AsBytes(r), c.golden) << c.user;
    // The header length 0x128 matches sizeof r, so the encoder writes the struct verbatim after
    // the header.
    EXPECT_EQ(EncodeClientPacket(RT_LOGIN, &r, sizeof r), Hex("ee 01000000 dd 28010000") + c.golden);
    LoginRequest back = FromBytes<LoginRequest>(c.golden);
    // The password field need not end in a NUL, so FieldText must stop at the field size; in the
    // 25-character case only 20 characters come back.
    EXPECT_EQ(FieldText(back.password, sizeof back.password), c.password.substr(0, 20));
    EXPECT_EQ(FieldText(back.clientTag, sizeof back.clientTag), "Zorvan|PC|100");
    // Reading and re-encoding gives the same 296 bytes, zero padding included.
    EXPECT_EQ(AsBytes(back), c.golden);
  }
}

TEST(Protocol, StockRequestAndPageRequest) {
  // A stock request is 20 bytes: a 10-byte code, a 2-byte market, an int32 start and a final
  // int32. The start 0x12345678 appears as 78563412 because fields are little-endian.
  StockRequest r = MakeStockRequest("600000", MARKET_SH, 0x12345678, 0);
  const Bytes golden = Hex("363030303030 00000000 5348 78563412 00000000");
  EXPECT_EQ(AsBytes(r), golden);
  EXPECT_EQ(EncodeClientPacket(RT_DAY_KLINE, &r, sizeof r), Hex("ee 04000000 dd 14000000") + golden);
  StockRequest back = FromBytes<StockRequest>(golden);
  EXPECT_EQ(FieldText(back.code, 10), "600000");
  EXPECT_EQ(+back.market, MARKET_SH);
  EXPECT_EQ(+back.start, 0x12345678);
  // a kind without a market; a code longer than the field keeps 9 characters
  EXPECT_EQ(AsBytes(MakeStockRequest("ABCDEFGHIJKL", MARKET_NONE, -1, 1)),
            Hex("414243444546474849 00 ffff ffffffff 01000000"));

  // Six int32 fields, 24 bytes in all. The sort column 5003 is 0x138b, written 8b130000, and
  // descending -1 becomes ffffffff.
  ReportPageRequest p{1, 4, 5003, -1, 20, 35};
  const Bytes pg = Hex("01000000 04000000 8b130000 ffffffff 14000000 23000000");
  EXPECT_EQ(AsBytes(p), pg);
  ReportPageRequest pb = FromBytes<ReportPageRequest>(pg);
  EXPECT_EQ(+pb.sortColumn, 5003);
  EXPECT_EQ(+pb.descending, -1);
  EXPECT_EQ(+pb.rowCount, 35);
}

TEST(Protocol, StockCodeListsAndCloudStock) {
  // Each entry is 10 bytes, eight code characters and two zero bytes, so two entries make the
  // 20-byte body that appears as 0x14 in the header.
  StockCodeEntry list[2] = {MakeStockCodeEntry("SH600000"), MakeStockCodeEntry("SZ000001")};
  const Bytes golden = Hex("5348363030303030 0000 535a303030303031 0000");
  EXPECT_EQ(Bytes(reinterpret_cast<const char*>(list), sizeof list), golden);
  EXPECT_EQ(EncodeClientPacket(RT_SUBSCRIBE, list, sizeof list), Hex("ee 18000000 dd 14000000") + golden);
  // RecordCount divides the body size by the record size: 20 / 10 = 2.
  ASSERT_EQ(RecordCount<StockCodeEntry>(golden.size()), 2u);
  StockCodeEntry e;
  // Index 1 reads the entry that starts at offset 10.
  ASSERT_TRUE(ReadRecord(golden.data(), golden.size(), 1, e));
  EXPECT_EQ(FieldText(e.text, 10), "SZ000001");

  // remove (1); any market but Shanghai is "SZ"; the code is cut to six characters
  EXPECT_EQ(AsBytes(MakeCloudStockRequest(1, MARKET_BL, "8K000312")), Hex("01 535a 384b30303033 00"));
  // A cloud-stock request is 10 bytes: a 1-byte operation, 2 market characters, a 6-character code
  // and a NUL.
  EXPECT_EQ(AsBytes(MakeCloudStockRequest(0, MARKET_SH, "600000")), Hex("00 5348 363030303030 00"));
}

TEST(Protocol, DownloadRequest) {
  // Value-initialised so that the 92 trailing bytes the test never sets compare as zero.
  DownloadRequest r{};
  for (int i = 0; i < 13; ++i) r.kinds[i] = i;
  r.fiveMinute = 1;
  r.startDate = 0x01020304;
  r.endDate = 0x0a0b0c0d;
  Bytes golden;
  // Each of the 13 kinds is an int32 whose low byte is i; kind 12, for example, is 0c000000.
  for (int i = 0; i < 13; ++i) golden += Bytes(1, static_cast<char>(i)) + Zeros(3);
  // 13*4 + 3*4 + 92 = 156 bytes, which is the 0x9c checked in the header below.
  golden += Hex("01000000 04030201 0d0c0b0a") + Zeros(92);
  ASSERT_EQ(golden.size(), 156u);
  EXPECT_EQ(AsBytes(r), golden);
  // Only the 10 header bytes are compared, since AsBytes has already checked the body.
  EXPECT_EQ(EncodeClientPacket(RT_DOWNLOAD_KLINE, &r, sizeof r).substr(0, 10), Hex("ee 31000000 dd 9c000000"));
  DownloadRequest back = FromBytes<DownloadRequest>(golden);
  EXPECT_EQ(+back.kinds[12], 12);
  EXPECT_EQ(+back.fiveMinute, 1);
  EXPECT_EQ(+back.endDate, 0x0a0b0c0d);
}

// A server frame has an 18-byte header: the 10 bytes of a client header plus two more int32
// fields, one of which is the compressed flag. RT_WELCOME is type 0x14 = 20.
TEST(Protocol, ServerFrames) {
  int32_t welcome = 7;
  const Bytes plain = EncodeServerFrame(RT_WELCOME, &welcome, 4);
  EXPECT_EQ(plain, Hex("ee 14000000 dd 04000000 00000000 00000000 07000000"));
  // FromBytes reads the header from the front of the whole frame and ignores the body that
  // follows.
  ServerPacketHeader h = FromBytes<ServerPacketHeader>(plain);
  EXPECT_EQ(+h.type, RT_WELCOME);
  EXPECT_EQ(+h.length, 4);
  EXPECT_EQ(+h.compressed, 0);

  // A compressed frame carries the zlib stream and flag 1; zlib itself gives the body back.
  const Bytes body(5000, 'q');
  // 5000 identical bytes compress well, so the frame must come out smaller than the body.
  const Bytes z = EncodeServerFrame(RT_INIT, body.data(), body.size(), true);
  h = FromBytes<ServerPacketHeader>(z);
  EXPECT_EQ(Bytes(z, 0, 6), Hex("ee 03000000 dd"));
  EXPECT_EQ(+h.compressed, 1);
  // With compression, the length field gives the compressed size rather than the 5000 original
  // bytes, and the stream starts right after the 18-byte header.
  EXPECT_EQ(static_cast<size_t>(+h.length), z.size() - 18);
  EXPECT_LT(z.size(), body.size());
  Bytes out(body.size(), '\0');
  uLongf n = out.size();
  // zlib's uncompress accepts the data, so the body is a zlib-wrapped stream rather than raw
  // deflate.
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &n,
                       reinterpret_cast<const Bytef*>(z.data() + 18), z.size() - 18), Z_OK);
  EXPECT_EQ(out, body);
  // an empty body is never compressed
  EXPECT_EQ(EncodeServerFrame(RT_CLEAR_DATA, nullptr, 0, true), Hex("ee 28000000 dd 00000000 00000000 00000000"));
}

TEST(Protocol, LoginReplyRefuseAndSmallReplies) {
  // A login reply is three int32 fields: a leading zero, status -1 (ffffffff) and session id 42
  // (0x2a).
  const Bytes lr = Hex("00000000 ffffffff 2a000000");
  EXPECT_EQ(AsBytes(MakeLoginReply(-1, 42)), lr);
  LoginReply r = FromBytes<LoginReply>(lr);
  EXPECT_EQ(+r.status, -1);
  EXPECT_EQ(+r.webSessionId, 42);

  // 服务器维护 in GBK
  const Bytes text = Hex("b7fe cef1 c6f7 ceac bba4");
  // A refuse notice is 4 zero bytes followed by a 260-byte text field, here 10 text bytes plus 250
  // zeros.
  const Bytes rg = Zeros(4) + text + Zeros(250);
  EXPECT_EQ(AsBytes(MakeRefuseNotice(text)), rg);
  RefuseNotice rn = FromBytes<RefuseNotice>(rg);
  EXPECT_EQ(FieldText(rn.text, sizeof rn.text), text);
  // a short body is used as far as it goes
  RefuseNotice part;
  const Bytes shortBody = Zeros(4) + Hex("4142");
  // ReadBodyPrefix takes a body shorter than the struct; here only 6 of its 264 bytes are given.
  ReadBodyPrefix(shortBody.data(), shortBody.size(), part);
  EXPECT_EQ(FieldText(part.text, sizeof part.text), "AB");

  // RT_NOTIFY / RT_WELCOME bodies: one int32
  int32_t v = 0;
  // feffffff is -2 read as a little-endian int32.
  ASSERT_TRUE(ReadBody(Hex("feffffff").data(), 4, v));
  EXPECT_EQ(v, -2);

  // 18 bytes of 8-byte records: two whole codes, plus 2 bytes that form no record.
  const Bytes order = Hex("3630303030300000 3030303030310000 3330");  // two codes and a remainder
  ASSERT_EQ(RecordCount<ReportOrderCode>(order.size()), 2u);
  ReportOrderCode oc;
  ASSERT_TRUE(ReadRecord(order.data(), order.size(), 1, oc));
  EXPECT_EQ(FieldText(oc.code, 8), "000001");
  // Index 2 would need bytes 16 to 23, but only 18 bytes exist, so the read fails.
  EXPECT_FALSE(ReadRecord(order.data(), order.size(), 2, oc));
}

// A quote record is 190 bytes. Floats are little-endian IEEE values, so 10.5 is 0x41280000,
// written 00002841, and 11.0 is 0x41300000.
TEST(Protocol, QuoteRecordsInABody) {
  // One quote: time 0x5f000000 at 2, "SZ" at 6, code at 8, name at 18, previous close 10.5 at
  // 50, last price 11.0 at 66.
  Bytes q = Zeros(2) + Hex("0000005f") + Hex("535a") + Hex("303030303031 00000000") +
            Hex("c6bdb0b2d2f8d0d0") + Zeros(24) + Hex("00002841") + Zeros(12) + Hex("00003041") +
            Zeros(190 - 70);
  ASSERT_EQ(q.size(), 190u);
  const Bytes two = q + q;
  const Bytes oneAndTail = q + Zeros(10);
  // 380 / 190 = 2 and 200 / 190 = 1, so the 10-byte tail does not count as a record.
  EXPECT_EQ(RecordCount<QuoteRecord>(two.size()), 2u);
  EXPECT_EQ(RecordCount<QuoteRecord>(oneAndTail.size()), 1u);
  QuoteRecord r;
  ASSERT_TRUE(ReadRecord(two.data(), two.size(), 1, r));
  EXPECT_EQ(+r.time, 0x5f000000);
  EXPECT_EQ(+r.market, MARKET_SZ);
  EXPECT_EQ(FieldText(r.code, 10), "000001");
  EXPECT_EQ(FieldText(r.name, 32), "\xc6\xbd\xb0\xb2\xd2\xf8\xd0\xd0");  // 平安银行
  EXPECT_FLOAT_EQ(+r.prevClose, 10.5f);
  EXPECT_FLOAT_EQ(+r.price, 11.0f);
  // Record 1 of a 200-byte body would end at byte 380, so the read fails. The check that follows
  // shows r still holds what the earlier read put there.
  EXPECT_FALSE(ReadRecord(oneAndTail.data(), oneAndTail.size(), 1, r));
  EXPECT_EQ(AsBytes(r), q);
}

// Records here are 32 bytes. Record 0 is a head with a 4-byte mark, the market at 4 and a code
// field from 6 to 32.
TEST(Protocol, KlineReply) {
  // record 0: 4 bytes not read, market at 4, code at 6; then one bar
  const Bytes golden = Zeros(4) + Hex("5348") + Hex("363030303030") + Zeros(20) +
                       Hex("00e1f505 0000803f 00000040 0000003f 0000c03f 0000c842 00007a44 01000000");
  ASSERT_EQ(golden.size(), 64u);
  // MakeStockHead<N> builds an N-byte head whose first four bytes come out as ffffffff (the
  // grouped bodies show this), so the mark is zeroed to match this golden.
  KlineReplyHead head = MakeStockHead<32>(MARKET_SH, "600000");
  head.mark = 0;
  KlineRecord bar{};
  // 100000000 is 0x05f5e100, written 00e1f505. Volume 100 and amount 1000 are 0x42c80000 and
  // 0x447a0000.
  bar.time = 100000000;
  bar.open = 1.0f;
  bar.high = 2.0f;
  bar.low = 0.5f;
  bar.close = 1.5f;
  bar.volume = 100.0f;
  bar.amount = 1000.0f;
  bar.breadth.advancing = 1;
  Bytes built;
  // AppendRecord adds each struct's bytes at the end, so the head followed by the bar rebuilds the
  // 64-byte body.
  AppendRecord(built, head);
  AppendRecord(built, bar);
  EXPECT_EQ(built, golden);
  ASSERT_EQ(RecordCount<KlineRecord>(golden.size()), 2u);
  KlineReplyHead h;
  ASSERT_TRUE(ReadRecord(golden.data(), golden.size(), 0, h));
  EXPECT_EQ(+h.market, MARKET_SH);
  EXPECT_EQ(FieldText(h.code, sizeof h.code), "600000");
  KlineRecord b;
  ASSERT_TRUE(ReadRecord(golden.data(), golden.size(), 1, b));
  EXPECT_EQ(+b.time, 100000000);
  EXPECT_FLOAT_EQ(+b.low, 0.5f);
  EXPECT_FLOAT_EQ(+b.amount, 1000.0f);
}

// SplitStockGroups walks fixed-size records. A record starting with ffffffff opens a group and
// supplies its market and code, the records after it up to the next such record are its entries,
// and records before the first head belong to no group.
TEST(Protocol, GroupedBodies) {
  // minute data: a stray record, SH 1A0001 with two entries, SZ 399001 with one
  const Bytes minute = Hex("05000000 0000803f 00000000 00000000") +
                       Hex("ffffffff 5348 314130303031 00000000") +
                       Hex("00000000 0000803f 00002041 0000c842") +
                       Hex("01000000 00000040 00004041 00004843") +
                       Hex("ffffffff 535a 333939303031 00000000") +
                       Hex("00000000 00004040 00008040 0000a040");
  // Six 16-byte records: the stray one at index 0, heads at 1 and 4, and entries at 2, 3 and 5.
  std::vector<StockGroup> g = SplitStockGroups(minute.data(), minute.size(), 16);
  ASSERT_EQ(g.size(), 2u);
  // head is the index of the head record, and count is the number of entries after it.
  EXPECT_EQ(g[0].head, 1u);
  EXPECT_EQ(g[0].count, 2u);
  EXPECT_EQ(g[0].market, MARKET_SH);
  EXPECT_EQ(g[0].code, "1A0001");
  EXPECT_EQ(g[1].head, 4u);
  EXPECT_EQ(g[1].count, 1u);
  EXPECT_EQ(g[1].code, "399001");
  MinutePacketItem item;
  // Record 3 is the second SH entry: minute 1, price 2.0, volume 12.0 (00004041) and amount 200.0
  // (00004843).
  ASSERT_TRUE(ReadRecord(minute.data(), minute.size(), 3, item));
  EXPECT_EQ(+item.data.minute, 1);
  EXPECT_FLOAT_EQ(+item.data.price, 2.0f);
  EXPECT_FLOAT_EQ(+item.data.volume, 12.0f);
  EXPECT_FLOAT_EQ(+item.data.amount, 200.0f);
  MinuteGroupHead mh = MakeStockHead<16>(MARKET_SH, "1A0001");
  EXPECT_EQ(AsBytes(mh), minute.substr(16, 16));

  // ex-rights: 20-byte records
  const Bytes chq = Hex("ffffffff 5348 363030303030 0000000000000000") +
                    Hex("00e1f505 cdcccc3d 00000000 00000000 0000003f");
  // The same walk with 20-byte records finds one head at 0 and one entry at 1.
  g = SplitStockGroups(chq.data(), chq.size(), 20);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].count, 1u);
  EXPECT_EQ(AsBytes(MakeStockHead<20>(MARKET_SH, "600000")), chq.substr(0, 20));
  ChuquanPacketItem ci;
  ASSERT_TRUE(ReadRecord(chq.data(), chq.size(), 1, ci));
  EXPECT_EQ(+ci.data.date, 100000000);
  // bonusShares is the second field, 0.1f stored as cdcccc3d, and dividend is the fifth, 0.5f.
  EXPECT_FLOAT_EQ(+ci.data.bonusShares, 0.1f);
  EXPECT_FLOAT_EQ(+ci.data.dividend, 0.5f);

  // download data: two counters, then 32-byte groups; a body of 8 holds no records
  const Bytes dl = Hex("03000000 0a000000") + Hex("ffffffff 535a 303030303032") + Zeros(20) +
                   Hex("00e1f505 0000803f 00000040 0000003f 0000c03f 0000c842 00007a44 00000000");
  DownloadDataHead dh;
  // The first 8 bytes are two int32 counters: 3 sent out of 10 in all.
  ASSERT_TRUE(ReadBody(dl.data(), dl.size(), dh));
  EXPECT_EQ(+dh.sent, 3);
  EXPECT_EQ(+dh.total, 10);
  // Groups start after the counters, so the split gets the body from offset 8, in 32-byte records.
  g = SplitStockGroups(dl.data() + 8, dl.size() - 8, 32);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].code, "000002");
  EXPECT_EQ(g[0].count, 1u);
  // A zero-length body yields no groups.
  EXPECT_TRUE(SplitStockGroups(dl.data() + 8, 0, 32).empty());
}

TEST(Protocol, HistMinuteAndTickReplies) {
  // Hist-minute records are 16 bytes. This head starts with 00000000 rather than ffffffff, yet it
  // still reads as a MinuteGroupHead by index.
  const Bytes hm = Hex("00000000 0000 363030303030 00000000") +
                   Hex("00e1f505 00002041 00000000 0000c842");
  WireHistMinuteItem it;
  ASSERT_EQ(RecordCount<WireHistMinuteItem>(hm.size()), 2u);
  ASSERT_TRUE(ReadRecord(hm.data(), hm.size(), 1, it));
  EXPECT_EQ(+it.time, 100000000);
  EXPECT_FLOAT_EQ(+it.price, 10.0f);
  EXPECT_FLOAT_EQ(+it.volume, 100.0f);
  MinuteGroupHead h0;
  ASSERT_TRUE(ReadRecord(hm.data(), hm.size(), 0, h0));
  EXPECT_EQ(FieldText(h0.code, sizeof h0.code), "600000");

  // Tick records are 24 bytes; the head is ffffffff, a 2-byte market, the 6-character code and 12
  // zero bytes.
  const Bytes tick = Hex("ffffffff 5348 363030303030") + Zeros(12) +
                     Hex("00e1f505 00002041 0000c842 00007a44 00001c41 00002441");
  TickReplyHead th;
  ASSERT_TRUE(ReadRecord(tick.data(), tick.size(), 0, th));
  EXPECT_EQ(+th.market, MARKET_SH);
  EXPECT_EQ(FieldText(th.code, sizeof th.code), "600000");
  EXPECT_EQ(AsBytes(MakeStockHead<24>(MARKET_SH, "600000")), tick.substr(0, 24));
  TickListItem ti;
  ASSERT_TRUE(ReadRecord(tick.data(), tick.size(), 1, ti));
  EXPECT_EQ(+ti.time, 100000000);
  // bidPrice1 and askPrice1 are the fifth and sixth fields: 9.75 (00001c41) and 10.25 (00002441).
  EXPECT_FLOAT_EQ(+ti.bidPrice1, 9.75f);
  EXPECT_FLOAT_EQ(+ti.askPrice1, 10.25f);
}

TEST(Protocol, RankingStatsNoticesAddresses) {
  // A nine-show body is the int32 ranking id 5 followed by 720 data bytes, each here the low byte
  // of its index.
  Bytes nine = Hex("05000000");
  for (int i = 0; i < 720; ++i) nine += static_cast<char>(i & 0xff);
  NineShowData nd = FromBytes<NineShowData>(nine);
  EXPECT_EQ(+nd.rankingId, 5);
  EXPECT_EQ(nd.data[719], 719 & 0xff);
  EXPECT_EQ(AsBytes(nd), nine);

  // Shanghai A: 10 up, 20 down, 5 unchanged, 1.5; Shenzhen others: 1, 2, 3, 4.0
  const Bytes stats = Hex("0a000000 14000000 05000000 0000c03f") + Zeros(16 * 6) +
                      Hex("01000000 02000000 03000000 00008040");
  // 16 + 96 + 16 = 128 bytes: eight 16-byte items (three int32 counts and a float amount) in two
  // rows of four, so items[1][3] is the last.
  MarketStats ms = FromBytes<MarketStats>(stats);
  EXPECT_EQ(+ms.items[0][0].rising, 10);
  EXPECT_EQ(+ms.items[0][0].falling, 20);
  EXPECT_EQ(+ms.items[0][0].unchanged, 5);
  EXPECT_FLOAT_EQ(+ms.items[0][0].amount, 1.5f);
  EXPECT_EQ(+ms.items[1][3].unchanged, 3);
  EXPECT_FLOAT_EQ(+ms.items[1][3].amount, 4.0f);

  // Each notice entry is 130 bytes, a 50-byte first field and an 80-byte url, so two entries make
  // 260.
  const Bytes notice = Hex("32303236") + Zeros(46) + Hex("687474703a2f2f612f70") + Zeros(70) +
                       Hex("31") + Zeros(49) + Hex("687474703a2f2f612f66") + Zeros(70);
  EXPECT_EQ(AsBytes(MakeDataFileNotice("2026", "http://a/p", "1", "http://a/f")), notice);
  DataFileNotice dn = FromBytes<DataFileNotice>(notice);
  EXPECT_EQ(FieldText(dn.entries[1].url, 80), "http://a/f");

  // Four 200-byte text fields, filled in the order of MakeServerAddressUpdate's arguments; an
  // empty argument leaves its field all zero.
  const Bytes addr = Hex("312e322e332e34") + Zeros(193) + Zeros(200) + Hex("696e666f") + Zeros(196) +
                     Zeros(200);
  EXPECT_EQ(AsBytes(MakeServerAddressUpdate("1.2.3.4", "", "info", "")), addr);
  ServerAddressUpdate au = FromBytes<ServerAddressUpdate>(addr);
  EXPECT_EQ(FieldText(au.backupQuoteServer, 200), "");
  EXPECT_EQ(FieldText(au.infoServer, 200), "info");
}
