/*
 * Implements an in-memory bitmap in BMP layout. m_info holds the 40-byte info header followed by
 * the colour table, and m_bits holds bottom-up rows padded to 4 bytes. Images enter through the
 * two SetBitmap overloads; LoadBmpFile and Copy both go through the raw one. They leave through
 * SaveBmpFile or ToImage, and drawing converts to a QImage every time. m_colorCount gives how many
 * table entries follow the header. Any change to the table rebuilds m_palette from it.
 */
#include "controls/draw/dibsection.h"

#include <QPainter>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/paths.h"

// Paletted depths get a full table; 16 and 32 bits get three mask entries only with BI_BITFIELDS;
// 24 bits gets none. A nonzero used count can only shrink it: 8 bits with used 20 gives 20, but
// used 300 still gives 256.
int DibColorTableSize(int bits, uint32_t compression, uint32_t used) {
  int n = 0;
  switch (bits) {
    case 1: n = 2; break;
    case 4: n = 16; break;
    case 8: n = 256; break;
    case 16:
    case 32: n = compression == CDibSection::BI_BITFIELDS ? 3 : 0; break;
    default: n = 0;
  }
  if (used != 0 && used < static_cast<uint32_t>(n)) n = static_cast<int>(used);
  return n;
}

// Rounds the row up to a multiple of 32 bits, computed in 64 bits. Example: width 10 at 24 bits is
// 240 bits, padded to 256, giving 32 bytes.
int DibBytesPerLine(int width, int bits) {
  return static_cast<int>(((static_cast<int64_t>(width) * bits + 31) & ~int64_t{31}) / 8);
}

// Accepts 1 to 256 entries; on failure the previous entries are kept.
bool CDibPalette::CreateFromEntries(const std::vector<DibPaletteEntry>& entries) {
  if (entries.empty() || entries.size() > 256) return false;
  m_entries = entries;
  return true;
}

// Writes at most count entries to out, stopping at the first index outside the palette, and
// returns how many; a negative start returns 0 at once.
int CDibPalette::GetEntries(int start, int count, DibPaletteEntry* out) const {
  int n = 0;
  for (int i = start; i < start + count && i >= 0 && i < GetEntryCount(); ++i) out[n++] = m_entries[static_cast<size_t>(i)];
  return n;
}

void CDibSection::Clear() {
  m_bits.clear();
  m_palette.Delete();
  m_info.fill(0);
  m_colorUsage = 0;
  m_colorCount = 0;
}

namespace {

void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// The top byte is widened before shifting so bit 31 does not land in a signed int.
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

}  // namespace

