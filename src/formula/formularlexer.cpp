// Lexer and syntax check of one statement.
#include <cstdlib>
#include <string>

#include "formula/formularengine.h"
#include "formula/formularmsg.h"

using namespace fcode;

namespace {

constexpr int kBlankRecordClass = 10;  // outside 0..9: the editor skips it

// The class of the byte at i; both bytes of a double-byte GBK character are names.
int ClassAt(const std::string& s, size_t i) {
  // Callers step over pairs whole, so a trail byte is never looked at alone.
  if (IsGbkPairAt(s, i)) return 4;
  // Lex treats class 1 as rejected, 2 as blank, 3 as part of a number, 4 as part of a name and 5
  // as an operator. Any other class is handled as an opening quote.
  return CharClass(s[i]);
}

// Returns 2 for a GBK pair, so a name is never cut between the two bytes of one character.
size_t StepOf(const std::string& s, size_t i) { return IsGbkPairAt(s, i) ? 2 : 1; }

// Lex sets m_needsHistory when a name resolves to one of these codes or ranges. LoadReference also
// passes the flag up from a referenced formula's probe compile.
bool NeedsHistory(int code) {
  return code == F_EMA || code == F_SMA || (code >= F_BEELINE && code <= F_WIREBAR) ||
         (code >= F_BARSCOUNT && code <= F_BARSSINCE) || (code >= F_ZIG2 && code <= F_TROUGHBARS2) ||
         (code >= F_FLOATPERCENT && code <= F_SELFADD) || code == F_FLOATCOMMERCE;
}

// Reads two hex digits of a colour word's text at position at, giving 0 when fewer than two bytes
// remain. A lowercase letter maps to its code minus 87, so 'f' (102) is 15 and "ff" is 255.
int ParseHexByte(const std::string& text, size_t at) {
  if (text.size() < at + 2) return 0;
  auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : int((unsigned char)c) - 87; };
  return digit(text[at]) * 16 + digit(text[at + 1]);
}

// Saturating truncation of a decimal constant.
int TruncConst(double d) {
  // NaN is the only value unequal to itself and becomes 0. Values beyond the int range are
  // clamped, so 3000000000 becomes 2147483647.
  if (!(d == d)) return 0;
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return -2147483647 - 1;
  return int(d);
}

}  // namespace

// Every checking method returns -1 on success and otherwise the byte or token index given to Fail,
// with the message left in m_errorText.
int CFormularEngine::Fail(const std::string& text, int pos) {
  m_errorText = text;
  return pos;
}

// Appends one token with its byte position. Past MAX_TOKENS the statement fails at that position,
// so callers must return any result other than -1.
int CFormularEngine::Emit(int code, int pos) {
  if (int(m_lexCodes.size()) >= MAX_TOKENS) return Fail(fmsg::kStatementTooLong, pos);
  m_lexCodes.push_back(code);
  m_lexPos.push_back(pos);
  return -1;
}

// Collects (class, absolute position) pairs only while m_recordTokens is set. Adding
// m_statementStart turns a position within the statement into a position within the whole text.
void CFormularEngine::Record(int cls, int pos) {
  if (!m_recordTokens) return;
  // The table serves the editor's colouring only: past its size recording stops.
  if (m_tokenRecordCount >= MAX_TOKEN_RECORDS) return;
  m_tokenRecords.push_back({cls, m_statementStart + pos});
  m_tokenRecordCount = int(m_tokenRecords.size());
}

