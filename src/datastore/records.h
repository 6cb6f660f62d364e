#pragma once
// Packed records the data store shares with the other subsystems. Sizes are those of the
// files and packets; every one is checked at compile time. Fields the file format reserves for
// a memory reference are 4-byte integers here (0 or an index): live pointers are kept beside
// the mapping, never in it.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// ---------------------------------------------------------------------------------------
// Bars and ticks

// One bar: the element of every K-line array between the files, the period converter,
// the charts and the formula engine.
struct KlineRecord {
  int32_t time;    // seconds since 1970 (UTC)
  float open;
  float high;
  float low;
  float close;
  float volume;
  float amount;
  union {
    float buyVolume;  // stocks: the outer (buy) part of the volume
    struct {
      uint16_t advancing;  // main indices: rising issues
      uint16_t declining;  // main indices: falling issues
    } breadth;
  };
};
static_assert(sizeof(KlineRecord) == 32);

// Bar and tick times the stores accept: 1990-01-01 to 2037-12-31 Beijing time. Outside it the
// period arithmetic would near the 32-bit limits.
constexpr int32_t TRADING_ERA_FIRST = 631094400;
constexpr int32_t TRADING_ERA_END = 2145859200;
inline bool InTradingEra(int32_t t) { return t >= TRADING_ERA_FIRST && t < TRADING_ERA_END; }

// One tick of the tick files and of every tick list. Queue levels are coded relative to the
// latest price and the largest queue volume.
struct TickRecord {
  float volume;            // cumulative volume of the day; index codes: cumulative amount / 10000
  float price;             // latest price
  int32_t time;            // seconds since 1970
  float maxQueueVolume;    // largest volume of the six queue levels
  float maxPriceDistance;  // largest |level price - latest price|
  int8_t priceCodes[6];    // bid 1..3, ask 1..3: price = latest - code * distance / 125; 127 = none
  uint8_t volumeCodes[6];  // same order: volume = code * maxQueueVolume / 255
};
static_assert(sizeof(TickRecord) == 32);
static_assert(offsetof(TickRecord, priceCodes) == 20 && offsetof(TickRecord, volumeCodes) == 26);

// ---------------------------------------------------------------------------------------
// Block files (K-line and tick files share the head)

constexpr int32_t MARKET_FILE_MAGIC = 0x03EC0299;  // 65798809

struct DataFileHeader {
  int32_t entryCount;       // index entries 0..n-1 in use
  int32_t blockCount;       // data blocks 0..n-1 handed out
  int32_t magic;            // MARKET_FILE_MAGIC
  uint16_t recordsPerBlock; // 240
  uint16_t indexCapacity;   // 4096 in a new file
};
static_assert(sizeof(DataFileHeader) == 16);

struct KlineIndexEntry {
  char symbol[8];        // at most 6 characters, NUL-terminated
  int32_t count;         // records in the series
  uint16_t blocks[26];   // block numbers in time order; 0xFFFF ends the list
};
static_assert(sizeof(KlineIndexEntry) == 64);

struct TickIndexEntry {
  char symbol[8];        // 4 or 6 characters, NUL-padded
  int32_t count;         // ticks stored
  uint32_t reserved;     // 0xFFFFFFFF
  uint16_t blocks[32];   // 0xFFFF = no block
};
static_assert(sizeof(TickIndexEntry) == 80);

// ---------------------------------------------------------------------------------------
// Real-time stock table "cfg\stockdat.dat"

constexpr int32_t STORE_MAGIC = 12345678;
constexpr int32_t STORE_MAGIC_ALT = 55555555;   // also accepted by the sector and base-info stores
constexpr int32_t STORE_OPEN_WORD = 87654321;   // mapped / never closed cleanly
constexpr int32_t STORE_CLOSED_WORD = 12345678; // closed cleanly

constexpr int STOCK_KIND_COUNT = 13;      // kinds 0..12 have an index
constexpr int TRADE_MINUTES = 240;        // minute entries per trading day
constexpr int MARKET_COUNT = 3;           // 0 Shanghai, 1 Shenzhen, 2 the third market

struct MarketMinuteCount {
  int16_t rising;
  int16_t falling;
};
static_assert(sizeof(MarketMinuteCount) == 4);

struct MarketMinuteStat {
  int16_t values[4];  // values[0] == 9911 means empty
};
static_assert(sizeof(MarketMinuteStat) == 8);
constexpr int16_t MINUTE_STAT_EMPTY = 9911;

