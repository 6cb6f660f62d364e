/*
 * Builds one process-wide Tables object on first use and answers lookups against it: a
 * word-to-code keyword map, a code-to-argument-count map and a class for each of the 256 byte
 * values. Every lookup and AddUserFunction calls BuildKeywordTables first, so callers need no
 * setup order, and the built flag makes later calls return at once. Keywords come from kWords,
 * then the funclib table, then kExtFuncs. emplace keeps the first entry for a repeated name, so
 * earlier sources win. ParsePeriodName and BlankFormularComments work on raw text and never touch
 * the tables.
 */
#include "formula/formularlang.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "formula/funclib.h"

namespace {

// One spelling and its code; several spellings can share a code, as "o" and "open" both give 9521.
struct Word {
  const char* text;
  int code;
};

// Operators, punctuation, logical words, drawing words and data words.
const Word kWords[] = {
    {"*", 6001}, {"/", 6002}, {"*-", 6003}, {"/-", 6004}, {"+", 5001}, {"-", 5002},
    {">", 4001}, {"<", 4002}, {">=", 4005}, {"<=", 4006}, {"=", 4008}, {"!=", 4009},
    {"<>", 4009}, {"><", 4009}, {"and", 3001}, {"or", 2001}, {":", 1001}, {":=", 1002},
    {"(", 9001}, {")", 9002}, {",", 9005},
    {"volstick", 9010}, {"stick", 9011}, {"circledot", 9012}, {"pointdot", 9012},
    {"linestick", 9013}, {"crossdot", 9014}, {"colorstick", 9015}, {"buycase", 9016},
    {"sellcase", 9017}, {"colorred", 9100}, {"colorgreen", 9101}, {"colorblue", 9102},
    {"coloryellow", 9103}, {"colororange", 9104}, {"colorpurple", 9105},
    {"colorblack", 9106}, {"colorwhite", 9107}, {"colormagenta", 9108}, {"colorcyan", 9109},
    {"linethick1", 9300}, {"linethick2", 9301}, {"linethick3", 9302}, {"linethick4", 9303},
    {"linethick5", 9304}, {"linethick6", 9305}, {"linethick7", 9306}, {"linedot", 9350},
    {"open", 9521}, {"o", 9521}, {"close", 9522}, {"c", 9522}, {"high", 9523}, {"h", 9523},
    {"low", 9524}, {"l", 9524}, {"advance", 9525}, {"weekday", 9526}, {"day", 9527},
    {"month", 9528}, {"year", 9529}, {"hour", 9530}, {"minute", 9531}, {"amount", 9532},
    {"vol", 9533}, {"volume", 9533}, {"v", 9533}, {"isup", 9534}, {"isdown", 9535},
    {"isequal", 9536}, {"decline", 9537}, {"capital", 9538}, {"indexo", 9541},
    {"indexc", 9542}, {"indexh", 9543}, {"indexl", 9544}, {"indexv", 9545},
    {"indexa", 9546}, {"indexdec", 9547}, {"indexadv", 9548}, {"buyvol", 9550},
    {"sellvol", 9551}, {"isbuyorder", 9552}, {"activebuyvol", 9553},
    {"activesellvol", 9554}, {"time", 9560}, {"date", 9561}, {"volunit", 9580},
};

// The extended functions EXT_FIRST..EXT_LAST in code order (names in funccodes.h), with their argument counts.
struct ExtFunc {
  const char* name;
  int args;
};
// Entry i gets code EXT_FIRST + i, so "beeline" is 8400 and "range" is 8463 (EXT_LAST), and the
// order must match funccodes.h.
const ExtFunc kExtFuncs[64] = {
    {"beeline", 5},     {"radial", 5},         {"wirebar", 5},      {"backset", 2},
    {"barscount", 1},   {"barslast", 1},       {"barssince", 1},    {"dma", 2},
    {"hhvbars", 2},     {"llvbars", 2},        {"zig2", 2},         {"peak2", 3},
    {"peakbars2", 3},   {"trough2", 3},        {"troughbars2", 3},  {"forcast", 2},
    {"slope", 2},       {"upward", 2},         {"downward", 2},     {"slowupcross", 3},
    {"slowdowncross", 3}, {"floatpercent", 1}, {"floattype", 1},    {"valueday", 3},
    {"selfadd", 3},     {"sin", 1},            {"cos", 1},          {"tan", 1},
    {"asin", 1},        {"acos", 1},           {"atan", 1},         {"backset2", 2},
    {"towervalue", 1},  {"intpart", 1},        {"floatcommerce", 3}, {"reflast", 2},
    {"refbegin", 2},    {"valueaverage", 3},   {"floatcommercetype", 3}, {"zig", 2},
    {"peak", 3},        {"peakbars", 3},       {"trough", 3},       {"troughbars", 3},
    {"winner", 1},      {"cost", 1},           {"drawicon", 3},     {"drawline", 5},
    {"drawtext", 3},    {"extdata", 1},        {"deployref", 4},    {"deploysum", 2},
    {"deploywin", 4},   {"polyline", 2},       {"stickline", 5},    {"setlinewidth", 3},
    {"polylinevalue", 3}, {"polylinetime", 3}, {"between", 3},      {"ceiling", 1},
    {"filter", 2},      {"floor", 1},          {"longcross", 3},    {"range", 3},
};

// The maps are only ever added to, and AddUserFunction can extend them after the build.
struct Tables {
  std::unordered_map<std::string, int> keywords;
  std::unordered_map<int, int> argCounts;
  // Indexed by the byte as unsigned char, so bytes 0x80..0xFF use slots 128..255.
  signed char charClass[256];
  bool built = false;
};

Tables& T() {
  static Tables t;
  return t;
}

}  // namespace