// Splits one statement into token codes and byte positions, storing constants, references, strings
// and colour words in the engine tables that the codes index. It then copies the tokens into
// m_tokens and hands over to FinishStatement. The first error stops the scan and its position is
// returned.
int CFormularEngine::Lex(const std::string& st) {
  if (m_recordTokens && m_tokenRecords.capacity() == 0) m_tokenRecords.reserve(MAX_TOKEN_RECORDS);
  m_lexCodes.clear();
  m_lexPos.clear();
  const size_t n = st.size();
  size_t p = 0;
  while (p < n) {
    const int at = int(p);
    // The GBK check comes first, so a double-byte character always lexes as part of a name.
    const int cls = ClassAt(st, p);
    if (cls == 1) return Fail(fmsg::kIllegalChar, at);
    // Blanks only separate tokens: each one is recorded for the editor but produces no token.
    if (cls == 2) {
      Record(kBlankRecordClass, at);
      ++p;
      continue;
    }
    if (cls == 3) {
      size_t q = p;
      bool isFloat = false;
      while (p < n && ClassAt(st, p) == 3) isFloat |= st[p++] == '.';
      // The whole run of digits and dots is read by strtod. A run containing a dot becomes a float
      // constant with code FLOAT_BASE plus its table index, so the second float met gets
      // FLOAT_BASE + 1. Any other run becomes an int constant with code INT_BASE plus its index.
      if (p - q > size_t(MAX_NUMBER_LENGTH)) return Fail(fmsg::kNumberTooLong, at);
      double d = std::strtod(st.substr(q, p - q).c_str(), nullptr);
      int r;
      if (isFloat) {
        if (m_floatCount >= MAX_FLOATS) return Fail(fmsg::kTooManyFloats, at);
        m_floatConsts[m_floatCount] = float(d);
        r = Emit(FLOAT_BASE + m_floatCount++, at);
      } else {
        if (m_intCount >= MAX_INTS) return Fail(fmsg::kTooManyInts, at);
        m_intConsts[m_intCount] = TruncConst(d);
        r = Emit(INT_BASE + m_intCount++, at);
      }
      if (r != -1) return r;
      Record(0, at);
      continue;
    }
    // A name runs over name and digit bytes. What follows it decides whether it is a known word, a
    // new definition, a colour word or an error.
    if (cls == 4) {
      size_t q = p;
      while (p < n) {
        int c = ClassAt(st, p);
        if (c != 3 && c != 4) break;
        p += StepOf(st, p);
      }
      // Keeps the end inside the string in case a two-byte step went past the last byte.
      if (p > n) p = n;
      std::string name = st.substr(q, p - q);
      bool first = m_lexCodes.empty();
      // nb looks past blanks for a ':', so "x :=" defines x just as "x:=" does.
      size_t nb = p;
      while (nb < n && ClassAt(st, nb) == 2) ++nb;
      bool colonNext = nb < n && st[nb] == ':';
      int code;
      if (LookupName(name, code)) {
        // A known name in the variable range that starts a statement and is followed by ':' would
        // be defined twice.
        if (first && colonNext && code >= VAR_BASE) return Fail(fmsg::kRedefined, at);
        if (NeedsHistory(code)) m_needsHistory = 1;
        if (int r = Emit(code, at); r != -1) return r;
        Record(3, at);
        continue;
      }
      // An unknown name that starts the statement and is followed by ':' is defined here: ":="
      // registers an intermediate and a bare ':' an output line. The colon itself is lexed on the
      // next pass.
      if (first && colonNext) {
        if (name.size() > size_t(MAX_NAME_LENGTH)) return Fail(fmsg::kNameTooLong, at);
        // A ':' as the last byte leaves no following byte to tell the two forms apart.
        if (nb == n - 1) return Fail(fmsg::kBadEndChar, int(nb));
        if (st[nb + 1] == '=') {
          if (m_varCount >= MAX_VARS) return Fail(fmsg::kTooManyVars, at);
          code = RegisterVar(name);
        } else {
          if (m_lineCount >= MAX_LINES) return Fail(fmsg::kTooManyLines, at);
          code = RegisterLine(name);
        }
        if (int r = Emit(code, at); r != -1) return r;
        Record(2, at);
        // Resumes at the colon, so the blanks before it get no blank records.
        p = nb;
        continue;
      }
      // An unknown eleven-byte name starting with "color" keeps its last six bytes as hex for
      // FinishStatement. For example, "colorff0000" stores "ff0000".
      if (name.size() == 11 && name.compare(0, 5, "color") == 0) {
        if (int(m_colourTexts.size()) >= MAX_COLOURS) return Fail(fmsg::kTooManyColours, at);
        m_colourTexts.push_back(name.substr(5));
        if (int r = Emit(COLOUR_WORD + int(m_colourTexts.size()) - 1, at); r != -1) return r;
        Record(4, at);
        continue;
      }
      return Fail(fmsg::kIllegalName, at);
    }
    if (cls == 5) {
      const char ch = st[p];
      // These five characters may be followed by '=', and '<' and '>' may pair with each other.
      // "==" and pairs such as "<<" fail at their second byte.
      if (ch == '!' || ch == ':' || ch == '<' || ch == '=' || ch == '>') {
        if (p == n - 1) return Fail(fmsg::kIllegalEnd, at);
        const char nx = st[p + 1];
        bool assign = ch == ':';
        if (nx == '=') {
          if (ch == '=') return Fail(fmsg::kIllegalOperator, at + 1);
        } else if (nx == '<' || nx == '>') {
          if (!((ch == '<' && nx == '>') || (ch == '>' && nx == '<')))
            return Fail(fmsg::kIllegalOperator, at + 1);
          // Both "<>" and "><" lex as NE.
          if (int r = Emit(NE, at); r != -1) return r;
          Record(1, at);
          p += 2;
          continue;
        } else if (ch == '!') {
          return Fail(fmsg::kIllegalEnd, at);
        }
        if (assign) {
          // The token before ":=" must be an intermediate, before ":" an output line.
          int prev = m_lexCodes.empty() ? 0 : m_lexCodes.back();
          bool ok = nx == '=' ? (prev >= VAR_BASE && prev < VAR_BASE + MAX_VARS)
                              : (prev >= LINE_BASE && prev < LINE_BASE + MAX_LINES);
          // A colon after a token of the wrong kind fails with the reserved-word message when
          // IsSystemWord accepts that token, and as an invalid variable otherwise. With no
          // previous token, prev is 0.
          if (!ok) return Fail(IsSystemWord(prev) ? fmsg::kReservedWord : fmsg::kBadVariable, at);
        }
        std::string op(1, ch);
        if (nx == '=') op += '=';
        int code = 0;
        LookupKeyword(op, code);
        if (int r = Emit(code, at); r != -1) return r;
        Record(1, at);
        p += op.size();
        continue;
      }
      if (ch == '+' || ch == '-') {
        int prev = m_lexCodes.empty() ? 0 : m_lexCodes.back();
        int sign = ch == '+' ? ADD : SUB;
        // A sign with nothing to its left (statement start, after '(' or ',', or after a code from
        // 1001 to 4008) becomes ZERO followed by the operator. So "-3" lexes as 0 - 3.
        if (prev == 0 || prev == OPEN || prev == COMMA || (prev >= 1001 && prev <= 4008)) {
          if (int r = Emit(ZERO, at); r != -1) return r;
          if (int r = Emit(sign, at); r != -1) return r;
        } else if ((prev == MUL || prev == DIV) && ch == '-') {
          m_lexCodes.back() = prev == MUL ? MUL_NEG : DIV_NEG;
        } else if (int r = Emit(sign, at); r != -1) {
          return r;
        }
        Record(1, at);
        ++p;
        continue;
      }
      int code = 0;
      if (!LookupKeyword(std::string(1, ch), code)) return Fail(fmsg::kIllegalChar, at);
      if (int r = Emit(code, at); r != -1) return r;
      Record(1, at);
      ++p;
      continue;
    }
    // References (6) in double quotes, strings (7) in single quotes.
    const char quote = st[p];
    // Each quote kind drops the other kind's quote character from its text: single quotes vanish
    // inside a reference, double quotes inside a string.
    const char dropped = cls == 6 ? '\'' : '"';
    std::string text;
    size_t j = p + 1;
    while (j < n && st[j] != quote) {
      // A GBK pair is copied whole, so a trail byte equal to the quote cannot close the text
      // early.
      if (IsGbkPairAt(st, j)) {
        text.append(st, j, 2);
        j += 2;
        continue;
      }
      char c = st[j];
      if (c == '{' || c == '}') return Fail(fmsg::kIllegalChar, int(j));
      if (c != dropped) text += c;
      ++j;
    }
    // Reaching the end without a closing quote reports the position of the opening quote.
    if (j >= n) return Fail(cls == 6 ? fmsg::kRefUnclosed : fmsg::kUnclosed, at);
    int code;
    if (cls == 6) {
      if (int(m_refTexts.size()) >= MAX_REFS) return Fail(fmsg::kTooManyRefs, at);
      m_refTexts.push_back(std::move(text));
      code = REF_BASE + int(m_refTexts.size()) - 1;
    } else {
      if (int(m_strings.size()) >= MAX_STRINGS) return Fail(fmsg::kTooManyStrings, at);
      m_strings.push_back(std::move(text));
      code = STRING_BASE + int(m_strings.size()) - 1;
    }
    // The token's position is the first byte after the opening quote. The scan resumes past the
    // closing quote.
    if (int r = Emit(code, at + 1); r != -1) return r;
    Record(4, at);
    p = j + 1;
  }

  // m_tokens keeps one slot past the last token. The 0 sentinel there lets the checks read
  // m_tokens[t + 1] at the last token, and its position is the statement length.
  const int count = int(m_lexCodes.size());
  for (int i = 0; i < count; ++i) {
    m_tokens[i] = m_lexCodes[i];
    m_tokenPos[i] = m_lexPos[i];
  }
  m_tokens[count] = 0;
  m_tokenPos[count] = int(n);
  m_lastToken = count - 1;
  MarkAdvanceDecline();
  return FinishStatement();
}