// Keeps 1-, 8- and 24-bit data as is and converts every other format to 32 bits; MonoLSB becomes
// Mono because rows here store the leftmost pixel in the high bit.
bool CDibSection::SetBitmap(const QImage& src, const CDibPalette* palette) {
  Clear();
  if (src.isNull()) return false;
  QImage img;
  int bits = 32;
  switch (src.format()) {
    case QImage::Format_Indexed8: img = src; bits = 8; break;
    case QImage::Format_Mono: img = src; bits = 1; break;
    case QImage::Format_MonoLSB: img = src.convertToFormat(QImage::Format_Mono); bits = 1; break;
    case QImage::Format_RGB888: img = src; bits = 24; break;
    default: img = src.convertToFormat(QImage::Format_RGB32); bits = 32; break;
  }
  const int w = img.width(), h = img.height();
  // BI_RGB with no used count: 1 and 8 bits get 2 and 256 slots, 24 and 32 bits none.
  m_colorCount = DibColorTableSize(bits, BI_RGB, 0);
  DibInfoHeader& hd = Hdr();
  hd.biSize = 40;
  hd.biWidth = w;
  hd.biHeight = h;
  hd.biPlanes = 1;
  hd.biBitCount = static_cast<uint16_t>(bits);
  hd.biCompression = BI_RGB;
  const int stride = DibBytesPerLine(w, bits);
  hd.biSizeImage = static_cast<uint32_t>(stride) * static_cast<uint32_t>(h);
  if (m_colorCount) {
    const QVector<QRgb> table = img.colorTable();
    // Slots beyond the image's own colour table keep the zeros written by Clear.
    for (int i = 0; i < m_colorCount && i < table.size(); ++i)
      Table()[i] = {static_cast<uint8_t>(qBlue(table[i])), static_cast<uint8_t>(qGreen(table[i])),
                    static_cast<uint8_t>(qRed(table[i])), 0};
  }
  m_bits.assign(hd.biSizeImage, 0);
  // Rows go bottom-up; 24- and 32-bit pixels are stored blue, green, red.
  for (int y = 0; y < h; ++y) {
    // Image row y goes to stored row h - 1 - y; for h = 3 the top row lands at offset 2 * stride.
    uint8_t* dst = m_bits.data() + static_cast<size_t>(h - 1 - y) * static_cast<size_t>(stride);
    const uchar* line = img.constScanLine(y);
    if (bits == 32) {
      const QRgb* px = reinterpret_cast<const QRgb*>(line);
      for (int x = 0; x < w; ++x) {
        dst[4 * x] = static_cast<uint8_t>(qBlue(px[x]));
        dst[4 * x + 1] = static_cast<uint8_t>(qGreen(px[x]));
        dst[4 * x + 2] = static_cast<uint8_t>(qRed(px[x]));
        dst[4 * x + 3] = 0;
      }
    } else if (bits == 24) {
      for (int x = 0; x < w; ++x) {
        // RGB888 holds red first, so the three bytes are reversed.
        dst[3 * x] = line[3 * x + 2];
        dst[3 * x + 1] = line[3 * x + 1];
        dst[3 * x + 2] = line[3 * x];
      }
    } else {
      // The shorter of the two strides bounds the copy, and the padding stays zero.
      std::memcpy(dst, line, static_cast<size_t>(std::min(stride, static_cast<int>(img.bytesPerLine()))));
    }
  }
  // A given palette also overwrites the leading table entries; without one, the palette is built
  // from the table.
  if (palette) SetPalette(*palette);
  else CreatePaletteFromColorTable();
  return true;
}

// Copies everything into its own buffers. It accepts only biSize 40, a positive width, a non-zero
// height, one plane, a listed depth, BI_RGB or BI_BITFIELDS, and sides of at most 32768.
bool CDibSection::SetBitmap(const uint8_t* info, size_t infoSize, const void* bits, size_t bitsSize) {
  Clear();
  if (!info || infoSize < 40 || !bits) return false;
  DibInfoHeader h;
  std::memcpy(&h, info, 40);
  if (h.biSize != 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return false;
  if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 16 && h.biBitCount != 24 &&
      h.biBitCount != 32)
    return false;
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return false;
  if (h.biWidth > 1 << 15 || std::abs(h.biHeight) > 1 << 15) return false;
  const int colors = DibColorTableSize(h.biBitCount, h.biCompression, h.biClrUsed);
  // The table must fit in infoSize; 8 bits with biClrUsed 0 needs 40 + 1024 bytes.
  if (infoSize < 40 + 4 * static_cast<size_t>(colors)) return false;
  // A negative height marks top-down rows; they are flipped while copying, so m_bits is always
  // bottom-up and the stored height positive.
  const bool topDown = h.biHeight < 0;
  h.biHeight = std::abs(h.biHeight);
  const size_t stride = static_cast<size_t>(DibBytesPerLine(h.biWidth, h.biBitCount));
  const size_t image = stride * static_cast<size_t>(h.biHeight);
  if (h.biSizeImage == 0) h.biSizeImage = static_cast<uint32_t>(image);
  std::memcpy(m_info.data(), &h, 40);
  // Recomputed, so the stored size always equals stride * height whatever the input said.
  Hdr().biSizeImage = static_cast<uint32_t>(image);
  std::memcpy(m_info.data() + 40, info + 40, 4 * static_cast<size_t>(colors));
  m_colorCount = colors;
  m_bits.assign(image, 0);
  const uint8_t* in = static_cast<const uint8_t*>(bits);
  // Short pixel data is accepted: the missing rows stay zero and any excess is ignored.
  const size_t have = std::min(bitsSize, image);
  if (topDown) {
    for (int y = 0; y < h.biHeight; ++y) {
      const size_t from = static_cast<size_t>(y) * stride;
      // Copies rows until the input runs out; a partial last row is copied as far as it goes.
      if (from >= have) break;
      std::memcpy(m_bits.data() + static_cast<size_t>(h.biHeight - 1 - y) * stride, in + from,
                  std::min(stride, have - from));
    }
  } else {
    std::memcpy(m_bits.data(), in, have);
  }
  CreatePaletteFromColorTable();
  return true;
}

