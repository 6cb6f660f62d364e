#pragma once
// Fonts of the settings (LOGFONT records) as Qt fonts; faces map through fontconfig and the
// CJK face the terminal installs comes first for Chinese text.
#include <QFont>

#include "datastore/records.h"

namespace zv {

QFont UiFont(const LogFontRecord& f);
// The grid's font when nothing else is set: the application font at weight 550.
QFont DefaultGridFont();

}  // namespace zv