// Only sets m_usesAdvanceDecline, never clears it, so one statement using these codes marks the
// whole formula.
void CFormularEngine::MarkAdvanceDecline() {
  for (int t = 0; t <= m_lastToken; ++t)
    if (m_tokens[t] == D_ADVANCE || m_tokens[t] == D_DECLINE) m_usesAdvanceDecline = 1;
}

// Gives each non-intermediate statement an output index and turns its drawing words into
// attributes of that index. A statement without ASSIGN_LINE gets an output line named "l" plus its
// index, so index 3 becomes l3, and that line's code and ASSIGN_LINE are put in front of its
// tokens.
int CFormularEngine::FinishStatement() {
  if (m_lastToken < 0) return -1;  // blanks only: nothing to number or name
  ++m_statementIndex;
  bool named = false;
  // A price-bucket function anywhere in the statement (also after its ":") marks the formula
  // as a cost distribution.
  for (int t = 0; t <= m_lastToken; ++t)
    if (m_tokens[t] >= F_DEPLOYREF && m_tokens[t] <= F_DEPLOYWIN) m_usesDeploy = 1;
  for (int t = 0; t <= m_lastToken; ++t) {
    int c = m_tokens[t];
    if (c == ASSIGN_VAR) {
      // An intermediate gives back its index, so only output statements are counted.
      --m_statementIndex;
      return -1;
    }
    if (c == ASSIGN_LINE) {
      named = true;
      break;
    }
  }
  // Saved before tokens move, so the sentinel rewritten below keeps the end of the statement as
  // its position.
  const int endPos = m_tokenPos[m_lastToken + 1];
  if (!named) {
    if (m_lineCount >= MAX_LINES) return Fail(fmsg::kTooManyLines, 0);
    // The prefix adds two tokens, so m_lastToken + 3 tokens must fit in MAX_TOKENS.
    if (m_lastToken + 3 > MAX_TOKENS) return Fail(fmsg::kStatementTooLong, 0);
    int code = RegisterLine("l" + std::to_string(m_statementIndex));
    for (int t = m_lastToken; t >= 0; --t) {
      m_tokens[t + 2] = m_tokens[t];
      m_tokenPos[t + 2] = m_tokenPos[t];
    }
    m_tokens[0] = code;
    m_tokens[1] = ASSIGN_LINE;
    m_tokenPos[0] = m_tokenPos[1] = 0;
    m_lastToken += 2;
  }
  const int k = m_statementIndex;
  if (k >= MAX_LINES) return Fail(fmsg::kTooManyLines, 0);
  m_drawType[k] = 0;
  // Drawing words leave the expression, with the "," before them, and become attributes.
  int w = 0;
  for (int t = 0; t <= m_lastToken; ++t) {
    int c = m_tokens[t];
    if (c < DRAW_FIRST || c > DRAW_LAST) {
      m_tokens[w] = c;
      m_tokenPos[w++] = m_tokenPos[t];
      continue;
    }
    // The ',' that separated a drawing word from the expression goes too. w never passes t, so
    // each token is read before anything is written over it.
    if (w > 0 && m_tokens[w - 1] == COMMA) --w;
    if (c <= 9099) {
      // The draw type is the code minus 9009, with 7 and 8 moved to 107 and 108: 9012 gives 3 and
      // 9016 gives 107.
      int type = c - 9009;
      m_drawType[k] = type == 7 ? 107 : type == 8 ? 108 : type;
    } else if (c <= 9109) {
      static const int kColours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0x0064FF,
                                     0xFF00FF, 0x000000, 0xFFFFFF, 0xFF00FF, 0xFFFF00};
      // Codes 9100 to 9109 index this ten-entry table.
      m_colour[k] = kColours[c - 9100];
    } else if (c >= COLOUR_WORD && c < COLOUR_WORD + MAX_COLOURS) {
      const std::string& hex = m_colourTexts[size_t(c - COLOUR_WORD)];
      int blue = ParseHexByte(hex, 0), green = ParseHexByte(hex, 2), red = ParseHexByte(hex, 4);
      // The six hex digits are read as blue, green and red pairs, so "ff0000" gives 255 * 65536 =
      // 16711680.
      m_colour[k] = red + green * 256 + blue * 65536;
    } else if (c >= 9300 && c <= 9306) {
      // Codes 9300 to 9306 set widths 1 to 7, and 9350 adds 100 to whatever width is already set.
      m_width[k] = c - 9299;
    } else if (c == 9350) {
      m_width[k] += 100;
    }
  }
  m_lastToken = w - 1;
  m_tokens[w] = 0;
  m_tokenPos[w] = endPos;
  return -1;
}