// Writes the 14-byte file header (signature, total size, two reserved words, pixel offset), then
// the header and table, then the pixels, in one atomic write.
bool CDibSection::SaveBmpFile(const std::string& path) const {
  if (Header().biSize == 0 || path.empty() || m_bits.empty()) return false;
  const uint32_t infoBytes = 40 + 4 * static_cast<uint32_t>(m_colorCount);
  const uint32_t image = Header().biSizeImage;
  std::string out;
  out.reserve(14 + infoBytes + image);
  Put16(out, 0x4D42);
  // Example: 8-bit 10x10 has infoBytes 1064 and 120 image bytes, so the file size is 1198 and the
  // pixel offset 1078.
  Put32(out, 14 + infoBytes + image);
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, 14 + infoBytes);
  out.append(reinterpret_cast<const char*>(m_info.data()), infoBytes);
  out.append(reinterpret_cast<const char*>(m_bits.data()), std::min<size_t>(image, m_bits.size()));
  return zv::WriteFileAtomic(path, out.data(), out.size());
}

// Needs at least 54 bytes, the 'B','M' bytes and a 40-byte header. A zero size field means the
// whole file, and a larger one is cut to the bytes read.
bool CDibSection::LoadBmpFile(const std::string& path) {
  std::string data;
  if (!zv::ReadWholeFile(path, data) || data.size() < 54) return false;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data());
  if (p[0] != 'B' || p[1] != 'M') return false;
  const uint32_t fileSize = Get32(p + 2), offBits = Get32(p + 10);
  if (Get32(p + 14) != 40) return false;
  if (offBits < 54 || offBits > data.size()) return false;
  const size_t end = std::min<size_t>(fileSize ? fileSize : data.size(), data.size());
  if (end < offBits) return false;
  // infoSize includes any gap before the pixels; SetBitmap reads only the header and table from
  // it.
  return SetBitmap(p + 14, offBits - 14, p + offBits, end - offBits);
}

// Going through the raw SetBitmap validates the header again; copying the palette afterwards keeps
// a custom palette instead of the rebuilt one.
bool CDibSection::Copy(const CDibSection& other) {
  if (other.IsEmpty()) {
    Clear();
    return false;
  }
  if (!SetBitmap(other.m_info.data(), 40 + 4 * static_cast<size_t>(other.m_colorCount), other.m_bits.data(),
                 other.m_bits.size()))
    return false;
  m_palette = other.m_palette;
  return true;
}

bool CDibSection::SetColorTable(unsigned count, const DibRgbQuad* colors) {
  // Only for sections that already have a table; colours beyond m_colorCount are ignored, and with
  // fewer the rest keep their values.
  if (IsEmpty() || !colors || count < 1 || count > 256 || m_colorCount == 0) return false;
  const unsigned n = std::min<unsigned>(count, static_cast<unsigned>(m_colorCount));
  std::memcpy(Table(), colors, 4 * n);
  return CreatePaletteFromColorTable();
}

// A palette of 0 or more than 256 entries falls back to one built from the table and returns
// false. A valid one is stored and its leading entries written into the table in blue, green, red
// order; a tableless image keeps only the palette.
bool CDibSection::SetPalette(const CDibPalette& palette) {
  const int n = palette.GetEntryCount();
  if (n < 1 || n > 256) {
    CreatePaletteFromColorTable();
    return false;
  }
  m_palette = palette;
  const int room = m_colorCount;
  for (int i = 0; i < n && i < room; ++i) {
    const DibPaletteEntry& e = palette.Entries()[static_cast<size_t>(i)];
    Table()[i] = {e.blue, e.green, e.red, 0};
  }
  return true;
}

bool CDibSection::CreatePaletteFromColorTable() {
  m_palette.Delete();
  if (IsEmpty()) return false;
  // A tableless image gets the 256-entry halftone default.
  if (m_colorCount == 0) return CreateDefaultPalette(256);
  std::vector<DibPaletteEntry> e(static_cast<size_t>(m_colorCount), DibPaletteEntry{0, 0, 0, 0});
  for (int i = 0; i < m_colorCount; ++i) e[static_cast<size_t>(i)] = {Table()[i].red, Table()[i].green, Table()[i].blue, 0};
  return m_palette.CreateFromEntries(e);
}

