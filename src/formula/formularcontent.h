#pragma once
// One stored formula of any kind (indicator, condition screening, K-line pattern, trading
// system) and its two archive layouts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datastore/stockkind.h"  // PeriodToIndex

namespace zv {
class ArchiveReader;
class ArchiveWriter;
}  // namespace zv
class IMarketDoc;

// Kinds of formula; the document keeps one list per kind.
enum FormularKind {
  FORMULAR_INDICATOR = 0,
  FORMULAR_CONDITION = 1,  // "STOCKFILTER"
  FORMULAR_KLINEMODE = 2,  // "STOCKMODEKLINE"
  FORMULAR_SYSTEM = 3,     // "STOCKSYSTEM"
  FORMULAR_KIND_COUNT = 4
};

constexpr int FORMULAR_MAX_PARAMS = 8;
constexpr int FORMULAR_PERIOD_COUNT = 11;  // period table 25, 35, 1, 2, 3, 4, 5, 6, 7, 8, 15
constexpr int FORMULAR_MAX_LINES = 7;
// Marks a formula received from the server side; such formulas are never saved to a library.
constexpr int32_t FORMULAR_SERVER_ID = 0x5A565346;

#pragma pack(push, 1)

// Additional back-test settings of a trading system; also the record of
// "cfg\buySellAdditional.dat".
struct BuySellAdditional {
  int32_t buyPrice;        // 0..4 signal bar's middle, open, high, low, close; 5..9 next bar's
  int32_t sellPrice;
  int32_t otherPrice[2];
  int32_t buyColor;        // 0x00BBGGRR
  int32_t sellColor;
  int32_t otherColor[2];
  uint8_t stopLossOn;
  uint8_t takeProfitOn;
  uint8_t maxDaysOn;
  uint8_t deductFees;
  uint8_t reinvestProfit;
  uint8_t initialCapitalOn;
  uint8_t reserved1[2];
  float stopLossRate;
  float takeProfitRate;
  float maxDays;
  float initialCapital;
  uint8_t reserved2[16];

  // The defaults; the reserved bytes are left as they are.
  void SetDefaults();
};
static_assert(sizeof(BuySellAdditional) == 72);

// The flag-and-value block, serialised byte for byte by the extended layout.
struct FormularBlock {
  float maxValue[FORMULAR_MAX_PARAMS];
  float minValue[FORMULAR_MAX_PARAMS];
  float defaultValue[FORMULAR_MAX_PARAMS];
  float step[FORMULAR_MAX_PARAMS];        // optimisation step; <= 0 counts as 1
  float lines[FORMULAR_MAX_LINES];        // horizontal lines; the list ends below -1e20
  uint8_t reserved1[12];
  uint8_t periodFlags[FORMULAR_PERIOD_COUNT];  // 1 = usable in that period
  uint8_t reserved2[5];                   // set to 1 by the constructor
  int32_t systemFlag;                     // shipped with the system
  int32_t commonFlag;                     // in the user's common indicators
  int32_t passwordFlag;                   // 1 = protected; password and source enciphered
  uint8_t mainChart;                      // 1 = drawn over the main chart
  uint8_t paramCount;                     // 0..8 (a file may hold more: see ParamCount)
  uint8_t plainByte;                      // kept by the plain layout only
  uint8_t additionalFlag;                 // 1 = a BuySellAdditional follows
  uint8_t optimize[FORMULAR_MAX_PARAMS];  // 1 = include the parameter in optimisation
  uint8_t trialFlag;                      // 1 = GetFormularParamValue gives the trial values
  uint8_t costFlag;                       // uses a cost-distribution drawing function
  uint8_t reserved3[2];
  int32_t serverId;                       // FORMULAR_SERVER_ID for server-side formulas
  uint8_t reserved4[24];
};
static_assert(sizeof(FormularBlock) == 240);
static_assert(offsetof(FormularBlock, lines) == 128);
static_assert(offsetof(FormularBlock, periodFlags) == 168);
static_assert(offsetof(FormularBlock, systemFlag) == 184);
static_assert(offsetof(FormularBlock, mainChart) == 196);
static_assert(offsetof(FormularBlock, optimize) == 200);
static_assert(offsetof(FormularBlock, serverId) == 212);

#pragma pack(pop)

using FormularPeriodRow = std::array<float, FORMULAR_PERIOD_COUNT>;

// The additional block of a formula, copied (deeply) with the formula.
class FormularAdditionalPtr : public std::unique_ptr<BuySellAdditional> {
 public:
  using Base = std::unique_ptr<BuySellAdditional>;
  using Base::Base;
  using Base::operator=;
  FormularAdditionalPtr() = default;
  FormularAdditionalPtr(FormularAdditionalPtr&&) = default;
  FormularAdditionalPtr& operator=(FormularAdditionalPtr&&) = default;
  FormularAdditionalPtr(const FormularAdditionalPtr& o)
      : Base(o ? std::make_unique<BuySellAdditional>(*o) : nullptr) {}
  FormularAdditionalPtr& operator=(const FormularAdditionalPtr& o) {
    if (this != &o) reset(o ? new BuySellAdditional(*o) : nullptr);
    return *this;
  }
};