// Scans one operand list from start, with s counting operands minus binary operators seen so far.
// Before each token s must be 0 or 1, and the list must end with s = 1. For "a + b", s goes 1, 0,
// 1; for "a b" it reaches 2 and fails with a missing operator.
int CFormularEngine::CheckOperands(int start, int level) {
  if (start > m_lastToken) {
    // An empty statement passes, but an empty list after a final '(' or ',' lacks an operand.
    if (m_lastToken < 0) return -1;
    m_errorText = fmsg::kMissingOperand;
    return m_lastToken;
  }
  int s = 0, b = level;
  for (int t = start; t <= m_lastToken; ++t) {
    if (s < 0) return Fail(fmsg::kMissingOperand, t);
    if (s > 1) return Fail(fmsg::kMissingOperator, t);
    int c = m_tokens[t];
    // These codes must be followed by '(' (CheckSyntax enforces this), so they add nothing here:
    // their bracket holds the operands.
    if (c >= 8001 && c <= 8799) {
    } else if (c >= REF_BASE && c <= 8899) {
      // A reference counts as an operand only when it is written without arguments.
      if (m_tokens[t + 1] != OPEN) ++s;
    } else if (c == OPEN) {
      ++b;
    } else if (c == CLOSE_BR) {
      --b;
      // Closing back to this list's level, or to level 0, requires exactly one complete operand
      // inside.
      if ((b == 0 || b == level) && s != 1) return Fail(fmsg::kIllegalOperation, t);
    } else if (c == COMMA) {
      // The first comma at any depth ends the scan, because CheckSyntax starts a new scan after
      // each comma.
      if (s == 1) return -1;
      return Fail(fmsg::kIllegalChar, t);
    } else if (c > DRAW_LAST || c == ZERO) {
      ++s;
    } else if (c < 8000) {
      --s;
    }
  }
  if (s == 1 || start == m_lastToken) return -1;
  return Fail(s < 2 ? fmsg::kMissingOperand : fmsg::kMissingOperator, m_lastToken);
}

