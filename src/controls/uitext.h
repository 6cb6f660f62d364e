#pragma once
// The UI edge of text: GBK bytes of the cores become QString here and only here.
#include <QString>
#include <string>
#include <string_view>

namespace zv {

// GBK (read as GB18030, its superset) to Unicode; ASCII takes a fast path.
QString UiText(std::string_view gbk);
std::string GbkText(const QString& text);

}  // namespace zv