// Everything a formula holds, copied member by member by the compiler's copy, so a new
// member is never left behind.
struct FormularContentData {
  FormularBlock m_block;
  FormularAdditionalPtr m_pAdditional;
  std::vector<FormularPeriodRow> m_periodParams;  // one row per parameter

  // The 21 texts, in the order of the extended layout.
  std::string m_name;         // 1: key of the document's lists
  std::string m_password;     // 2
  std::string m_description;  // 3: short description
  std::string m_usage;        // 4: "param#N" places replaced by parameter N's value
  std::string m_paramNames[FORMULAR_MAX_PARAMS];  // 5..12
  std::string m_source;       // 13
  std::string m_notes;        // 14
  std::string m_protect2;     // 15: second protection marker
  std::string m_fullProtect;  // 16: full-protection marker
  std::string m_reserved17;
  std::string m_reserved18;
  std::string m_group;        // 19: "其它" is the default group
  std::string m_term;         // 20: short, medium or long term, or empty
  std::string m_reserved21;

  // Set by the parameter optimisation while it tries values; never serialised.
  float m_trialValues[FORMULAR_MAX_PARAMS];

  // A protected text as last read or written: reused while the clear text and the key are
  // unchanged, so a load and save gives the same bytes despite the random padding.
  struct CipherMemo {
    std::string key, clear, cipher;
  };
  CipherMemo m_passwordMemo, m_sourceMemo;
};

class CFormularContent : public FormularContentData {
 public:
  static constexpr const char* kClassName = "CFormularContent";
  static constexpr uint16_t kSchema = 1;

  CFormularContent();
  ~CFormularContent();
  // Every member; the additional block only when the other's flag says it has one.
  CFormularContent(const CFormularContent& other);
  CFormularContent& operator=(const CFormularContent& other);

  // As the assignment, but the trial values stay.
  void Copy(const CFormularContent& other);

  // ext: the extended layout (libraries and exchange files that say so), else the older plain
  // one. Reading throws zv::ArchiveError on a truncated or malformed object.
  void Serialize(zv::ArchiveWriter& ar, bool ext);
  void Serialize(zv::ArchiveReader& ar, bool ext);
  void SerializeExt(zv::ArchiveWriter& ar);
  void SerializeExt(zv::ArchiveReader& ar);

  // Writes the object preceded by its class tag.
  void WriteObject(zv::ArchiveWriter& ar, bool ext);
  // Reads an object preceded by its class tag, of this class only: the tag must name
  // "CFormularContent" with schema 1.
  static std::unique_ptr<CFormularContent> ReadObject(zv::ArchiveReader& ar, bool ext);

  // Rebuilds the period table with rows of the defaults when its row count differs from
  // the parameter count (Sync) or always (Reset).
  void SyncPeriodParams();
  void ResetPeriodParams();

  // Replaces text by its protected form (decipher false) or its clear form (decipher true);
  // nothing unless the password flag is 1.
  void CipherText(std::string& text, bool decipher) const;

  // The text of the export dialog for this formula.
  std::string GetNoteText() const;

  // The parameter count limited to the slots there are (a larger byte counts as 0).
  int ParamCount() const;

  // Creates the additional block with the defaults when there is none.
  BuySellAdditional& EnsureAdditional();

 private:
  std::string ProtectForWrite(const std::string& clear, CipherMemo& memo) const;
};

// The list of formulas of one kind, in the document's order (ascending names where the
// importer inserts).
using FormularList = std::vector<std::unique_ptr<CFormularContent>>;

// The document's setting "自动保存指标参数" (keep indicator parameters per period), which
// the parameter reads and writes below take as perPeriod; off without a document.
bool FormularParamsPerPeriod(const IMarketDoc* doc);

// 1 when the formula's period flags allow the period (periods outside the table, the minute
// chart among them, are allowed), else 0.
int IsFormulaPeriodEnabled(int period, const CFormularContent* formula);
// The value of parameter index for the KlinePeriod code period: the trial value, else with
// perPeriod the formula's cell for the period (when the period has a column), else the default.
float GetFormularParamValue(int index, int period, const CFormularContent* formula, bool perPeriod);
// The twin of the read: trial value, per-period cell or default.
void SetFormularParamValue(int index, int period, CFormularContent* formula, float value, bool perPeriod);
// The parameter dialog's form: the per-period choice is the caller's (1 = the formula's row for
// the period, when the period has a column and the row exists), the trial values first.
void SetFormularParamValue(CFormularContent* formula, int period, int index, int perPeriod, float value);

// "其它" (GBK), the default group of every kind.
const std::string& FormularDefaultGroup();
