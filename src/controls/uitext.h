#pragma once
// The UI edge of text: GBK bytes of the cores become QString here and only here.
#include <QString>
#include <string>
#include <string_view>

#include "platform/gbk.h"

namespace zv {

inline QString UiText(std::string_view gbk) {
  for (unsigned char c : gbk)
    if (c >= 0x80) return QString::fromStdString(GbkToUtf8(gbk));
  return QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size()));
}

inline std::string GbkText(const QString& text) { return Utf8ToGbk(text.toStdString()); }

}  // namespace zv
