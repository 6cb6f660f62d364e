/*
 * Derives steady financial figures for a security from a 32-bit hash of its code. It renders some
 * of them as a GBK F10 text with bar-separated rows and writes one such file per share under a
 * data root. FinanceFigures is the only source of the numbers, so the text and the 37-value record
 * agree for a given code.
 */
#include "finance.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/gbk.h"

namespace zvserver {

// Kinds 1, 2, 4 and 5 have figures; every other kind has none.
bool HasFinance(const Security& s) { return s.kind == 1 || s.kind == 2 || s.kind == 4 || s.kind == 5; }

// Total shares are 20000 plus h % 480000, and equity is total times 2.00 to 4.99. For example, h %
// 480000 = 80000 and h % 300 = 50 give a total of 100000 and equity of 250000.
void FinanceFigures(const Security& s, float (&f)[37]) {
  uint32_t h = 2166136261u;
  for (char c : s.code) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  const bool bShare = s.kind == 2 || s.kind == 5;
  for (float& v : f) v = 0.0f;
  const float total = 20000.0f + static_cast<float>(h % 480000u);
  f[0] = total;
  f[1] = total * 0.25f;                       // state
  f[3] = total * 0.10f;                       // legal person
  // B shares (kinds 2 and 5) fill slot 4 and the others fill slot 6; the unused slot stays 0.
  f[bShare ? 4 : 6] = total * 0.60f;          // tradable B or A shares
  const float equity = total * (2.0f + static_cast<float>(h % 300u) / 100.0f);  // 10000 yuan
  f[9] = equity * 25.0f;                      // total assets x 10
  f[10] = equity * 12.0f;
  f[11] = equity * 8.0f;
  f[13] = equity * 2.0f;
  f[14] = equity * 10.0f;
  f[15] = equity * 5.0f;
  f[16] = equity * 3.0f;
  f[18] = equity * 10.0f;
  f[19] = equity * 6.0f;                      // main revenue
  f[20] = equity * 1.2f;                      // main profit
  f[21] = equity * 0.1f;
  f[27] = equity * 1.0f;                      // total profit
  f[29] = equity * 0.8f;                      // net profit
  f[30] = equity * 2.0f;
  // With the example above, net assets per share are 250000 / 100000 = 2.5 and earnings per share
  // are 0.08 × 2.5 = 0.2.
  f[32] = equity * 0.08f / total;             // earnings per share
  f[33] = equity / total;                     // net assets per share
  f[17] = 0.3f * f[33];
  f[31] = 0.2f * f[33];
  f[35] = 40.0f;
  f[36] = 8.0f;
}

namespace {

// Padding counts GBK bytes, and a Chinese character is two bytes and two columns wide. Labels
// already longer than 20 bytes are left as they are.
std::string Row(const char* labelUtf8, double value, const char* format) {
  // The label column is 20 display columns wide (a Chinese character takes two).
  std::string label = zv::Utf8ToGbk(labelUtf8);
  while (label.size() < 20) label += ' ';
  char cell[32];
  std::snprintf(cell, sizeof cell, format, value);
  return label + zv::Utf8ToGbk("│") + cell + zv::Utf8ToGbk("│") + "\r\n";
}

}  // namespace

std::string F10Text(const Security& s) {
  float f[37];
  FinanceFigures(s, f);
  const bool bShare = s.kind == 2 || s.kind == 5;
  const std::string year = zv::Utf8ToGbk("│2026-12-31│");
  std::string t = zv::Utf8ToGbk("博经闻 上市公司资料 ") + s.code + "\r\n\r\n";
  t += zv::Utf8ToGbk("一、公司概况\r\n");
  t += zv::Utf8ToGbk("股票代码：") + s.code + zv::Utf8ToGbk("    股票简称：") + s.name + "\r\n";
  t += zv::Utf8ToGbk("本资料由测试服务器按代码生成，所有数字均为虚构，仅供演示。\r\n\r\n");
  t += zv::Utf8ToGbk("二、股本结构情况\r\n");
  t += zv::Utf8ToGbk("名称＼年度          ") + year + "\r\n";
  t += Row("总股本(万股)", f[0], "%10.2f");
  t += Row("国家股(万股)", f[1], "%10.2f");
  t += Row("法人股(万股)", f[3], "%10.2f");
  t += Row(bShare ? "Ｂ股(万股)" : "流通Ａ股(万股)", bShare ? f[4] : f[6], "%10.2f");
  t += Row("每股净值(元)", f[33], "%10.2f");
  t += "\r\n";
  t += zv::Utf8ToGbk("三、资产负债表\r\n");
  // The record holds amounts in 1000 yuan, so dividing by 10 gives the 10000-yuan unit of the
  // labels.
  t += Row("总资产(万元)", f[9] / 10.0, "%12.2f");
  t += Row("流动资产(万元)", f[10] / 10.0, "%12.2f");
  t += Row("股东权益(万元)", f[18] / 10.0, "%12.2f");
  t += Row("股东权益比率(％)", f[35], "%10.2f");
  t += "\r\n";
  t += zv::Utf8ToGbk("四、利润及利润分配表\r\n");
  t += Row("主营业务收入(万元)", f[19] / 10.0, "%12.2f");
  t += Row("主营业务利润(万元)", f[20] / 10.0, "%12.2f");
  t += Row("利润总额(万元)", f[27] / 10.0, "%12.2f");
  t += Row("净利润(万元)", f[29] / 10.0, "%12.2f");
  t += Row("每股收益(元)", f[32], "%10.3f");
  t += "\r\n";
  return t;
}

// Errors from create_directories are ignored. A folder that cannot be made shows up as the write
// failing, which returns -1 and leaves the files already written in place.
int WriteF10Texts(const SyntheticMarket& market, const std::string& root) {
  int written = 0;
  for (const Security& s : market.Securities()) {
    if (!HasFinance(s)) continue;
    const std::filesystem::path dir =
        std::filesystem::path(root) / "data" / (s.market == MARKET_SH ? "sh" : "sz") / "f10";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::ofstream out(dir / (s.code + ".TXT"), std::ios::binary | std::ios::trunc);
    const std::string text = F10Text(s);
    if (!out.write(text.data(), static_cast<std::streamsize>(text.size()))) return -1;
    ++written;
  }
  return written;
}

}  // namespace zvserver