struct StockDatHeader {
  int32_t magic;                 // STORE_MAGIC
  int32_t tradeDate;             // yyyymmdd
  int16_t lastMinute[3];         // last processed trading minute per market
  int16_t reserved1;
  int32_t closeDone;             // 1 once the close-of-day job ran for tradeDate
  int32_t count;                 // record slots in use
  int32_t capacity;              // record slots in the file
  int32_t closeWord;             // STORE_OPEN_WORD / STORE_CLOSED_WORD
  uint8_t reserved2[12];
  int32_t kindCount[STOCK_KIND_COUNT];
  MarketMinuteCount minuteCounts[MARKET_COUNT][TRADE_MINUTES];
  MarketMinuteStat minuteStats[MARKET_COUNT][TRADE_MINUTES];
};
static_assert(sizeof(StockDatHeader) == 8736);
static_assert(offsetof(StockDatHeader, closeDone) == 16 && offsetof(StockDatHeader, closeWord) == 28);
static_assert(offsetof(StockDatHeader, kindCount) == 44 && offsetof(StockDatHeader, minuteCounts) == 96);
static_assert(offsetof(StockDatHeader, minuteStats) == 2976);

struct StockMinuteEntry {
  float price;   // at the end of the minute
  float volume;  // total volume of the day at the end of the minute
  float amount;  // total amount of the day at the end of the minute
};
static_assert(sizeof(StockMinuteEntry) == 12);

struct PriceLevel {
  float price;
  float volume;
};
static_assert(sizeof(PriceLevel) == 8);

struct StockRecord {
  uint8_t kind;              // StockKind 0..12
  char status;               // trade status '1','2','5','6','9'; 0 in a new record
  char code[8];              // NUL-terminated, at most 7 characters
  char name[10];             // GBK, NUL-terminated
  char pinyin[8];            // pinyin initials, NUL-terminated
  int32_t position;          // place in the kind's index
  float prevClose;
  float open;
  float high;
  float low;
  float price;               // last price
  float curVolume;           // volume of the latest trade
  float volume;              // total volume of the day (hands)
  float amount;              // total amount of the day (yuan)
  PriceLevel bid[3];         // bid levels 1..3
  PriceLevel ask[3];         // ask levels 1..3
  float totalBidVolume;      // five levels
  float totalAskVolume;
  float avgVolume5;          // average daily volume of the last five days
  float outerVolume;         // trades at the ask
  float innerVolume;         // trades at the bid
  PriceLevel bid45[2];       // bid levels 4 and 5
  PriceLevel ask45[2];       // ask levels 4 and 5
  int16_t lastMinuteIndex;   // last minute entry written today
  int16_t minutesReady;      // 1 once the minute entries were set up today
  int32_t tradeDirection;    // 0 buy, 1 sell, 2 internal match
  int32_t deleted;           // 1 = slot removed at the next compaction
  int32_t monitorFlag;       // big-order monitor
  float customValues[10];    // values of the quote board's user formula columns
  StockMinuteEntry minutes[TRADE_MINUTES];
  uint32_t baseInfoLink;     // on disk meaningless; live link kept beside the mapping
  uint32_t blockLink;        // same, for the sector-store record
  int32_t tickSlot;          // slot in the market's tick file
  int32_t quoteTime;         // seconds since 1970 of the latest quote
  float volumeRatio;
  float spanAmount;          // amount over the board's minute span
  float riseSpeed;           // price rise over the minute span, ratio
  float spanTurnover;        // turnover over the minute span
  float turnoverRate;        // turnover of the day, ratio
};
static_assert(sizeof(StockRecord) == 3136);
static_assert(offsetof(StockRecord, position) == 28 && offsetof(StockRecord, prevClose) == 32);
static_assert(offsetof(StockRecord, bid) == 64 && offsetof(StockRecord, ask) == 88);
static_assert(offsetof(StockRecord, bid45) == 132 && offsetof(StockRecord, lastMinuteIndex) == 164);
static_assert(offsetof(StockRecord, customValues) == 180 && offsetof(StockRecord, minutes) == 220);
static_assert(offsetof(StockRecord, baseInfoLink) == 3100 && offsetof(StockRecord, turnoverRate) == 3132);

// One record of "cfg\stockID.dat" (after 13 int32 kind counts).
struct StockIdRecord {
  uint8_t kind;
  char code[6];      // not terminated
  char name[8];      // not terminated
  char pinyin[4];    // zero-padded
  int32_t position;  // place in the kind's index when written
  char blank;        // ' '
};
static_assert(sizeof(StockIdRecord) == 24);

