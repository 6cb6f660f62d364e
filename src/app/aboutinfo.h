#pragma once
// What the About box says besides the product's name: the version and the build date.
#include <string>

// GBK: the name, then "版本 X.Y" and "编译日期 YYYY-MM-DD" on lines of their own.
std::string AboutText(const std::string& nameGbk);
