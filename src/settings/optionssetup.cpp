/*
 * Builds the setup page from a table of switches and two radio groups, and copies values between
 * these controls and a SetupValues copy. The constructor reads the document's config into m_values
 * and sets every control from it. SaveData writes the controls back into m_values only, so callers
 * read Values() after it. Each switch row binds a control id to an int32_t member of SetupValues,
 * so one loop serves both directions. Hidden switches are still created and kept in m_checks, so
 * their values pass through SaveData unchanged by the user.
 */
#include "settings/optionssetup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "platform/gbk.h"

namespace {

// Literals are written in UTF-8 and pass through GBK before UiText turns them into a QString.
QString SetupText(const char* utf8) { return zv::UiText(zv::Utf8ToGbk(utf8)); }

// One switch: its control id (the key of m_checks and Check), its label, the SetupValues member it
// stores, and whether it stays out of the layout.
struct SetupCheck {
  int id;
  const char* text;
  // A member pointer, so the constructor and SaveData both reach the field with m_values.*field.
  int32_t SetupValues::*field;
  bool hidden;
};

// In the dialog's order.
const SetupCheck kSetupChecks[] = {
    {1049, "选股时权息较正", &SetupValues::pickExRights, false},
    {1050, "权息校正时调整成交量成交额", &SetupValues::exRightsAdjustVolume, false},
    {1051, "五分钟K线计算成本分布", &SetupValues::min5CostDistribution, true},
    {1053, "十字光标显示行情", &SetupValues::crossCursorQuote, false},
    {1033, "收市后20分钟自动收盘", &SetupValues::autoCloseAfter20Min, false},
    {1034, "显示横坐标", &SetupValues::showXAxis, false},
    {1031, "自动补分时线", &SetupValues::autoFillMinuteLine, false},
    {1038, "警示比声音", &SetupValues::alarmRatioSound, false},
    {1054, "开机时启动预警", &SetupValues::alarmAtStart, false},
    {1180, "采用向后(过去)除权", &SetupValues::backwardExRights, false},
    {1035, "显示纵坐标", &SetupValues::showYAxis, false},
    {1032, "自动补日线", &SetupValues::autoFillDayLine, false},
    {1039, "收盘后备份", &SetupValues::backupAfterClose, true},
    {1052, "自动保存指标参数", &SetupValues::autoSaveIndicatorParams, false},
};

}  // namespace

// doc must not be null: m_values is filled from doc->m_sysCfg before any control exists.
CSYSSETUP::CSYSSETUP(CPlimoDoc* doc, QWidget* parent) : QWidget(parent), m_values(ReadSetupValues(doc->m_sysCfg)) {
  auto* top = new QVBoxLayout(this);
  auto* radios = new QHBoxLayout;
  auto* count = new QGroupBox(SetupText("多图组合"), this);
  auto* countLayout = new QVBoxLayout(count);
  auto* countGroup = new QButtonGroup(this);
  const char* countTexts[2] = {"4图", "9图"};
  // The button ids 0 and 1 are the values multiChartCount takes; the style group's ids 0..2
  // likewise match mainChartStyle.
  for (int i = 0; i < 2; ++i) {
    m_chartCount[i] = new QRadioButton(SetupText(countTexts[i]), count);
    countGroup->addButton(m_chartCount[i], i);
    countLayout->addWidget(m_chartCount[i]);
  }
  auto* style = new QGroupBox(SetupText("默认主图"), this);
  auto* styleLayout = new QVBoxLayout(style);
  auto* styleGroup = new QButtonGroup(this);
  const char* styleTexts[3] = {"蜡烛线", "美国线", "宝塔线"};
  for (int i = 0; i < 3; ++i) {
    m_chartStyle[i] = new QRadioButton(SetupText(styleTexts[i]), style);
    styleGroup->addButton(m_chartStyle[i], i);
    styleLayout->addWidget(m_chartStyle[i]);
  }
  radios->addWidget(count);
  radios->addWidget(style);
  top->addLayout(radios);

  auto* options = new QGroupBox(SetupText("可选设置"), this);
  auto* grid = new QGridLayout(options);
  int shown = 0;
  // shown counts only visible boxes, so hidden rows leave no gap in the two-column grid: entries 0
  // and 1 go to (0,0) and (0,1), hidden entry 2 is skipped, and entry 3 lands at (1,0).
  for (const SetupCheck& c : kSetupChecks) {
    auto* box = new QCheckBox(SetupText(c.text), options);
    box->setChecked(m_values.*c.field != 0);
    m_checks[c.id] = box;
    if (c.hidden) {
      box->hide();
      continue;
    }
    grid->addWidget(box, shown / 2, shown % 2);
    ++shown;
  }
  top->addWidget(options);
  top->addStretch();
  // An out-of-range stored value checks no radio button; SaveData then leaves that field as it
  // was.
  if (m_values.multiChartCount >= 0 && m_values.multiChartCount < 2) m_chartCount[m_values.multiChartCount]->setChecked(true);
  if (m_values.mainChartStyle >= 0 && m_values.mainChartStyle < 3) m_chartStyle[m_values.mainChartStyle]->setChecked(true);
}

void CSYSSETUP::SaveData() {
  // Every switch, hidden ones included, is written back as exactly 0 or 1.
  for (const SetupCheck& c : kSetupChecks) m_values.*c.field = m_checks[c.id]->isChecked() ? 1 : 0;
  // Each group is exclusive, so at most one button matches; with none checked the field keeps its
  // earlier value.
  for (int i = 0; i < 3; ++i)
    if (m_chartStyle[i]->isChecked()) m_values.mainChartStyle = i;
  for (int i = 0; i < 2; ++i)
    if (m_chartCount[i]->isChecked()) m_values.multiChartCount = i;
}