// A list entry of a code and a kind passed between subsystems.
struct StockListItem {
  char code[80];
  int32_t kind;
};
static_assert(sizeof(StockListItem) == 84);

// ---------------------------------------------------------------------------------------
// Quote packets

// One real-time quote. A price of -1 means "not given".
struct QuoteRecord {
  uint16_t reserved;
  int32_t time;           // seconds since 1970
  uint16_t market;        // MARKET_SH / MARKET_SZ
  char code[10];
  char name[32];          // GBK
  float prevClose;
  float open;
  float high;
  float low;
  float price;
  float volume;           // total of the day
  float curVolume;        // latest trade
  float amount;           // total of the day
  float bidPrice[3];
  float bidVolume[3];
  float askPrice[3];
  float askVolume[3];
  float bidPrice4;
  float bidVolume4;
  float askPrice4;
  float askVolume4;
  float bidPrice5;
  float bidVolume5;
  float askPrice5;
  float askVolume5;
  float turnoverRate;
  float outerVolume;
  float innerVolume;
  float volumeRatio;
  float riseSpeed;
  float spanAmount;
  float spanTurnover;
};
static_assert(sizeof(QuoteRecord) == 190);
static_assert(offsetof(QuoteRecord, market) == 6 && offsetof(QuoteRecord, name) == 18);
static_assert(offsetof(QuoteRecord, prevClose) == 50 && offsetof(QuoteRecord, bidPrice) == 82);
static_assert(offsetof(QuoteRecord, bidPrice4) == 130 && offsetof(QuoteRecord, turnoverRate) == 162);

// Items of the minute-data packet: a header item (marker -1) starts each stock.
union MinutePacketItem {
  struct {
    int32_t marker;   // -1
    uint16_t market;
    char code[10];
  } head;
  struct {
    int32_t minute;   // 0..240, or seconds since 1970 when above 240
    float price;
    float volume;
    float amount;
  } data;
};
static_assert(sizeof(MinutePacketItem) == 16);

// One tick of a replayed tick list.
struct TickListItem {
  int32_t time;
  float price;
  float volume;
  float amount;
  float bidPrice1;
  float askPrice1;
};
static_assert(sizeof(TickListItem) == 24);

// Items of the ex-rights packet: a header item (marker -1) starts each stock; the data items
// fill offsets 4..20 of a ChuquanRecord.
union ChuquanPacketItem {
  struct {
    int32_t marker;   // -1
    uint16_t market;
    char code[14];
  } head;
  struct {
    int32_t date;     // seconds since 1970
    float bonusShares;
    float rightsShares;
    float rightsPrice;
    float dividend;
  } data;
};
static_assert(sizeof(ChuquanPacketItem) == 20);

// ---------------------------------------------------------------------------------------
// Base information "cfg\company.dat"

struct ChuquanRecord {
  int32_t orderCode;     // 0 bonus first, 1 rights first, 2 share capital unchanged
  int32_t date;          // ex-rights date, seconds since 1970
  float bonusShares;     // per share
  float rightsShares;    // per share
  float rightsPrice;
  float dividend;        // cash per share
  int32_t reserved;
};
static_assert(sizeof(ChuquanRecord) == 28);

struct BaseInfoFileHeader {
  int32_t magic;          // STORE_MAGIC or STORE_MAGIC_ALT
  int32_t state;          // STORE_OPEN_WORD / STORE_CLOSED_WORD
  int32_t count;
  int32_t capacity;
  int32_t chuquanPerRecord;  // 80
  uint8_t reserved[20];
};
static_assert(sizeof(BaseInfoFileHeader) == 40);

// Share capital (10000 shares), amounts (10000 yuan), per-share values (yuan), ratios (%).
struct BaseInfoFinance {
  float totalShares;
  float stateShares;
  float promoterShares;
  float legalPersonShares;
  float employeeShares;
  float publicAShares;
  float tradableAShares;
  float hShares;
  float bShares;
  float transferredRightsShares;
  float totalAssets;
  float currentAssets;
  float longTermInvestments;
  float fixedAssets;
  float intangibleAssets;
  float currentLiabilities;
  float longTermLiabilities;
  float shareholdersEquity;
  float capitalReserve;
  float surplusReserve;
  float netAssetsPerShare;
  float equityRatio;
  float capitalReservePerShare;
  float mainRevenue;
  float mainProfit;
  float otherProfit;
  float totalProfit;
  float netProfit;
  float undistributedProfit;
  float earningsPerShare;
  float returnOnEquity;
  float undistributedPerShare;
  float netAssetsPerShareImported;  // kept copy of netAssetsPerShare
};
static_assert(sizeof(BaseInfoFinance) == 132);

