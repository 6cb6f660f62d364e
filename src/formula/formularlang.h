#pragma once
// Vocabulary of the formula language: character classes, the process-wide keyword and
// argument-count tables, period words and the code spaces of compiled formulas.
#include <string>
#include <string_view>

#include "formula/funccodes.h"

namespace fcode {
// Operators; precedence = code / 1000.
constexpr int ASSIGN_LINE = 1001;  // ":"
constexpr int ASSIGN_VAR = 1002;   // ":="
constexpr int OR = 2001;
constexpr int AND = 3001;
constexpr int GT = 4001;
constexpr int LT = 4002;
constexpr int GE = 4005;
constexpr int LE = 4006;
constexpr int EQ = 4008;
constexpr int NE = 4009;
constexpr int ADD = 5001;
constexpr int SUB = 5002;
constexpr int MUL = 6001;
constexpr int DIV = 6002;
constexpr int MUL_NEG = 6003;  // "*-"
constexpr int DIV_NEG = 6004;  // "/-"

constexpr int FUNC_FIRST = 8001;
constexpr int FUNC_LAST = 8053;
constexpr int EXT_FIRST = 8400;
constexpr int EXT_LAST = 8463;
constexpr int USER_FIRST = 8464;
constexpr int REF_BASE = 8800;  // + n
constexpr int OPEN = 9001;
constexpr int CLOSE_BR = 9002;
constexpr int COMMA = 9005;
constexpr int ZERO = 9009;  // the zero operand inserted for a sign
constexpr int DRAW_FIRST = 9010;
constexpr int DRAW_LAST = 9498;
constexpr int COLOUR_WORD = 9200;  // + n

// Data words.
constexpr int D_OPEN = 9521, D_CLOSE = 9522, D_HIGH = 9523, D_LOW = 9524, D_ADVANCE = 9525,
              D_WEEKDAY = 9526, D_DAY = 9527, D_MONTH = 9528, D_YEAR = 9529, D_HOUR = 9530,
              D_MINUTE = 9531, D_AMOUNT = 9532, D_VOL = 9533, D_ISUP = 9534, D_ISDOWN = 9535,
              D_ISEQUAL = 9536, D_DECLINE = 9537, D_CAPITAL = 9538, D_INDEXO = 9541,
              D_INDEXADV = 9548, D_BUYVOL = 9550, D_SELLVOL = 9551, D_ISBUYORDER = 9552,
              D_ACTIVEBUYVOL = 9553, D_ACTIVESELLVOL = 9554, D_TIME = 9560, D_DATE = 9561,
              D_VOLUNIT = 9580;

constexpr int VAR_BASE = 10000;     // intermediate variables, 99
constexpr int LINE_BASE = 11000;    // output lines, 64
constexpr int FLOAT_BASE = 12000;   // float constants and parameters, 299
constexpr int INT_BASE = 13000;     // integer constants, 299
constexpr int STRING_BASE = 13500;  // string literals, 20
constexpr int TEMP_BASE = 14000;    // temporaries of the run, 199
constexpr int SHARED_BASE = 14500;  // results of identical calls shared within a run, 199

constexpr int MAX_VARS = 99;
constexpr int MAX_LINES = 64;
constexpr int MAX_FLOATS = 299;
constexpr int MAX_INTS = 299;
constexpr int MAX_STRINGS = 20;
constexpr int MAX_REFS = 99;
constexpr int MAX_COLOURS = 81;
constexpr int MAX_TEMPS = 199;
constexpr int MAX_SHARED = 199;
constexpr int MAX_PARAMS = 8;
constexpr int MAX_TOKENS = 2000;
constexpr int MAX_PROGRAM = 2000;
constexpr int MAX_TOKEN_RECORDS = 8000;
constexpr int MAX_NUMBER_LENGTH = 20;
constexpr int MAX_NAME_LENGTH = 36;

inline bool IsSystemWord(int code) { return code >= 8000 && code <= 9900; }
}  // namespace fcode

// Fills the three process-wide tables on the first call; later calls do nothing.
void BuildKeywordTables();
// The class 1..7 of one byte; 4 for a byte not in the table.
int CharClass(char c);
// KlinePeriod of a period word ("day", "min5", ...), ignoring case; 0 for other text.
int ParsePeriodName(std::string_view word);

// Process-wide keyword map (word -> code) and argument-count map (code -> count).
bool LookupKeyword(std::string_view word, int& code);
bool LookupKeywordArgCount(int code, int& count);
// Enters a user function of a derived engine into both maps; a second entry changes nothing.
void AddUserFunction(std::string_view name, int code, int argCount);

// Blanks every "{...}" pair from the start (no nesting); a "{" without a later "}" stays.
// Double-byte GBK characters are stepped over whole, so a trail byte is never a brace.
void BlankFormularComments(std::string& text);

// True when the byte at text[i] starts a double-byte GBK character.
inline bool IsGbkPairAt(std::string_view text, size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  return c >= 0x81 && c <= 0xFE && i + 1 < text.size();
}