void BuildKeywordTables() {
  Tables& t = T();
  if (t.built) return;
  t.keywords.reserve(300);
  // "<>" and "><" are separate keys, so both reach NE (4009) alongside "!=".
  for (const Word& w : kWords) t.keywords.emplace(w.text, w.code);
  for (int i = 0; i < zv::kFuncTableSize; ++i) {
    t.keywords.emplace(zv::kFuncTable[i].name, zv::kFuncTable[i].code);
    t.argCounts.emplace(zv::kFuncTable[i].code, zv::kFuncTable[i].argCount);
  }
  // Names are matched against lower-cased text, so "SetLineWidth" is entered lower case.
  for (int i = 0; i < 64; ++i) {
    t.keywords.emplace(kExtFuncs[i].name, fcode::EXT_FIRST + i);
    t.argCounts.emplace(fcode::EXT_FIRST + i, kExtFuncs[i].args);
  }
  // operator[] overwrites any earlier entry for "winnertype", unlike the emplace calls above.
  t.keywords["winnertype"] = fcode::F_TROUGHBARS2;

  // Every byte starts as class 4, so letters, GBK bytes and any byte not listed below stay 4; the
  // later lines overwrite only their own bytes.
  std::memset(t.charClass, 4, sizeof(t.charClass));
  t.charClass[(unsigned char)'{'] = 1;
  t.charClass[(unsigned char)'}'] = 1;
  for (char c : std::string(" \t\r\n")) t.charClass[(unsigned char)c] = 2;
  for (char c : std::string("0123456789.")) t.charClass[(unsigned char)c] = 3;
  for (char c : std::string("+-*/><=!:(),")) t.charClass[(unsigned char)c] = 5;
  t.charClass[(unsigned char)'"'] = 6;
  t.charClass[(unsigned char)'\''] = 7;
  // The flag is set last, after all three tables are filled.
  t.built = true;
}

int CharClass(char c) {
  BuildKeywordTables();
  return T().charClass[(unsigned char)c];
}

// Lengths are compared first, then each byte of word is lower-cased as ASCII; the entries are
// already lower case. For example, "Min5" has length 4, matches "min5" and gives 1, while "min"
// matches nothing and gives 0.
int ParsePeriodName(std::string_view word) {
  static const struct {
    const char* w;
    int period;
  } kPeriods[] = {{"hsdata", 25}, {"min1", 35}, {"min5", 1},  {"min15", 2}, {"min30", 3},
                  {"min60", 4},   {"day", 5},   {"week", 6},  {"month", 7}, {"year", 8}};
  for (auto& p : kPeriods) {
    size_t n = std::strlen(p.w);
    if (word.size() != n) continue;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i) {
      char c = word[i];
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
      same = c == p.w[i];
    }
    if (same) return p.period;
  }
  return 0;
}

// The match is exact, with no lower-casing here, and code is left unchanged on a miss.
bool LookupKeyword(std::string_view word, int& code) {
  BuildKeywordTables();
  auto& m = T().keywords;
  auto it = m.find(std::string(word));
  if (it == m.end()) return false;
  code = it->second;
  return true;
}

bool LookupKeywordArgCount(int code, int& count) {
  BuildKeywordTables();
  auto& m = T().argCounts;
  auto it = m.find(code);
  if (it == m.end()) return false;
  count = it->second;
  return true;
}

// Each map keeps an existing entry, so a name that is already taken keeps its old code. The count
// is still entered if the code itself is new.
void AddUserFunction(std::string_view name, int code, int argCount) {
  BuildKeywordTables();
  T().keywords.emplace(std::string(name), code);
  T().argCounts.emplace(code, argCount);
}

// Each "{...}" run, braces included, becomes spaces, so the length and later offsets stay the
// same; for example, "a{x}b" becomes "a   b". IsGbkPairAt needs a following byte, so a lead byte
// in the last position is read as a single byte.
void BlankFormularComments(std::string& text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    if (IsGbkPairAt(text, i)) {
      i += 2;
      continue;
    }
    if (text[i] != '{') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < n) {
      if (IsGbkPairAt(text, j)) {
        j += 2;
        continue;
      }
      if (text[j] == '}') break;
      ++j;
    }
    // Returning is enough here: with no "}" after this point, no later "{" could close either.
    if (j >= n) return;  // an unclosed "{" stays
    for (size_t k = i; k <= j; ++k) text[k] = ' ';
    i = j + 1;
  }
}