constexpr int CHUQUAN_PER_RECORD = 80;

struct BaseInfoRecord {
  char key[12];             // kind prefix + code, NUL-terminated
  int32_t chuquanCount;     // 0..80
  union {
    float finance[33];
    BaseInfoFinance fin;
  };
  int32_t sortPosition;     // place in key order, written at a clean close
  uint8_t reserved[8];
  ChuquanRecord chuquan[CHUQUAN_PER_RECORD];
};
static_assert(sizeof(BaseInfoRecord) == 2400);
static_assert(offsetof(BaseInfoRecord, finance) == 16 && offsetof(BaseInfoRecord, sortPosition) == 148);
static_assert(offsetof(BaseInfoRecord, chuquan) == 160);

// ---------------------------------------------------------------------------------------
// Sector store "cfg\block.dat"

struct BlockFileHeader {
  uint32_t magic;       // STORE_MAGIC or STORE_MAGIC_ALT
  uint32_t state;       // STORE_OPEN_WORD / STORE_CLOSED_WORD
  uint8_t reserved[8];
  int32_t count;        // stock records in use
  int32_t capacity;     // stock records in the file
  int32_t sectorMinute; // trading minute of the last sector index computation
};
static_assert(sizeof(BlockFileHeader) == 28);

struct BlockRecord {
  uint32_t state;          // 0xFFFFFFFF never used; 1 once created
  char code[14];           // "8K" + four digits of the slot
  char name[258];          // GBK
  int32_t memberCount;
  float baseSum;
  float priceSum;
  float prevCloseSum;
  float openSum;
  uint8_t reserved[8];
  float amountSum;
  float volumeSum;
  float outerVolume;
  float innerVolume;
  int32_t weighting;       // 0 total shares, 1 circulating shares, 2 equal
  int32_t deleted;
};
static_assert(sizeof(BlockRecord) == 328);
static_assert(offsetof(BlockRecord, memberCount) == 276 && offsetof(BlockRecord, amountSum) == 304);

struct BlockStockRecord {
  char key[12];             // kind prefix + code
  int32_t reserved1;
  int32_t ordinal;
  float basePrice;
  float totalShares;
  float circulatingShares;
  int32_t reserved2;
  uint16_t sectors[63];     // slot numbers in joining order; 0xFFFF ends
  uint16_t watchMark;       // 63 watched, 0xFFFF not
};
static_assert(sizeof(BlockStockRecord) == 164);
static_assert(offsetof(BlockStockRecord, sectors) == 36 && offsetof(BlockStockRecord, watchMark) == 162);

// Entry of the sector export file and of the condition block files.
struct BlockExportEntry {
  char code[6];       // not terminated
  int32_t kind;
  char filler[2];     // two blanks
};
static_assert(sizeof(BlockExportEntry) == 12);
using ConditionBlockFileEntry = BlockExportEntry;

// ---------------------------------------------------------------------------------------
// Condition blocks "data\block\..." and the keyboard wizard

struct ConditionBlockIndexHead {
  uint8_t signature[4];  // 'A' 'O' 'X' 0x0F
  int32_t count;
};
static_assert(sizeof(ConditionBlockIndexHead) == 8);

struct ConditionBlockIndexEntry {
  char name[12];
  char separator[2];  // two blanks
};
static_assert(sizeof(ConditionBlockIndexEntry) == 14);

struct ConditionBlockItem {
  char code[8];
  int32_t kind;
};
static_assert(sizeof(ConditionBlockItem) == 12);

struct KeyWizardItem {
  char key[12];
  char name[24];
  uint8_t entryKind;  // 0 stock code, 1 short command, 2 pinyin, 3 indicator
  uint8_t stockKind;
};
static_assert(sizeof(KeyWizardItem) == 38);

// ---------------------------------------------------------------------------------------
// Stock-picking condition (stored unchanged in condition, alert and indication files)

