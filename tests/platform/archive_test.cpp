/*
 * Checks the binary archive format by writing values with ArchiveWriter and reading them back with
 * ArchiveReader, comparing the exact bytes in between. Scalars are little-endian, and strings
 * carry a length prefix that grows with the length. An object tag either defines a class by name
 * and schema or refers back to one defined earlier. Every malformed, foreign or truncated input
 * must end in ArchiveError rather than a short or wrong read.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/archive.h"

using namespace zv;

namespace {
// Each int is cast to char, so values above 0x7F become the same raw byte.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}
// A first tag for a class: 0xFFFF, then schema 1 as a word, then name length 16 as a word, then
// the 16-byte name.
const std::string kNewClass =
    Bytes({0xFF, 0xFF, 0x01, 0x00, 0x10, 0x00}) + "CFormularContent";
}  // namespace

TEST(Archive, ScalarsAreLittleEndian) {
  ArchiveWriter w;
  w.WriteU8(0xAB);
  w.WriteU16(0x1234);
  w.WriteI32(-1);
  w.WriteU32(0x01020304);
  w.WriteFloat(1.0f);
  // Worked bytes: 0x1234 becomes 34 12, -1 becomes four FF, and 1.0f is 0x3F800000 with its low
  // byte first.
  EXPECT_EQ(w.Data(), Bytes({0xAB, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01,
                             0x00, 0x00, 0x80, 0x3F}));
  ArchiveReader r(w.Data());
  EXPECT_EQ(r.ReadU8(), 0xAB);
  EXPECT_EQ(r.ReadU16(), 0x1234);
  EXPECT_EQ(r.ReadI32(), -1);
  EXPECT_EQ(r.ReadU32(), 0x01020304u);
  EXPECT_EQ(r.ReadFloat(), 1.0f);
  EXPECT_TRUE(r.AtEnd());
}

TEST(Archive, StringLengthPrefixes) {
  struct Case {
    size_t len;
    std::string prefix;
  } cases[] = {
      {0, Bytes({0x00})},
      {5, Bytes({0x05})},
      {254, Bytes({0xFE})},
      {255, Bytes({0xFF, 0xFF, 0x00})},
      {0xFFFD, Bytes({0xFF, 0xFD, 0xFF})},
      {0xFFFE, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
      {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
  };
  // The table traces the prefix choice. Lengths up to 254 take one byte. 255 up to 0xFFFD take FF
  // and then a word. 0xFFFE and above take FF, then word 0xFFFF, then a dword; for example 70000 =
  // 0x11170 gives 70 11 01 00.
  for (auto& c : cases) {
    std::string s(c.len, 'x');
    // The last byte differs, so a read that drops or shifts the final byte fails the comparison.
    if (c.len) s[c.len - 1] = 'y';
    ArchiveWriter w;
    w.WriteString(s);
    ASSERT_EQ(w.Data().size(), c.prefix.size() + c.len) << c.len;
    EXPECT_EQ(w.Data().substr(0, c.prefix.size()), c.prefix) << c.len;
    ArchiveReader r(w.Data());
    EXPECT_EQ(r.ReadString(), s) << c.len;
    EXPECT_TRUE(r.AtEnd());
  }
}

TEST(Archive, ObjectTagsNewClassThenReference) {
  ArchiveWriter w;
  w.WriteObjectTag("CFormularContent", 1);
  w.WriteObjectTag("CFormularContent", 1);
  w.WriteObjectTag("CFormularContent", 1);
  // After the first definition, each later tag is the word 0x8001: class index 1 with the high bit
  // set.
  EXPECT_EQ(w.Data(), kNewClass + Bytes({0x01, 0x80, 0x01, 0x80}));
  ArchiveReader r(w.Data());
  for (int i = 0; i < 3; ++i) r.ReadObjectTag("CFormularContent", 1);
  EXPECT_TRUE(r.AtEnd());
}

TEST(Archive, BigClassReferenceIsRead) {
  // 0x7FFF escapes to a dword, here 0x80000001: the class bit plus index 1.
  std::string data = kNewClass + Bytes({0xFF, 0x7F, 0x01, 0x00, 0x00, 0x80});
  ArchiveReader r(data);
  r.ReadObjectTag("CFormularContent", 1);
  r.ReadObjectTag("CFormularContent", 1);
  EXPECT_TRUE(r.AtEnd());
}

TEST(Archive, RefusesForeignOrMalformedTags) {
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"other class", Bytes({0xFF, 0xFF, 0x01, 0x00, 0x10, 0x00}) + "CFormularContenX"},
      {"other schema", Bytes({0xFF, 0xFF, 0x02, 0x00, 0x10, 0x00}) + "CFormularContent"},
      {"name length past end", Bytes({0xFF, 0xFF, 0x01, 0x00, 0x40, 0x00}) + "CFormularContent"},
      {"huge name length", Bytes({0xFF, 0xFF, 0x01, 0x00, 0xFF, 0xFF}) + "CFormularContent"},
      {"empty name", Bytes({0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00})},
      {"null object", Bytes({0x00, 0x00})},
      {"object back-reference", kNewClass + Bytes({0x02, 0x00})},
      {"reference before any class", Bytes({0x01, 0x80})},
      {"reference to unknown class", kNewClass + Bytes({0x05, 0x80})},
      {"class defined twice", kNewClass + kNewClass},
      {"big tag without class bit", kNewClass + Bytes({0xFF, 0x7F, 0x01, 0x00, 0x00, 0x00})},
      {"truncated tag", Bytes({0xFF})},
  };
  // Two reads per case let faults that only show on a second tag surface, such as a back-reference
  // or a duplicate definition.
  for (auto& c : cases) {
    ArchiveReader r(c.data);
    EXPECT_THROW(
        {
          r.ReadObjectTag("CFormularContent", 1);
          r.ReadObjectTag("CFormularContent", 1);
        },
        ArchiveError)
        << c.what;
  }
}

TEST(Archive, EveryTruncationFailsCleanly) {
  ArchiveWriter w;
  w.WriteObjectTag("CFormularContent", 1);
  w.WriteI32(7);
  w.WriteString(std::string(300, 'a'));
  w.WriteString("xyz");
  w.WriteFloat(2.5f);
  const std::string full = w.Data();
  // Every strict prefix must throw; n stops one short of the full size, which reads whole.
  for (size_t n = 0; n < full.size(); ++n) {
    ArchiveReader r(std::string_view(full).substr(0, n));
    EXPECT_THROW(
        {
          r.ReadObjectTag("CFormularContent", 1);
          r.ReadI32();
          r.ReadString();
          r.ReadString();
          r.ReadFloat();
        },
        ArchiveError)
        << n;
  }
}

TEST(Archive, LengthsBeyondTheDataAreRefused) {
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"byte length", Bytes({0x10, 'a', 'b'})},
      {"word length", Bytes({0xFF, 0x00, 0x01, 'a'})},
      {"dword length", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
      {"dword all ones", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"wide string marker", Bytes({0xFF, 0xFE, 0xFF, 0x01, 'a', 0})},
  };
  for (auto& c : cases) {
    ArchiveReader r(c.data);
    EXPECT_THROW(r.ReadString(), ArchiveError) << c.what;
  }
}

TEST(Archive, CheckCountAgainstBytesLeft) {
  std::string data(100, '\0');
  ArchiveReader r(data);
  EXPECT_NO_THROW(r.CheckCount(10, 10));
  EXPECT_THROW(r.CheckCount(11, 10), ArchiveError);
  // A count times size past the bytes left must throw even when the product exceeds 32 bits. After
  // 95 of the 100 bytes are read, 5×1 fits and 6×1 does not.
  EXPECT_THROW(r.CheckCount(0xFFFFFFFFull, 4), ArchiveError);
  r.ReadBytes(data.data(), 95);
  EXPECT_NO_THROW(r.CheckCount(5, 1));
  EXPECT_THROW(r.CheckCount(6, 1), ArchiveError);
}
