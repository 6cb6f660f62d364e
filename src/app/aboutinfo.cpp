#include "app/aboutinfo.h"

#include "platform/gbk.h"

// Set for this file alone (src/app/CMakeLists.txt), so only it is rebuilt when they change.
#ifndef ZORVAN_VERSION_TEXT
#define ZORVAN_VERSION_TEXT "0"
#endif
#ifndef ZORVAN_BUILD_DATE
#define ZORVAN_BUILD_DATE "?"
#endif

std::string AboutText(const std::string& nameGbk) {
  return nameGbk + "\n" + zv::Utf8ToGbk("版本 ") + ZORVAN_VERSION_TEXT + "\n" + zv::Utf8ToGbk("编译日期 ") +
         ZORVAN_BUILD_DATE;
}
