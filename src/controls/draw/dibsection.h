#pragma once
// A device-independent bitmap: the 40-byte info header with room for 256 colour-table entries,
// bottom-up pixel rows padded to 4 bytes, a palette, and the .bmp file form of all three.
#include <QImage>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QPainter;

#pragma pack(push, 1)
struct DibInfoHeader {  // BITMAPINFOHEADER
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
struct DibRgbQuad {
  uint8_t blue, green, red, reserved;
};
struct DibPaletteEntry {
  uint8_t red, green, blue, flags;
};
#pragma pack(pop)
static_assert(sizeof(DibInfoHeader) == 40);
static_assert(sizeof(DibRgbQuad) == 4);

// Colour-table entries of a bit count (used-colour count wins when smaller and not 0).
int DibColorTableSize(int bits, uint32_t compression, uint32_t usedColors);
// ((width * bits + 31) & ~31) / 8
int DibBytesPerLine(int width, int bits);

class CDibPalette {
 public:
  bool CreateFromEntries(const std::vector<DibPaletteEntry>& entries);
  int GetEntries(int start, int count, DibPaletteEntry* out) const;
  int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
  bool IsEmpty() const { return m_entries.empty(); }
  void Delete() { m_entries.clear(); }
  const std::vector<DibPaletteEntry>& Entries() const { return m_entries; }

 private:
  std::vector<DibPaletteEntry> m_entries;
};

class CDibSection {
 public:
  static constexpr uint32_t BI_RGB = 0, BI_BITFIELDS = 3;

  CDibSection() { Clear(); }
  void Clear();
  bool IsEmpty() const { return m_bits.empty(); }

  // From a device-dependent picture: indexed 8-bit images keep their colour table, mono images
  // one bit, RGB888 24 bits and every other format 32 bits. A palette given replaces the table.
  bool SetBitmap(const QImage& bitmap, const CDibPalette* palette = nullptr);
  // From an info header (with its colour table behind it) and bottom-up pixels.
  bool SetBitmap(const uint8_t* info, size_t infoSize, const void* bits, size_t bitsSize);
  bool SaveBmpFile(const std::string& path) const;
  bool LoadBmpFile(const std::string& path);
  bool Copy(const CDibSection& other);
  bool SetColorTable(unsigned count, const DibRgbQuad* colors);
  bool SetPalette(const CDibPalette& palette);
  bool CreatePaletteFromColorTable();
  bool CreateDefaultPalette(int colors);

  // The bitmap as a Qt image (for drawing and tests).
  QImage ToImage() const;
  bool Draw(QPainter* dc, int x, int y, bool forceBackground = false) const;
  bool Stretch(QPainter* dc, int x, int y, int width, int height, bool forceBackground = false) const;

  const DibInfoHeader& Header() const { return *reinterpret_cast<const DibInfoHeader*>(m_info.data()); }
  const DibRgbQuad* ColorTable() const { return reinterpret_cast<const DibRgbQuad*>(m_info.data() + 40); }
  int ColorCount() const { return m_colorCount; }
  const std::vector<uint8_t>& Bits() const { return m_bits; }
  const CDibPalette& Palette() const { return m_palette; }

 private:
  DibInfoHeader& Hdr() { return *reinterpret_cast<DibInfoHeader*>(m_info.data()); }
  DibRgbQuad* Table() { return reinterpret_cast<DibRgbQuad*>(m_info.data() + 40); }

  alignas(4) std::array<uint8_t, 1064> m_info{};
  std::vector<uint8_t> m_bits;
  uint32_t m_colorUsage = 0;
  int32_t m_colorCount = 0;
  CDibPalette m_palette;
};
