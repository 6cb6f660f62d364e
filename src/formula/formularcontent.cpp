/*
 * Stores one formula with its parameters, per-period parameter table and optional back-test block,
 * and moves it through two archive layouts. The plain layout writes chosen fields one by one. The
 * extended layout writes the whole FormularBlock as raw bytes, then the optional block, the period
 * rows and the texts. Both readers fill a copy and move it in only at the end, so a thrown
 * ArchiveError leaves the object as it was. With password flag 1, password and source stay clear
 * in memory and are enciphered only in the file; the free functions pick trial, per-period or
 * default parameter values.
 */
#include "formula/formularcontent.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "datastore/document/marketdoc.h"
#include "datastore/document/syscfg.h"
#include "formula/blockcipher.h"
#include "platform/archive.h"
#include "platform/gbk.h"
#include "platform/securerandom.h"

// Built on the first call only, so the conversion runs once and every caller shares the same
// string.
const std::string& FormularDefaultGroup() {
  static const std::string group = zv::Utf8ToGbk("其它");
  return group;
}

// Only named fields are set; EnsureAdditional zeroes the struct first so the reserved bytes are 0.
void BuySellAdditional::SetDefaults() {
  // By the header's price table, 5 is the first of the next bar's choices.
  buyPrice = sellPrice = 5;
  otherPrice[0] = otherPrice[1] = 5;
  buyColor = 0xFF0000;
  sellColor = 0x00FF00;
  otherColor[0] = 0xFF0000;
  otherColor[1] = 0x00FF00;
  stopLossOn = takeProfitOn = maxDaysOn = deductFees = reinvestProfit = initialCapitalOn = 0;
  stopLossRate = -0.2f;
  takeProfitRate = 0.5f;
  maxDays = 20.0f;
  initialCapital = 10000.0f;
}

CFormularContent::CFormularContent() {
  // The second memset runs from periodFlags on into reserved2, which the packed layout places
  // directly after it (offset 168, 11 bytes then 5), so all 16 bytes become 1 and every period
  // starts enabled.
  std::memset(&m_block, 0, sizeof m_block);
  std::memset(m_block.periodFlags, 1, sizeof m_block.periodFlags + sizeof m_block.reserved2);
  for (int i = 0; i < FORMULAR_MAX_PARAMS; ++i) m_trialValues[i] = 0.0f;
}

CFormularContent::~CFormularContent() = default;

// The member copy deep-copies the additional block; it is dropped when the flag is not 1, so an
// unflagged block is not carried into the copy that both readers fill.
CFormularContent::CFormularContent(const CFormularContent& other) : FormularContentData(other) {
  if (m_block.additionalFlag != 1) m_pAdditional.reset();
}

// Copy keeps this object's trial values, so they are copied afterwards to make the result a full
// copy.
CFormularContent& CFormularContent::operator=(const CFormularContent& other) {
  if (this != &other) {
    Copy(other);
    std::memcpy(m_trialValues, other.m_trialValues, sizeof m_trialValues);
  }
  return *this;
}

void CFormularContent::Copy(const CFormularContent& other) {
  if (this == &other) return;
  // This object's block and trial values are set aside before the member-wise assignment
  // overwrites them, so they can be put back.
  FormularAdditionalPtr own = std::move(m_pAdditional);
  float trial[FORMULAR_MAX_PARAMS];
  std::memcpy(trial, m_trialValues, sizeof trial);
  FormularContentData::operator=(other);
  // A block the other does not flag is not taken: the next save would write it.
  if (other.m_block.additionalFlag != 1 || !other.m_pAdditional) m_pAdditional = std::move(own);
  std::memcpy(m_trialValues, trial, sizeof trial);
}

// Zeroing first makes the reserved bytes 0, so the raw bytes the extended writer stores are fixed.
BuySellAdditional& CFormularContent::EnsureAdditional() {
  if (!m_pAdditional) {
    m_pAdditional = std::make_unique<BuySellAdditional>();
    std::memset(m_pAdditional.get(), 0, sizeof(BuySellAdditional));
    m_pAdditional->SetDefaults();
  }
  return *m_pAdditional;
}

