/*
 * Tests the formula record: its DES-based text protection, its two stored layouts and the
 * parameter lookups. The text tests encipher and decipher strings under a key that comes from a
 * settings file under a temporary root. They also use a fixed random source, so the padding can be
 * predicted. The layout tests write a record with WriteObject, Serialize or SerializeExt into an
 * ArchiveWriter and read it back through an ArchiveReader, comparing fields or exact bytes. The
 * per-period table must be built with ResetPeriodParams after the defaults are set, because its
 * rows copy them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "formula/blockcipher.h"
#include "formula/formularcontent.h"
#include "formula_test_support.h"
#include "platform/archive.h"
#include "platform/paths.h"
#include "support/tempdir.h"

using zvtest::Bytes;
using zvtest::FixedRandom;

namespace {

// Reads two hex digits at a time, so an odd trailing digit is dropped; std::stoi throws on a pair
// it cannot parse.
std::string Unhex(const std::string& h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

// Fills every text field and three parameters, so a round trip can catch any field that goes
// missing; with protectedText the password flag is set and the source should no longer appear in
// plain form.
CFormularContent Sample(bool protectedText) {
  CFormularContent f;
  f.m_name = "MACD";
  f.m_password = protectedText ? "secret" : "";
  f.m_description = "\xC6\xBD\xBB\xAC\xD2\xEC\xCD\xAC";  // 平滑异同
  f.m_usage = "param#1 param#2";
  f.m_paramNames[0] = "SHORT";
  f.m_paramNames[1] = "LONG";
  f.m_paramNames[2] = "MID";
  f.m_source = "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\nDEA:EMA(DIF,MID);";
  f.m_notes = "notes";
  f.m_group = "\xC7\xF7\xCA\xC6";  // 趋势
  f.m_term = "\xD6\xD0\xC6\xDA";   // 中期
  f.m_reserved17 = "r17";
  f.m_block.paramCount = 3;
  const float def[3] = {12, 26, 9}, mn[3] = {2, 10, 2}, mx[3] = {200, 200, 200};
  for (int i = 0; i < 3; ++i) {
    f.m_block.defaultValue[i] = def[i];
    f.m_block.minValue[i] = mn[i];
    f.m_block.maxValue[i] = mx[i];
    f.m_block.step[i] = 1;
  }
  f.m_block.lines[0] = 0;
  for (int i = 1; i < 7; ++i) f.m_block.lines[i] = -1e21f;
  f.m_block.passwordFlag = protectedText ? 1 : 0;
  f.m_block.systemFlag = 1;
  f.m_block.periodFlags[3] = 0;
  // Must follow the defaults above, since the rebuilt rows take their values from defaultValue.
  f.ResetPeriodParams();
  // Row 1, column 6 is the slot that period 5 maps to, so ParamValueByPeriod expects 30 there.
  f.m_periodParams[1][6] = 30;
  f.EnsureAdditional().stopLossOn = 1;
  return f;
}

// Compares the block and 72 bytes of the additional record as raw memory, so padding and unused
// slots must match too; trial values are not compared.
void ExpectSame(const CFormularContent& a, const CFormularContent& b) {
  EXPECT_EQ(0, std::memcmp(&a.m_block, &b.m_block, sizeof a.m_block));
  ASSERT_EQ(a.m_pAdditional != nullptr, b.m_pAdditional != nullptr);
  if (a.m_pAdditional) {
    EXPECT_EQ(0, std::memcmp(a.m_pAdditional.get(), b.m_pAdditional.get(), 72));
  }
  EXPECT_EQ(a.m_periodParams, b.m_periodParams);
  EXPECT_EQ(a.m_name, b.m_name);
  EXPECT_EQ(a.m_password, b.m_password);
  EXPECT_EQ(a.m_description, b.m_description);
  EXPECT_EQ(a.m_usage, b.m_usage);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a.m_paramNames[i], b.m_paramNames[i]);
  EXPECT_EQ(a.m_source, b.m_source);
  EXPECT_EQ(a.m_notes, b.m_notes);
  EXPECT_EQ(a.m_protect2, b.m_protect2);
  EXPECT_EQ(a.m_fullProtect, b.m_fullProtect);
  EXPECT_EQ(a.m_reserved17, b.m_reserved17);
  EXPECT_EQ(a.m_reserved18, b.m_reserved18);
  EXPECT_EQ(a.m_group, b.m_group);
  EXPECT_EQ(a.m_term, b.m_term);
  EXPECT_EQ(a.m_reserved21, b.m_reserved21);
}

}  // namespace

// Published DES known-answer vectors (FIPS 81 example, NIST SP 800-17 tables, textbook).
TEST(BlockCipher, PublishedTestVectors) {
  // Each vector is enciphered and then deciphered in place, so both directions are checked on the
  // same buffer.
  struct V {
    const char *key, *plain, *cipher;
  } vectors[] = {
      {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
      {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
      {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
      {"0101010101010101", "4000000000000000", "dd7f121ca5015619"},
      {"0101010101010101", "0000000000000001", "166b40b44aba4bd6"},
      {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
      {"7ca110454a1a6e57", "01a1d6d039776742", "690f5b0d9a26939b"},
      {"0131d9619dc1376e", "5cd54ca83def57da", "7a389d10354bd271"},
      {"07a1133e4a0b2686", "0248d43806f67172", "868ebb51cab4599a"},
      {"1046913489980131", "0000000000000000", "88d55e54f54c97b4"},
  };
  for (auto& v : vectors) {
    std::string key = Unhex(v.key), block = Unhex(v.plain);
    CDes::EncryptBlock(reinterpret_cast<uint8_t*>(block.data()), reinterpret_cast<const uint8_t*>(key.data()));
    EXPECT_EQ(block, Unhex(v.cipher)) << v.key << " " << v.plain;
    CDes::DecryptBlock(reinterpret_cast<uint8_t*>(block.data()), reinterpret_cast<const uint8_t*>(key.data()));
    EXPECT_EQ(block, Unhex(v.plain)) << v.key << " " << v.plain;
  }
}

TEST(BlockCipher, HexPairToByte) {
  struct C {
    char h, l;
    int v;
  } cases[] = {{'0', '0', 0}, {'f', 'f', 255}, {'F', 'F', 255}, {'a', '5', 0xA5},
               {' ', '5', 5}, {' ', ' ', 0}, {'g', '1', 1},   {'1', 'z', 0x10}};
  // A blank or any non-hex character reads as a zero nibble: ' ','5' gives 5, and '1','z' gives
  // 0x10.
  for (auto& c : cases) EXPECT_EQ(HexPairToByte(c.h, c.l), c.v) << c.h << c.l;
}

// Ciphertexts computed with an independent DES under the key "mqtr5094"; all random
// padding letters are 'a' under the zero random source.
TEST(ProtectedText, EncipherUnderDefaultKey) {
  // The temporary root keeps the key lookup away from any real settings file, so the default key
  // applies.
  zvtest::TempRoot root;
  FixedRandom zeros(0);
  CFormularContent f;
  f.m_block.passwordFlag = 1;
  struct C {
    std::string clear, hex;
  } cases[] = {
      {"abc", "1a90bfced8 350d2"},                        // "abc\0aaaa"
      {"", "c7d3b061ed436822"},                           // "\0aaaaaaa"
      {"abcdefg", "843e b431d891c2af3a3c67d748385d9"},    // "abcdefg\0" "aaaaaaaa"
  };
  for (auto& c : cases) {
    std::string t = c.clear;
    f.CipherText(t, false);
    EXPECT_EQ(t, c.hex) << c.clear;
    f.CipherText(t, true);
    EXPECT_EQ(t, c.clear);
  }
}

TEST(ProtectedText, NulInsideTheTextKeepsItsLength) {
  zvtest::TempRoot root;
  CFormularContent f;
  f.m_block.passwordFlag = 1;
  // The NUL sits in the middle of the text, so a length taken by scanning for the first NUL would
  // cut the result short.
  for (size_t n : {1u, 6u, 7u, 8u, 20u}) {
    std::string clear(n, 'x');
    clear[n / 2] = '\0';
    std::string t = clear;
    f.CipherText(t, false);
    f.CipherText(t, true);
    EXPECT_EQ(t, clear) << n;
  }
}

TEST(ProtectedText, LengthsAndPaddingFromTheRandomSource) {
  zvtest::TempRoot root;
  CFormularContent f;
  f.m_block.passwordFlag = 1;
  const std::string key = "mqtr5094";
  for (size_t n : {0u, 1u, 6u, 7u, 8u, 15u, 16u, 100u}) {
    FixedRandom r(static_cast<uint8_t>(n + 3));
    std::string clear(n, 'Q'), t = clear;
    f.CipherText(t, false);
    // The clear text plus its NUL, rounded up to whole 8-byte blocks, with a full extra block when
    // it already fills one. For n=7, (8)/8*8+8 gives 16 bytes, or 32 hex digits; for n=6 it gives
    // 8.
    size_t total = (n + 1) / 8 * 8 + 8;
    ASSERT_EQ(t.size(), 2 * total) << n;
    std::string raw;
    // Reverses the hex step and then deciphers each block with the default key, bypassing
    // CipherText, so the exact padding can be seen.
    for (size_t i = 0; i < t.size(); i += 2) raw.push_back(static_cast<char>(HexPairToByte(t[i], t[i + 1])));
    for (size_t i = 0; i < raw.size(); i += 8)
      CDes::DecryptBlock(reinterpret_cast<uint8_t*>(&raw[i]), reinterpret_cast<const uint8_t*>(key.data()));
    EXPECT_EQ(raw.substr(0, n), clear);
    EXPECT_EQ(raw[n], '\0');
    // Every random byte is n+3, so each 32-bit draw is that byte four times over.
    uint32_t v = (n + 3) * 0x01010101u;
    // For n=0 the draw is 0x03030303, which is 50529027; 50529027 % 20 is 7, so the padding is
    // 'h'.
    char pad = static_cast<char>('a' + v % 20);
    EXPECT_EQ(raw.substr(n + 1), std::string(total - n - 1, pad)) << n;
  }
}

TEST(ProtectedText, ReadsBlanksZerosAndUpperCase) {
  zvtest::TempRoot root;
  CFormularContent f;
  f.m_block.passwordFlag = 1;
  // The three spellings differ only in how the zero high digit is written and in letter case.
  for (std::string hex : {"1a90bfced8 350d2", "1a90bfced80350d2", "1A90BFCED80350D2"}) {
    f.CipherText(hex, true);
    EXPECT_EQ(hex, "abc");
  }
}

TEST(ProtectedText, NothingWithoutThePasswordFlag) {
  CFormularContent f;
  // Only a flag of exactly 1 turns protection on; 0, 2 and -1 leave the text untouched both ways.
  for (int flag : {0, 2, -1}) {
    f.m_block.passwordFlag = flag;
    std::string t = "MA(CLOSE,5)";
    f.CipherText(t, false);
    EXPECT_EQ(t, "MA(CLOSE,5)");
    f.CipherText(t, true);
    EXPECT_EQ(t, "MA(CLOSE,5)");
  }
}

TEST(ProtectedText, KeyComesFromTheSetting) {
  zvtest::TempRoot root;
  FixedRandom zeros(0);
  ASSERT_TRUE(zv::MakeDirs(root.file("cfg")));
  // The file uses CRLF line ends, and both keys are read from the [formula] section.
  std::ofstream(root.file("cfg/system.ini")) << "[formula]\r\nTextKey=other123\r\nServerPassword=srv\r\n";
  EXPECT_EQ(FormularTextKey(), "other123");
  EXPECT_EQ(FormularServerPassword(), "srv");
  CFormularContent f;
  f.m_block.passwordFlag = 1;
  std::string t = "abc";
  f.CipherText(t, false);
  EXPECT_NE(t, "1a90bfced8 350d2");
  std::string back = t;
  f.CipherText(back, true);
  EXPECT_EQ(back, "abc");
  // Emptying the file restores the defaults, so the text enciphered under the other key no longer
  // deciphers to "abc".
  std::ofstream(root.file("cfg/system.ini")) << "";
  EXPECT_EQ(FormularTextKey(), "mqtr5094");
  EXPECT_EQ(FormularServerPassword(), "70528166qzt");
  f.CipherText(t, true);
  EXPECT_NE(t, "abc");
}

TEST(FormularContent, ConstructorDefaults) {
  CFormularContent f;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&f.m_block);
  // A fresh block is zero except for 16 bytes at offsets 168 to 183, which are set to one.
  for (int i = 0; i < 240; ++i) EXPECT_EQ(b[i], (i >= 168 && i < 184) ? 1 : 0) << i;
  EXPECT_EQ(f.m_pAdditional, nullptr);
  EXPECT_TRUE(f.m_periodParams.empty());
}

TEST(FormularContent, AdditionalDefaults) {
  CFormularContent f;
  BuySellAdditional& a = f.EnsureAdditional();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&a);
  // Reads fields through memcpy at fixed offsets, pinning the stored layout of the record rather
  // than its member names.
  auto i32 = [&](int off) { int32_t v; std::memcpy(&v, p + off, 4); return v; };
  auto f32 = [&](int off) { float v; std::memcpy(&v, p + off, 4); return v; };
  EXPECT_EQ(i32(0), 5);
  EXPECT_EQ(i32(12), 5);
  EXPECT_EQ(i32(16), 0xFF0000);
  EXPECT_EQ(i32(20), 0x00FF00);
  EXPECT_EQ(i32(28), 0x00FF00);
  for (int i = 32; i < 38; ++i) EXPECT_EQ(p[i], 0);
  EXPECT_FLOAT_EQ(f32(40), -0.2f);
  EXPECT_FLOAT_EQ(f32(44), 0.5f);
  EXPECT_FLOAT_EQ(f32(48), 20.0f);
  EXPECT_FLOAT_EQ(f32(52), 10000.0f);
}

TEST(FormularContent, ExtendedRoundTripPlainAndProtected) {
  zvtest::TempRoot root;
  for (bool prot : {false, true}) {
    CFormularContent f = Sample(prot);
    zv::ArchiveWriter w;
    f.WriteObject(w, true);
    const std::string& bytes = w.Data();
    // The source is searched for as raw bytes: it must be present when unprotected and absent when
    // protected.
    EXPECT_EQ(bytes.find(f.m_source) == std::string::npos, prot);
    if (prot) {
      EXPECT_EQ(bytes.find("secret"), std::string::npos);
    }
    zv::ArchiveReader r(bytes);
    auto g = CFormularContent::ReadObject(r, true);
    // AtEnd shows that the reader consumed exactly what the writer produced, with nothing left
    // over.
    EXPECT_TRUE(r.AtEnd());
    ExpectSame(f, *g);
  }
}

TEST(FormularContent, ExtendedLayoutBytes) {
  CFormularContent f;
  f.m_name = "A";
  f.m_block.paramCount = 1;
  f.m_block.defaultValue[0] = 5;
  f.ResetPeriodParams();
  zv::ArchiveWriter w;
  f.SerializeExt(w);
  Bytes e;
  // After the 240-byte block and the fixed integer come a 0 flag for no additional record and a
  // row count of 1. The 11 floats that follow are one parameter's values for the 11 period codes,
  // then the name and 20 empty strings.
  e.raw(std::string(reinterpret_cast<const char*>(&f.m_block), 240)).i32(62332442).u8(0).u8(1);
  for (int i = 0; i < 11; ++i) e.f32(5);
  e.str("A");
  for (int i = 0; i < 20; ++i) e.str("");
  EXPECT_EQ(w.Data(), e.s);
}

TEST(FormularContent, ShortPeriodTableIsRebuiltFromDefaults) {
  CFormularContent f = Sample(false);
  f.m_periodParams.pop_back();
  zv::ArchiveWriter w;
  f.SerializeExt(w);
  // Skips the block, the integer, the flag byte and the 72-byte additional record to reach the row
  // count. Two rows for three parameters are stored as zero rows.
  EXPECT_EQ(static_cast<uint8_t>(w.Data()[240 + 4 + 1 + 72]), 0);  // row count
  zv::ArchiveReader r(w.Data());
  CFormularContent g;
  g.SerializeExt(r);
  ASSERT_EQ(g.m_periodParams.size(), 3u);
  for (int i = 0; i < 3; ++i)
    for (float v : g.m_periodParams[i]) EXPECT_EQ(v, f.m_block.defaultValue[i]);
}

TEST(FormularContent, TrialValuesOutsideLimitsBecomeDefaults) {
  CFormularContent f = Sample(false);
  zv::ArchiveWriter w;
  f.SerializeExt(w);
  CFormularContent g;
  // The limits come from Sample: the minima are 2, 10 and 2, and every maximum is 200.
  g.m_trialValues[0] = 1;    // below min 2
  g.m_trialValues[1] = 50;   // inside
  g.m_trialValues[2] = 500;  // above max 200
  zv::ArchiveReader r(w.Data());
  g.SerializeExt(r);
  // 1 is below the minimum of 2, so it becomes default 12; 500 is above 200, so slot 2 becomes 9.
  EXPECT_EQ(g.m_trialValues[0], 12);
  EXPECT_EQ(g.m_trialValues[1], 50);
  EXPECT_EQ(g.m_trialValues[2], 9);
}

// The trial values are never stored: a formula read from a file whose trial flag was kept uses
// its defaults, not the zeros of an empty object (0 lies within these limits).
TEST(FormularContent, ReadFormulaInTrialUsesItsDefaults) {
  for (bool ext : {true, false}) {
    CFormularContent f = Sample(false);
    f.m_block.minValue[0] = 0;
    f.m_block.trialFlag = 1;
    f.m_trialValues[0] = 40;
    zv::ArchiveWriter w;
    f.WriteObject(w, ext);
    zv::ArchiveReader r(w.Data());
    auto g = CFormularContent::ReadObject(r, ext);
    // Only the extended layout keeps the trial flag; the plain layout reads it back as 0.
    ASSERT_EQ(g->m_block.trialFlag, ext ? 1 : 0) << ext;
    if (ext) {
      // With the flag kept, the lookup returns the trial value, which now equals default 12
      // instead of the 40 that was written.
      EXPECT_EQ(GetFormularParamValue(0, 5, g.get(), false), 12);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g->m_trialValues[i], f.m_block.defaultValue[i]) << ext << " " << i;
  }
}

TEST(FormularContent, ParamCountBeyondSlotsIsRefused) {
  for (bool ext : {true, false}) {
    CFormularContent f = Sample(false);
    zv::ArchiveWriter w;
    // Nine parameters is more than the eight name slots, so reading must throw.
    f.m_block.paramCount = 9;
    f.Serialize(w, ext);
    CFormularContent g = Sample(false);
    g.m_name = "kept";
    zv::ArchiveReader r(w.Data());
    EXPECT_THROW(g.Serialize(r, ext), zv::ArchiveError) << ext;
    // The failed read leaves the target object as it was, with its name and parameter count
    // unchanged.
    EXPECT_EQ(g.m_name, "kept");
    EXPECT_EQ(g.m_block.paramCount, 3);
  }
}

// A formula of the older plain layout, built byte by byte in the documented field order.
TEST(FormularContent, HandBuiltPlainLayoutLoads) {
  Bytes b;
  b.newClass();
  b.str("P2");                                          // second protection marker
  b.f32(5).f32(10).f32(20).f32(30);                     // defaults 1..4
  b.str("desc").str("MA(CLOSE,N)").str("notes");
  b.u8(1);                                              // main chart
  b.i32(1).i32(0).i32(1);                               // common, password, system
  b.f32(100).f32(101).f32(102).f32(103);                // maxima
  b.f32(1).f32(2).f32(3).f32(4);                        // minima
  b.str("OLDMA").str("N").str("M").str("K").str("L");   // name, parameter names 1..4
  b.u8(4);                                              // parameter count
  b.str("pw");
  b.u8(0x5A);                                           // plain-layout byte
  for (int i = 0; i < 7; ++i) b.f32(i == 0 ? 50.0f : -1e21f);
  b.str("");                                            // full-protection marker
  b.f32(1).f32(2).f32(3).f32(4);                        // steps
  zv::ArchiveReader r(b.s);
  CFormularContent g;
  g.m_paramNames[4] = "fifth";
  g.m_block.defaultValue[5] = 66;
  g.m_source = "replaced";
  auto f = CFormularContent::ReadObject(r, false);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(f->m_name, "OLDMA");
  EXPECT_EQ(f->m_source, "MA(CLOSE,N)");
  EXPECT_EQ(f->m_protect2, "P2");
  EXPECT_EQ(f->m_password, "pw");
  EXPECT_EQ(f->m_paramNames[3], "L");
  EXPECT_EQ(f->m_block.paramCount, 4);
  EXPECT_EQ(f->m_block.mainChart, 1);
  EXPECT_EQ(f->m_block.commonFlag, 1);
  EXPECT_EQ(f->m_block.systemFlag, 1);
  EXPECT_EQ(f->m_block.plainByte, 0x5A);
  EXPECT_EQ(f->m_block.defaultValue[3], 30);
  EXPECT_EQ(f->m_block.maxValue[2], 102);
  EXPECT_EQ(f->m_block.minValue[1], 2);
  EXPECT_EQ(f->m_block.step[3], 4);
  EXPECT_EQ(f->m_block.lines[0], 50);
  EXPECT_LT(f->m_block.lines[1], -1e20f);
  // Fields beyond the plain layout keep the reading object's values.
  zv::ArchiveReader r3(std::string_view(b.s).substr(22));  // past the class tag
  g.Serialize(r3, false);
  EXPECT_EQ(g.m_paramNames[4], "fifth");
  EXPECT_EQ(g.m_block.defaultValue[5], 66);
  EXPECT_EQ(g.m_source, "MA(CLOSE,N)");
}

TEST(FormularContent, PlainLayoutKeepsOnlyFourParameters) {
  CFormularContent f = Sample(false);
  f.m_block.paramCount = 6;
  f.m_paramNames[4] = "E";
  f.m_block.defaultValue[4] = 44;
  f.m_block.passwordFlag = 1;
  f.m_password = "pw";
  zv::ArchiveWriter w;
  f.Serialize(w, false);
  // The plain layout stores the source as plain text even with the password flag set.
  EXPECT_NE(w.Data().find(f.m_source), std::string::npos);  // never enciphered
  CFormularContent g;
  g.m_paramNames[4] = "keep";
  zv::ArchiveReader r(w.Data());
  g.Serialize(r, false);
  EXPECT_EQ(g.m_paramNames[3], f.m_paramNames[3]);
  // The plain layout carries four parameters, so slot 4 keeps the reader's value and its default
  // stays 0, while the count of 6 is still stored.
  EXPECT_EQ(g.m_paramNames[4], "keep");
  EXPECT_EQ(g.m_block.defaultValue[4], 0);
  EXPECT_EQ(g.m_password, "pw");
  EXPECT_EQ(g.m_block.paramCount, 6);
}

TEST(FormularContent, ParamValueByPeriod) {
  CFormularContent f = Sample(false);
  struct C {
    bool perPeriod;
    int period;
    float expected;
  } cases[] = {
      {false, 5, 26}, {false, 6, 26}, {true, 5, 30}, {true, 6, 26}, {true, 0, 26}, {true, 99, 26},
  };
  for (auto& c : cases)
    EXPECT_EQ(GetFormularParamValue(1, c.period, &f, c.perPeriod), c.expected) << c.perPeriod << " " << c.period;
  f.m_block.trialFlag = 1;
  f.m_trialValues[1] = 77;
  // The trial flag overrides the per-period value.
  EXPECT_EQ(GetFormularParamValue(1, 5, &f, true), 77);
}

TEST(FormularContent, PeriodToIndex) {
  // The position of each code in this table is its index; any code not in the table maps to -1.
  const int table[11] = {25, 35, 1, 2, 3, 4, 5, 6, 7, 8, 15};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(PeriodToIndex(table[i]), i);
  for (int p : {0, 9, 10, -1, 36}) EXPECT_EQ(PeriodToIndex(p), -1);
}

TEST(FormularContent, NoteText) {
  CFormularContent f = Sample(false);
  EXPECT_EQ(f.GetNoteText(), f.m_source);
  f.m_block.passwordFlag = 1;
  // When protected and with no full-protection marker, the note is this fixed text instead of the
  // source.
  EXPECT_EQ(f.GetNoteText(), "\xB4\xCB\xB9\xAB\xCA\xBD\xB1\xBB\xC3\xDC\xC2\xEB\xB1\xA3\xBB\xA4\xA3\xA1");
  f.m_fullProtect = "xyz";
  // A non-empty full-protection marker empties the note.
  EXPECT_EQ(f.GetNoteText(), "");
}

TEST(FormularContent, CopyTakesAdditionalOnlyWhenFlagged) {
  CFormularContent a = Sample(false);
  a.m_block.additionalFlag = 0;
  CFormularContent b;
  // With additionalFlag 0, Copy leaves the target without a record, even though the source object
  // has one.
  b.Copy(a);
  EXPECT_EQ(b.m_pAdditional, nullptr);
  a.m_block.additionalFlag = 1;
  a.m_pAdditional->initialCapital = 5;
  b.Copy(a);
  ASSERT_NE(b.m_pAdditional, nullptr);
  // The copied record carries the changed capital, and the per-period table is copied with it.
  EXPECT_EQ(b.m_pAdditional->initialCapital, 5);
  EXPECT_EQ(b.m_periodParams, a.m_periodParams);
}