struct ConditionItem {
  int32_t kind;          // -1 indicator line, -2 condition formula, -3 K-line pattern, ...
  char name[52];
  int32_t line;          // output line
  int32_t periodIndex;   // 0..10 into the condition period table
  float params[8];
  float value1;
  float value2;
  int32_t relation;
  int32_t side;          // 0 buy, 1 sell
  int32_t barsNeeded;
  int32_t value1Line;    // -1: value1 is the number
  int32_t value2Line;
};
static_assert(sizeof(ConditionItem) == 124);
static_assert(offsetof(ConditionItem, line) == 56 && offsetof(ConditionItem, params) == 64);
static_assert(offsetof(ConditionItem, value2) == 100 && offsetof(ConditionItem, relation) == 104);
// The part of a condition a user report column keeps: up to the low two bytes of relation.
constexpr size_t CONDITION_HEAD_SIZE = 106;

// ---------------------------------------------------------------------------------------
// Settings groups of "cfg\sysCfg.dat"

// The 60-byte font record of the settings file (the Windows LOGFONTA layout).
struct LogFontRecord {
  int32_t lfHeight;
  int32_t lfWidth;
  int32_t lfEscapement;
  int32_t lfOrientation;
  int32_t lfWeight;
  uint8_t lfItalic;
  uint8_t lfUnderline;
  uint8_t lfStrikeOut;
  uint8_t lfCharSet;
  uint8_t lfOutPrecision;
  uint8_t lfClipPrecision;
  uint8_t lfQuality;
  uint8_t lfPitchAndFamily;
  char lfFaceName[32];
};
static_assert(sizeof(LogFontRecord) == 60);

constexpr int SYS_COLOR_COUNT = 34;
constexpr int COLOR_SCHEME_COUNT = 12;

struct SysColorTable {
  uint32_t colors[SYS_COLOR_COUNT];  // 0x00BBGGRR
};
static_assert(sizeof(SysColorTable) == 136);

struct ColorSchemeTable {
  uint32_t schemes[COLOR_SCHEME_COUNT][SYS_COLOR_COUNT];
};
static_assert(sizeof(ColorSchemeTable) == 1632);

struct SysFontTable {
  LogFontRecord fonts[4];  // 0 chart text, 1 quote board, 2 and 3 carried along
};
static_assert(sizeof(SysFontTable) == 240);

// System parameters A.
struct SysParameter {
  int32_t dayKeepDays;         // 60000 = no limit
  int32_t min5KeepDays;
  int32_t multiDayDefault;
  int32_t tickKeepDays;
  int32_t alertInterval;       // seconds
  int32_t unfinishedTradeMode; // 0 halve, 1 count, 2 ignore
  int32_t pickChuquan;         // ex-rights correction when picking
  int32_t chuquanAdjustVolume; // adjust volume and amount on ex-rights correction
  int32_t backwardChuquan;
  int32_t field9;
  int32_t autoSaveParams;
  int32_t field11;
  int32_t crossCursorQuote;
  int32_t startAlertsAtBoot;
  int32_t chipFromMin5;
  int32_t field15;
  float chipParam1;
  float chipParam2;
  int32_t field18;
};
static_assert(sizeof(SysParameter) == 76);

// Real-time computation spans in minutes: fund, volume ratio, amplitude, rise speed, turnover.
struct RealtimeIntervals {
  int32_t minutes[5];
};
static_assert(sizeof(RealtimeIntervals) == 20);

// System parameters B.
struct SysParameterB {
  int32_t pageInterval;        // automatic page change, seconds
  int32_t field1;
  int32_t field2;
  int32_t announcementKeepDays;
  int32_t middlePriceMethod;   // 0..4
  int32_t field5;
  int32_t field6;
};
static_assert(sizeof(SysParameterB) == 28);

struct SysSetupFlags {
  int32_t defaultMainChart;    // 0 candles, 1 bars, 2 tower
  int32_t multiChartLayout;    // 0 four charts, 1 nine
  int32_t autoCloseAfterMarket;
  int32_t autoFillMinutes;
  int32_t autoFillDays;
  int32_t showXAxis;
  int32_t showYAxis;
  int32_t backupAfterClose;
  int32_t warningSound;
};
static_assert(sizeof(SysSetupFlags) == 36);

struct WarningRatioSettings {
  float lotThreshold;       // 1..9000000
  float capitalPercent;     // 0..100
  float amountThreshold;    // 10000 yuan, 0..9000000
  int32_t statMode;         // 0 lots, 1 percent, 2 amount
};
static_assert(sizeof(WarningRatioSettings) == 16);

struct ChartWindowSlot {
  float heightRatio;
  char indicator[20];
};
static_assert(sizeof(ChartWindowSlot) == 24);