// A stored count above 8 gives 0: for example 9 yields no parameters, so no loop reads past the
// eight-slot arrays.
int CFormularContent::ParamCount() const {
  return m_block.paramCount <= FORMULAR_MAX_PARAMS ? m_block.paramCount : 0;
}

// Each row is filled with that parameter's default; for example, default 12 gives 11 cells of 12,
// one per period column.
void CFormularContent::ResetPeriodParams() {
  m_periodParams.clear();
  int n = ParamCount();
  for (int i = 0; i < n; ++i) {
    FormularPeriodRow row;
    row.fill(m_block.defaultValue[i]);
    m_periodParams.push_back(row);
  }
}

// Only the row count is compared, so cell values survive while the count matches.
void CFormularContent::SyncPeriodParams() {
  if (m_periodParams.size() != static_cast<size_t>(ParamCount())) ResetPeriodParams();
}

// Either protection marker hides the text; a password alone gives a fixed notice in place of the
// source.
std::string CFormularContent::GetNoteText() const {
  if (!m_protect2.empty() || !m_fullProtect.empty()) return {};
  if (m_block.passwordFlag != 0) return zv::Utf8ToGbk("此公式被密码保护！");
  return m_source;
}

// A null formula gives 0; a period that PeriodToIndex maps below 0 has no column and counts as
// enabled.
int IsFormulaPeriodEnabled(int period, const CFormularContent* formula) {
  if (!formula) return 0;
  const int p = PeriodToIndex(period);
  return p < 0 || formula->m_block.periodFlags[p] != 0 ? 1 : 0;
}

bool FormularParamsPerPeriod(const IMarketDoc* doc) { return doc && doc->Settings().params.autoSaveParams != 0; }

// Trial flag 1 wins; else the default, unless perPeriod is set, the row exists and the period has
// a column. Example: index 2, column 4, perPeriod true and 3 rows give m_periodParams[2][4].
float GetFormularParamValue(int index, int period, const CFormularContent* formula, bool perPeriod) {
  if (!formula || index < 0 || index >= FORMULAR_MAX_PARAMS) return 0.0f;
  if (formula->m_block.trialFlag == 1) return formula->m_trialValues[index];
  float value = formula->m_block.defaultValue[index];
  if (perPeriod && static_cast<size_t>(index) < formula->m_periodParams.size()) {
    int p = PeriodToIndex(period);
    if (p >= 0) value = formula->m_periodParams[static_cast<size_t>(index)][static_cast<size_t>(p)];
  }
  return value;
}

// When the per-period cell cannot be used, the write lands in the default, which every period
// without a usable cell reads.
void SetFormularParamValue(int index, int period, CFormularContent* formula, float value, bool perPeriod) {
  if (!formula || index < 0 || index >= FORMULAR_MAX_PARAMS) return;
  if (formula->m_block.trialFlag == 1) {
    formula->m_trialValues[index] = value;
    return;
  }
  int p = PeriodToIndex(period);
  if (perPeriod && p >= 0 &&
      static_cast<size_t>(index) < formula->m_periodParams.size()) {
    formula->m_periodParams[static_cast<size_t>(index)][static_cast<size_t>(p)] = value;
  } else {
    formula->m_block.defaultValue[index] = value;
  }
}

// Any nonzero trial flag routes to the trial values here; the per-period cell needs perPeriod
// exactly 1 and an index below ParamCount as well as below the row count.
void SetFormularParamValue(CFormularContent* formula, int period, int index, int perPeriod, float value) {
  if (!formula || index < 0 || index >= FORMULAR_MAX_PARAMS) return;
  if (formula->m_block.trialFlag) {
    formula->m_trialValues[index] = value;
    return;
  }
  const int p = PeriodToIndex(period);
  if (perPeriod == 1 && p >= 0 && index < formula->ParamCount() &&
      static_cast<size_t>(index) < formula->m_periodParams.size()) {
    formula->m_periodParams[static_cast<size_t>(index)][static_cast<size_t>(p)] = value;
  } else {
    formula->m_block.defaultValue[index] = value;
  }
}