// Up to 2 gives black and white, up to 16 the sixteen-colour set, anything larger 256 entries.
bool CDibSection::CreateDefaultPalette(int n) {
  m_palette.Delete();
  std::vector<DibPaletteEntry> e;
  if (n <= 2) {
    e = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  } else if (n <= 16) {
    e = {{0, 0, 0, 0},     {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
         {128, 0, 0, 0},   {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
         {128, 128, 128, 0}, {0, 0, 255, 0}, {0, 255, 0, 0},   {0, 255, 255, 0},
         {255, 0, 0, 0},   {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0}};
  } else {
    // Halftone layout: 10 static colours, a 6-level colour cube, a grey ramp, 10 static colours.
    static const DibPaletteEntry first[10] = {{0, 0, 0, 0},     {128, 0, 0, 0},   {0, 128, 0, 0},
                                              {128, 128, 0, 0}, {0, 0, 128, 0},   {128, 0, 128, 0},
                                              {0, 128, 128, 0}, {192, 192, 192, 0}, {192, 220, 192, 0},
                                              {166, 202, 240, 0}};
    static const DibPaletteEntry last[10] = {{255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0},
                                             {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
                                             {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},
                                             {255, 255, 255, 0}};
    static const uint8_t levels[6] = {0, 44, 86, 135, 192, 255};
    e.assign(first, first + 10);
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) e.push_back({levels[r], levels[g], levels[b], 0});
    // 256 - 20 static - 216 cube leaves 20 greys from 17 to 242; i = 1 gives 17 + 225 * 1 / 19 =
    // 28.
    const int greys = 256 - 20 - 216;
    for (int i = 0; i < greys; ++i) {
      const uint8_t v = static_cast<uint8_t>(17 + (242 - 17) * i / (greys - 1));
      e.push_back({v, v, v, 0});
    }
    e.insert(e.end(), last, last + 10);
  }
  return m_palette.CreateFromEntries(e);
}

// Builds a new top-down RGB32 image on every call; indexes past the table become black.
QImage CDibSection::ToImage() const {
  if (IsEmpty()) return {};
  const DibInfoHeader& h = Header();
  const int w = h.biWidth, ht = h.biHeight, bits = h.biBitCount;
  const size_t stride = static_cast<size_t>(DibBytesPerLine(w, bits));
  QImage img(w, ht, QImage::Format_RGB32);
  auto entry = [&](int i) {
    if (i < m_colorCount) return qRgb(ColorTable()[i].red, ColorTable()[i].green, ColorTable()[i].blue);
    return qRgb(0, 0, 0);
  };
  for (int y = 0; y < ht; ++y) {
    const uint8_t* src = m_bits.data() + static_cast<size_t>(ht - 1 - y) * stride;
    QRgb* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      switch (bits) {
        // At 1 bit, pixel x is bit 7 - x % 8 of byte x / 8; at 4 bits, even x uses the high
        // nibble.
        case 1: dst[x] = entry((src[x / 8] >> (7 - x % 8)) & 1); break;
        case 4: dst[x] = entry((src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF); break;
        case 8: dst[x] = entry(src[x]); break;
        case 16: {
          // Read as three 5-bit fields with red in bits 10 to 14, each scaled to 0..255: 31 gives
          // 255, 16 gives 131.
          const int v = src[2 * x] | (src[2 * x + 1] << 8);
          dst[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
          break;
        }
        case 24: dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
        default: dst[x] = qRgb(src[4 * x + 2], src[4 * x + 1], src[4 * x]); break;
      }
    }
  }
  return img;
}

// The flag is ignored, and the image is rebuilt on each draw.
bool CDibSection::Draw(QPainter* dc, int x, int y, bool) const {
  if (!dc || IsEmpty()) return false;
  dc->drawImage(QPoint(x, y), ToImage());
  return true;
}

bool CDibSection::Stretch(QPainter* dc, int x, int y, int width, int height, bool) const {
  if (!dc || IsEmpty()) return false;
  // Smooth scaling is turned off only between save and restore, so the painter's later drawing is
  // unaffected.
  dc->save();
  dc->setRenderHint(QPainter::SmoothPixmapTransform, false);
  dc->drawImage(QRect(x, y, width, height), ToImage());
  dc->restore();
  return true;
}