constexpr int32_t CHUQUAN_OFF_MARKER = 0x03EC0299;  // 65798809

struct KlineLayoutSettings {
  int32_t klineWindowCount;
  ChartWindowSlot klineSlots[5];
  int32_t minuteWindowCount;
  ChartWindowSlot minuteSlots[5];
  int32_t minuteSlotValues[5];
  int32_t field268;
  int32_t switches[4];
  int32_t tab5Caption;       // index into the seven side-panel captions
  int32_t tab6Caption;
  uint8_t viewFields[24];
  int32_t sidePanelWidth;    // 50..600, else 172
  int32_t chuquanMarker;     // CHUQUAN_OFF_MARKER = adjustment off
};
static_assert(sizeof(KlineLayoutSettings) == 328);
static_assert(offsetof(KlineLayoutSettings, minuteWindowCount) == 124);
static_assert(offsetof(KlineLayoutSettings, minuteSlotValues) == 248);
static_assert(offsetof(KlineLayoutSettings, tab5Caption) == 288);
static_assert(offsetof(KlineLayoutSettings, sidePanelWidth) == 320);

// One user formula column of the quote board (ids 9000..9009).
struct CustomColumnRecord {
  int32_t id;              // 9000 + slot
  // The first CONDITION_HEAD_SIZE bytes of the column's ConditionItem:
  int32_t formulaKind;
  char formulaName[52];
  int32_t line;
  int32_t periodIndex;
  float params[8];
  float value1;
  float value2;
  uint16_t relationLow;
  uint8_t unused[2];       // not written
  char lineName[12];       // at most 11 characters
  int32_t inUse;           // 1 defined, 0 free
};
static_assert(sizeof(CustomColumnRecord) == 128);
static_assert(offsetof(CustomColumnRecord, formulaName) == 8);
static_assert(offsetof(CustomColumnRecord, unused) == 4 + CONDITION_HEAD_SIZE);
static_assert(offsetof(CustomColumnRecord, lineName) == 112 && offsetof(CustomColumnRecord, inUse) == 124);

constexpr int CUSTOM_COLUMN_COUNT = 10;
constexpr int CUSTOM_COLUMN_FIRST_ID = 9000;
constexpr int32_t REPORT_LAYOUT_MARKER = 9999;

struct NinePaneSetting {
  int32_t values[3];
};
static_assert(sizeof(NinePaneSetting) == 12);

struct ReportLayoutSettings {
  int32_t marker;                 // REPORT_LAYOUT_MARKER once initialised
  uint8_t pageState[20];
  char pickedCaption[20];         // caption of the condition-result page
  int32_t columnIds[30];          // -1 unused
  int32_t currentColumnSet;
  int32_t columnWidths[30];
  CustomColumnRecord customColumns[CUSTOM_COLUMN_COUNT];
  char downloadAddress[255];
  char tradeProgram[257];
  int32_t sortInterval;           // seconds, 5..60
  int32_t sectorInterval;         // units of the five-second work, 1..12
  int32_t nineMarker;             // REPORT_LAYOUT_MARKER when the nine panes are valid
  NinePaneSetting ninePanes[9];
};
static_assert(sizeof(ReportLayoutSettings) == 2200);
static_assert(offsetof(ReportLayoutSettings, columnIds) == 44);
static_assert(offsetof(ReportLayoutSettings, currentColumnSet) == 164);
static_assert(offsetof(ReportLayoutSettings, customColumns) == 288);
static_assert(offsetof(ReportLayoutSettings, downloadAddress) == 1568);
static_assert(offsetof(ReportLayoutSettings, tradeProgram) == 1823);
static_assert(offsetof(ReportLayoutSettings, sortInterval) == 2080);
static_assert(offsetof(ReportLayoutSettings, ninePanes) == 2092);

struct QuoteBoardBlock {
  uint8_t bytes[510];  // kept and saved unchanged by the document
};
static_assert(sizeof(QuoteBoardBlock) == 510);

struct UserColumnWidths {
  int32_t widths[30];  // 10..1200
};
static_assert(sizeof(UserColumnWidths) == 120);

#pragma pack(pop)

// Market codes: two ASCII letters as a little-endian 16-bit word.
constexpr uint16_t MARKET_SH = 0x4853;  // "SH"
constexpr uint16_t MARKET_SZ = 0x5A53;  // "SZ"
constexpr uint16_t MARKET_EB = 0x4245;  // "EB"