namespace {
// Written after the raw block in the extended layout; the reader skips it.
constexpr int32_t kExtMarker = 62332442;  // 0x03B71E1A
// The plain layout carries values, names and steps of the first four parameters only; on reading,
// slots 4 to 7 keep what the object held.
constexpr int kPlainParams = 4;
}  // namespace

// The order of writes is the file format; the plain reader mirrors it field for field, so both
// must change together.
void CFormularContent::Serialize(zv::ArchiveWriter& ar, bool ext) {
  if (ext) {
    SerializeExt(ar);
    return;
  }
  ar.WriteString(m_protect2);
  for (int i = 0; i < kPlainParams; ++i) ar.WriteFloat(m_block.defaultValue[i]);
  ar.WriteString(m_description);
  ar.WriteString(m_source);
  ar.WriteString(m_notes);
  ar.WriteU8(m_block.mainChart);
  ar.WriteI32(m_block.commonFlag);
  ar.WriteI32(m_block.passwordFlag);
  ar.WriteI32(m_block.systemFlag);
  for (int i = 0; i < kPlainParams; ++i) ar.WriteFloat(m_block.maxValue[i]);
  for (int i = 0; i < kPlainParams; ++i) ar.WriteFloat(m_block.minValue[i]);
  ar.WriteString(m_name);
  for (int i = 0; i < kPlainParams; ++i) ar.WriteString(m_paramNames[i]);
  ar.WriteU8(m_block.paramCount);
  ar.WriteString(m_password);
  ar.WriteU8(m_block.plainByte);
  // All seven line values are written, unlike the four-slot parameter fields.
  for (int i = 0; i < FORMULAR_MAX_LINES; ++i) ar.WriteFloat(m_block.lines[i]);
  ar.WriteString(m_fullProtect);
  for (int i = 0; i < kPlainParams; ++i) ar.WriteFloat(m_block.step[i]);
}

void CFormularContent::Serialize(zv::ArchiveReader& ar, bool ext) {
  if (ext) {
    SerializeExt(ar);
    return;
  }
  // Read into a copy so a damaged object leaves this one as it was.
  CFormularContent t(*this);
  t.m_protect2 = ar.ReadString();
  for (int i = 0; i < kPlainParams; ++i) t.m_block.defaultValue[i] = ar.ReadFloat();
  t.m_description = ar.ReadString();
  t.m_source = ar.ReadString();
  t.m_notes = ar.ReadString();
  t.m_block.mainChart = ar.ReadU8();
  t.m_block.commonFlag = ar.ReadI32();
  t.m_block.passwordFlag = ar.ReadI32();
  t.m_block.systemFlag = ar.ReadI32();
  for (int i = 0; i < kPlainParams; ++i) t.m_block.maxValue[i] = ar.ReadFloat();
  for (int i = 0; i < kPlainParams; ++i) t.m_block.minValue[i] = ar.ReadFloat();
  t.m_name = ar.ReadString();
  for (int i = 0; i < kPlainParams; ++i) t.m_paramNames[i] = ar.ReadString();
  t.m_block.paramCount = ar.ReadU8();
  // The plain layout holds 4 parameters; a count beyond the slots there are is damage.
  if (t.m_block.paramCount > FORMULAR_MAX_PARAMS) throw zv::ArchiveError("parameter count out of range");
  t.m_password = ar.ReadString();
  t.m_block.plainByte = ar.ReadU8();
  for (int i = 0; i < FORMULAR_MAX_LINES; ++i) t.m_block.lines[i] = ar.ReadFloat();
  t.m_fullProtect = ar.ReadString();
  for (int i = 0; i < kPlainParams; ++i) t.m_block.step[i] = ar.ReadFloat();
  *this = std::move(t);
}

