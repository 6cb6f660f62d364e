#include "formula/formularcontent.h"

#include <cstring>

bool g_bFormularExtLayout = false;
bool g_bFormularParamsPerPeriod = false;
const char* const kFormularDefaultGroup = "\xC6\xE4\xCB\xFC";  // 其它

void BuySellAdditional::SetDefaults() {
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
  std::memset(&m_block, 0, sizeof m_block);
  std::memset(m_block.periodFlags, 1, sizeof m_block.periodFlags + sizeof m_block.reserved2);
  for (int i = 0; i < FORMULAR_MAX_PARAMS; ++i) m_trialValues[i] = 0.0f;
}

CFormularContent::~CFormularContent() = default;

CFormularContent::CFormularContent(const CFormularContent& other) : CFormularContent() {
  Copy(other);
  std::memcpy(m_trialValues, other.m_trialValues, sizeof m_trialValues);
}

CFormularContent& CFormularContent::operator=(const CFormularContent& other) {
  if (this != &other) {
    Copy(other);
    std::memcpy(m_trialValues, other.m_trialValues, sizeof m_trialValues);
  }
  return *this;
}

void CFormularContent::Copy(const CFormularContent& other) {
  if (this == &other) return;
  m_block = other.m_block;
  if (other.m_block.additionalFlag == 1 && other.m_pAdditional) {
    EnsureAdditional() = *other.m_pAdditional;
  }
  m_periodParams = other.m_periodParams;
  m_name = other.m_name;
  m_password = other.m_password;
  m_description = other.m_description;
  m_usage = other.m_usage;
  for (int i = 0; i < FORMULAR_MAX_PARAMS; ++i) m_paramNames[i] = other.m_paramNames[i];
  m_source = other.m_source;
  m_notes = other.m_notes;
  m_protect2 = other.m_protect2;
  m_fullProtect = other.m_fullProtect;
  m_reserved17 = other.m_reserved17;
  m_reserved18 = other.m_reserved18;
  m_group = other.m_group;
  m_term = other.m_term;
  m_reserved21 = other.m_reserved21;
}

BuySellAdditional& CFormularContent::EnsureAdditional() {
  if (!m_pAdditional) {
    m_pAdditional = std::make_unique<BuySellAdditional>();
    std::memset(m_pAdditional.get(), 0, sizeof(BuySellAdditional));
    m_pAdditional->SetDefaults();
  }
  return *m_pAdditional;
}

int CFormularContent::ParamCount() const {
  return m_block.paramCount <= FORMULAR_MAX_PARAMS ? m_block.paramCount : 0;
}

void CFormularContent::ResetPeriodParams() {
  m_periodParams.clear();
  int n = ParamCount();
  for (int i = 0; i < n; ++i) {
    FormularPeriodRow row;
    row.fill(m_block.defaultValue[i]);
    m_periodParams.push_back(row);
  }
}

void CFormularContent::SyncPeriodParams() {
  if (m_periodParams.size() != static_cast<size_t>(ParamCount())) ResetPeriodParams();
}

std::string CFormularContent::GetNoteText() const {
  if (!m_protect2.empty() || !m_fullProtect.empty()) return {};
  if (m_block.passwordFlag != 0) return "\xB4\xCB\xB9\xAB\xCA\xBD\xB1\xBB\xC3\xDC\xC2\xEB\xB1\xA3\xBB\xA4\xA3\xA1";  // 此公式被密码保护！
  return m_source;
}

float GetFormularParamValue(int index, int period, const CFormularContent* formula) {
  if (!formula || index < 0 || index >= FORMULAR_MAX_PARAMS) return 0.0f;
  if (formula->m_block.trialFlag == 1) return formula->m_trialValues[index];
  float value = formula->m_block.defaultValue[index];
  if (g_bFormularParamsPerPeriod && static_cast<size_t>(index) < formula->m_periodParams.size()) {
    int p = PeriodToIndex(period);
    if (p >= 0) value = formula->m_periodParams[static_cast<size_t>(index)][static_cast<size_t>(p)];
  }
  return value;
}

void SetFormularParamValue(int index, int period, CFormularContent* formula, float value) {
  if (!formula || index < 0 || index >= FORMULAR_MAX_PARAMS) return;
  if (formula->m_block.trialFlag == 1) {
    formula->m_trialValues[index] = value;
    return;
  }
  int p = PeriodToIndex(period);
  if (g_bFormularParamsPerPeriod && p >= 0 &&
      static_cast<size_t>(index) < formula->m_periodParams.size()) {
    formula->m_periodParams[static_cast<size_t>(index)][static_cast<size_t>(p)] = value;
  } else {
    formula->m_block.defaultValue[index] = value;
  }
}