// Checks bracket balance first, then the whole statement and every list that starts after '(' or
// ',', then each call's argument count. d is the bracket depth where each list starts.
int CFormularEngine::CheckSyntax() {
  int level = 0;
  for (int t = 0; t <= m_lastToken; ++t) {
    if (m_tokens[t] == OPEN) ++level;
    if (m_tokens[t] == CLOSE_BR && --level < 0) return Fail(fmsg::kExtraClose, t);
  }
  // A missing ')' is reported at the sentinel, one past the last token.
  if (level > 0) return Fail(fmsg::kExtraOpen, m_lastToken + 1);
  if (int r = CheckOperands(0, 0); r != -1) return r;
  int d = 0;
  for (int t = 0; t <= m_lastToken; ++t) {
    int c = m_tokens[t];
    if (c == COMMA) {
      if (int r = CheckOperands(t + 1, d); r != -1) return r;
    } else if (c == OPEN) {
      ++d;
      if (int r = CheckOperands(t + 1, d); r != -1) return r;
    } else if (c == CLOSE_BR) {
      --d;
    } else if ((c >= REF_BASE && c <= 8899) || (c >= 8001 && c <= 8799)) {
      bool isRef = c >= REF_BASE;
      int want = 1;
      if (isRef) {
        // A return of 1 from LoadReference means the formula is missing, 2 its line or period, and
        // any other non-zero value a cycle. The formula's parameter count becomes the number of
        // arguments wanted and is kept in m_argCounts for EvalReference.
        std::string text = m_refTexts[size_t(c - REF_BASE)], name, line;
        int argCount = 0, kind = 0, period = 0;
        int r = LoadReference(text, name, line, argCount, kind, period);
        if (r == 1) return Fail(fmsg::kRefMissing, t);
        if (r == 2) return Fail(fmsg::kRefLineMissing, t);
        if (r != 0) return Fail(fmsg::kRefCycle, t);
        m_argCounts[c] = argCount;
        want = argCount;
      } else if (!GetArgCount(c, want)) {
        want = 1;
      }
      if (m_tokens[t + 1] == OPEN) {
        // Counts only the commas at the call's own bracket level, up to the matching ')'. So
        // "f(a,g(b,c))" has one such comma and two arguments.
        int commas = 0, lv = 0;
        for (int u = t + 1; u <= m_lastToken; ++u) {
          int cu = m_tokens[u];
          if (cu == OPEN) {
            ++lv;
          } else if (cu == CLOSE_BR) {
            if (--lv == 0) break;
          } else if (cu == COMMA && lv == 1) {
            ++commas;
          }
        }
        if (commas + 1 != want) return Fail(fmsg::kArgCount, t);
      } else if (isRef) {
        // A reference without brackets records 0 arguments, and EvalReference then uses stored
        // parameter values instead.
        m_argCounts[c] = 0;
      } else {
        return Fail(fmsg::kMissingBracket, t);
      }
    }
  }
  return -1;
}