// Order: raw block, marker, flag byte, the optional 72-byte block, row count and rows, then the 21
// texts in the header's numbering.
void CFormularContent::SerializeExt(zv::ArchiveWriter& ar) {
  // The flag is set before the block goes out, so the block's copy of it agrees with the
  // byte after the marker and a load and save gives the same bytes.
  if (m_pAdditional) m_block.additionalFlag = 1;
  ar.WriteBytes(&m_block, sizeof m_block);
  ar.WriteI32(kExtMarker);
  ar.WriteU8(m_block.additionalFlag);
  if (m_block.additionalFlag == 1) ar.WriteBytes(&EnsureAdditional(), sizeof(BuySellAdditional));
  // Rows go out only when their number matches the count; else 0 is written and the reader
  // rebuilds them. Example: 3 parameters with 3 rows give 33 floats.
  uint8_t rows = m_periodParams.size() == m_block.paramCount ? m_block.paramCount : 0;
  ar.WriteU8(rows);
  for (size_t r = 0; r < rows; ++r)
    for (float v : m_periodParams[r]) ar.WriteFloat(v);
  // The enciphered forms are used only for writing; the members stay clear.
  std::string password = ProtectForWrite(m_password, m_passwordMemo);
  std::string source = ProtectForWrite(m_source, m_sourceMemo);
  ar.WriteString(m_name);
  ar.WriteString(password);
  ar.WriteString(m_description);
  ar.WriteString(m_usage);
  for (auto& n : m_paramNames) ar.WriteString(n);
  ar.WriteString(source);
  ar.WriteString(m_notes);
  ar.WriteString(m_protect2);
  ar.WriteString(m_fullProtect);
  ar.WriteString(m_reserved17);
  ar.WriteString(m_reserved18);
  ar.WriteString(m_group);
  ar.WriteString(m_term);
  ar.WriteString(m_reserved21);
}

void CFormularContent::SerializeExt(zv::ArchiveReader& ar) {
  // Fields the file lacks, trial values among them, come from this object through the copy.
  CFormularContent t(*this);
  ar.ReadBytes(&t.m_block, sizeof t.m_block);
  // A count beyond the 8 slots cannot index the tables that follow: a damaged file.
  if (t.m_block.paramCount > FORMULAR_MAX_PARAMS) throw zv::ArchiveError("parameter count out of range");
  (void)ar.ReadI32();  // marker; its value is not tested
  t.m_block.additionalFlag = ar.ReadU8();
  if (t.m_block.additionalFlag == 1) ar.ReadBytes(&t.EnsureAdditional(), sizeof(BuySellAdditional));
  uint8_t rows = ar.ReadU8();
  // The row count is passed to CheckCount with a limit of 11 × 4 = 44 before any row is read.
  ar.CheckCount(rows, FORMULAR_PERIOD_COUNT * 4);
  t.m_periodParams.clear();
  for (int r = 0; r < rows; ++r) {
    FormularPeriodRow row;
    for (float& v : row) v = ar.ReadFloat();
    t.m_periodParams.push_back(row);
  }
  // Rows whose number disagrees with the parameter count are replaced by rows of defaults.
  if (rows != t.m_block.paramCount) t.ResetPeriodParams();
  // Trial values from this object stay only inside the new bounds; for example, trial 30 with a
  // maximum of 20 falls back to the default.
  for (int i = 0; i < t.m_block.paramCount; ++i) {
    if (t.m_trialValues[i] > t.m_block.maxValue[i] || t.m_trialValues[i] < t.m_block.minValue[i])
      t.m_trialValues[i] = t.m_block.defaultValue[i];
  }
  t.m_name = ar.ReadString();
  t.m_password = ar.ReadString();
  t.m_description = ar.ReadString();
  t.m_usage = ar.ReadString();
  for (auto& n : t.m_paramNames) n = ar.ReadString();
  t.m_source = ar.ReadString();
  t.m_notes = ar.ReadString();
  t.m_protect2 = ar.ReadString();
  t.m_fullProtect = ar.ReadString();
  t.m_reserved17 = ar.ReadString();
  t.m_reserved18 = ar.ReadString();
  t.m_group = ar.ReadString();
  t.m_term = ar.ReadString();
  t.m_reserved21 = ar.ReadString();
  // The memos are seeded with the cipher text as read, then given the clear text once deciphered,
  // so saving unchanged texts writes back the same cipher bytes.
  if (t.m_block.passwordFlag == 1) {
    std::string key = FormularTextKey();
    t.m_passwordMemo = {key, t.m_password, t.m_password};
    t.m_sourceMemo = {key, t.m_source, t.m_source};
    t.CipherText(t.m_password, true);
    t.CipherText(t.m_source, true);
    t.m_passwordMemo.clear = t.m_password;
    t.m_sourceMemo.clear = t.m_source;
  }
  *this = std::move(t);
}

