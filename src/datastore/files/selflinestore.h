#pragma once
// The user's drawn lines, per stock, in one file per market: "data\sh\self_LINE.DAT" for
// Shanghai, "data\sz\self_LINE.DAT" for every other market. A head (magic, entry count), an
// index of 2,048 entries of 12 bytes, then one slot of 48 records per entry.
//
// The charts of a terminal share one store (CChartShared::SelfLines): every chart view reads
// and writes its stock's lines through it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#pragma pack(push, 1)
// One drawn line. Anchor 1 is fixed by the time of its bar, anchors 2 and 3 are bar offsets
// from it; all values are prices. A text note (tool 21) keeps its text in bytes 16..47.
struct SelfLineRecord {
  int32_t tool;       // SelfLineTool 0..24, never 3 or 22 when stored
  int32_t period;     // KlinePeriod the line was drawn in
  int32_t time1;      // bar time of anchor 1
  float value1;
  int32_t offset2;    // bars from anchor 1
  float value2;
  int32_t offset3;
  float value3;
  uint32_t color;     // COLORREF 0x00BBGGRR
  uint8_t penStyle;   // 0 solid, 1 dotted, 2 dash-dot
  uint8_t widthIndex; // pen width - 1, 0..2
  uint8_t alert;      // 1 = a trend-line alert is set
  uint8_t reserved1;
  int32_t multiDay;   // multi-day length in force when the line was added
  int32_t reserved2;

  // The note's text (at most 31 bytes GBK) of a text record.
  std::string Text() const;
  void SetText(const std::string& gbk);
};
#pragma pack(pop)
static_assert(sizeof(SelfLineRecord) == 48);

constexpr int32_t SELFLINE_MAGIC = 6911;
constexpr int SELFLINE_INDEX_ENTRIES = 2048;
constexpr int SELFLINE_MAX_LINES = 48;
constexpr int64_t SELFLINE_INDEX_OFFSET = 8;
constexpr int64_t SELFLINE_SLOT_OFFSET = 8 + 12 * SELFLINE_INDEX_ENTRIES;  // 24,584
constexpr int64_t SELFLINE_SLOT_BYTES = 48 * SELFLINE_MAX_LINES;           // 2,304
constexpr int SELFLINE_TEXT_TOOL = 21;

class CSelfLineStore {
 public:
  CSelfLineStore() = default;
  ~CSelfLineStore();
  CSelfLineStore(const CSelfLineStore&) = delete;
  CSelfLineStore& operator=(const CSelfLineStore&) = delete;

  // Opens (creating when missing) both files under the given folder ("" = the data root's
  // "data\sh\" and "data\sz\"). A file with a damaged head is kept aside and started afresh;
  // a file that cannot be opened leaves its market without lines.
  void Open(const std::string& shPath, const std::string& szPath);
  // Opens over the data root unless opened since the last Close.
  void EnsureOpen() {
    if (!m_opened) Open("", "");
  }
  void Close();
  bool IsOpen(bool shanghai) const { return m_file[shanghai ? 0 : 1].fp != nullptr; }

  // Finds the stock's entry (taking over the last free one, else appending one) and reads its
  // records, newest first. The entry number, or -1 when the market has no file or its index is
  // full (the stock then shows no lines and none are saved).
  int LoadLines(bool shanghai, const std::string& code, std::vector<SelfLineRecord>& lines);
  // Writes the stock's entry and records; the number written, 0 when nothing was written.
  int SaveLines(bool shanghai, int entry, const std::string& code,
                const std::vector<SelfLineRecord>& lines);
  // Entries in use of a market's file (tests, tools).
  int EntryCount(bool shanghai) const { return m_file[shanghai ? 0 : 1].entryCount; }

 private:
  struct File {
    std::FILE* fp = nullptr;
    std::string path;
    int32_t entryCount = 0;
  };
  bool OpenOne(File& f, const std::string& path);
  bool Damaged(File& f);

  File m_file[2];  // 0 Shanghai, 1 the others
  bool m_opened = false;
};