void CFormularContent::WriteObject(zv::ArchiveWriter& ar, bool ext) {
  ar.WriteObjectTag(kClassName, kSchema);
  Serialize(ar, ext);
}

// Reading starts from a default-constructed formula, so period flags begin at 1 and fields the
// plain layout lacks keep constructor values.
std::unique_ptr<CFormularContent> CFormularContent::ReadObject(zv::ArchiveReader& ar, bool ext) {
  ar.ReadObjectTag(kClassName, kSchema);
  auto f = std::make_unique<CFormularContent>();
  f->Serialize(ar, ext);
  // No file holds trial values: a trial flag kept with the formula would otherwise give zeros.
  std::copy(std::begin(f->m_block.defaultValue), std::end(f->m_block.defaultValue), f->m_trialValues);
  return f;
}

// The memo's cipher is reused only when key and clear text both match; otherwise a new cipher with
// fresh padding is made and memoised.
std::string CFormularContent::ProtectForWrite(const std::string& clear, CipherMemo& memo) const {
  if (m_block.passwordFlag != 1) return clear;
  std::string key = FormularTextKey();
  if (memo.key == key && memo.clear == clear && !memo.cipher.empty()) return memo.cipher;
  std::string text = clear;
  CipherText(text, false);
  memo = {key, clear, text};
  return text;
}

// Enciphering pads text plus a NUL terminator to a multiple of 8 and adds a further block.
// Example: 5 bytes give 6/8*8+8 = 8 bytes (text, NUL, 2 letters); 8 bytes give 16. Each byte
// becomes two hex characters.
void CFormularContent::CipherText(std::string& text, bool decipher) const {
  if (m_block.passwordFlag != 1) return;
  uint8_t key[8];
  std::string k = FormularTextKey();
  std::memcpy(key, k.data(), 8);
  if (!decipher) {
    size_t n = text.size();
    size_t t = (n + 1) / 8 * 8 + 8;
    std::string buf = text;
    buf.resize(t, '\0');
    for (size_t i = n + 1; i < t; ++i)
      buf[i] = static_cast<char>('a' + zv::SecureRandomBelow(20));
    for (size_t i = 0; i < t; i += 8) CDes::EncryptBlock(reinterpret_cast<uint8_t*>(&buf[i]), key);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * t);
    for (unsigned char c : buf) {
      // "%2x": a blank in place of a leading zero.
      out.push_back(c < 0x10 ? ' ' : kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
    text = std::move(out);
  } else {
    size_t m = text.size() / 8 * 8;
    std::string buf(m / 2, '\0');
    // The hex length is cut to a multiple of 8 first; for example, 34 characters give 32, which
    // decode to 16 bytes.
    for (size_t i = 0; i + 1 < m; i += 2) buf[i / 2] = static_cast<char>(HexPairToByte(text[i], text[i + 1]));
    // Only whole 8-byte blocks are deciphered; a trailing 4-byte part stays as decoded.
    for (size_t i = 0; i + 8 <= buf.size(); i += 8) CDes::DecryptBlock(reinterpret_cast<uint8_t*>(&buf[i]), key);
    // The padding after the terminator is letters only, so the last NUL ends the text and
    // NUL bytes inside it survive.
    size_t z = buf.rfind('\0');
    // Without any NUL the whole buffer is kept.
    text = buf.substr(0, z == std::string::npos ? buf.size() : z);
  }
}
