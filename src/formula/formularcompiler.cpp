// Statements to one postfix program.
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "formula/formularengine.h"
#include "formula/formularmsg.h"
#include "platform/services.h"

using namespace fcode;

void CFormularEngine::Compile() {
  m_statementStart = 0;
  if (m_barCount == 0) return;
  CompileProgram();
}

void CFormularEngine::CompileProgram() {
  m_statementStart = 0;
  m_programEnd = -1;
  m_errorPos = -1;
  m_statementIndex = -1;
  m_stack.Clear();
  std::string buf;
  const std::string& src = m_source;
  const size_t n = src.size();
  size_t s = 0;
  for (size_t i = 0; i < n; ++i) {
    const char ch = src[i];
    buf += ch;
    if (ch != ';' && i != n - 1) continue;
    if (buf == ";") {
      m_errorPos = int(i);
      m_errorText = fmsg::kIllegalChar;
      break;
    }
    if (buf.back() == ';') buf.pop_back();
    int r = Lex(buf);
    if (r != -1) {
      m_errorPos = int(s) + r;
      break;
    }
    r = CheckSyntax();
    if (r != -1) {
      m_errorPos = int(s) + m_tokenPos[r];
      break;
    }
    ToPostfix(0, m_lastToken);
    // The stack's head is the last push: popping gives right part, left part, operator.
    bool full = false;
    for (;;) {
      int code = m_stack.Pop();
      if (m_programEnd + 1 >= MAX_PROGRAM) {
        full = true;
        break;
      }
      m_program[++m_programEnd] = code;
      if (code == 0) break;
    }
    if (full) {
      m_stack.Clear();
      m_errorPos = int(s);
      m_errorText = fmsg::kProgramTooLong;
      break;
    }
    --m_programEnd;
    buf.clear();
    s = i + 1;
    m_statementStart = int(s);
  }
  if (m_programEnd + 1 <= MAX_PROGRAM) m_program[m_programEnd + 1] = 0;
  for (int i = 0; i < m_lineCount; ++i) {
    if (ParsePeriodName(m_lineNames[size_t(i)]) != 0) {
      m_errorPos = 0;
      m_errorText = fmsg::kPeriodName;
      break;
    }
  }
  m_compiledLines = m_lineCount;
  if (m_errorPos == -1) FuseStatements();
  if (m_errorPos == -1) ShareCalls();
}

void CFormularEngine::ShareCalls() {
  m_shareSlot.clear();
  m_shareLines.clear();
  m_shareDone.clear();
  m_shareRc.clear();
  const int* p = m_program;
  // Where each variable or line is assigned: an operand is the same at two calls only once
  // its statement has run (a name is assigned once; one never assigned is an outside series).
  std::map<int, int> assignedAt;
  for (int pc = 1; pc <= m_programEnd; ++pc)
    if ((p[pc] == ASSIGN_LINE || p[pc] == ASSIGN_VAR) && !assignedAt.count(p[pc - 1])) assignedAt[p[pc - 1]] = pc;
  auto plain = [&](int c, int pc) {
    if ((c >= 9500 && c < 9600) || c == ZERO) return true;  // data words, the zero operand
    if (IsLiteral(c)) return true;
    if ((c >= VAR_BASE && c < VAR_BASE + m_varCount) || (c >= LINE_BASE && c < LINE_BASE + m_lineCount)) {
      auto it = assignedAt.find(c);
      return it == assignedAt.end() || it->second < pc;
    }
    return false;
  };
  std::vector<int> keyOf(size_t(m_programEnd + 1), -1);
  // Each literal has its own code: equal values are the same operand.
  auto operandKey = [this](int c) -> int64_t {
    if (!IsLiteral(c)) return c;
    const float v = c >= INT_BASE ? float(m_intConsts[c - INT_BASE]) : m_floatConsts[c - FLOAT_BASE];
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (int64_t(1) << 40) | bits;
  };
  std::map<std::array<int64_t, 4>, int> keys;
  std::vector<int> uses;
  for (int pc = 0; pc <= m_programEnd; ++pc) {
    const int code = p[pc];
    if (code == F_FUSED_EMA_PAIR) {  // its operands and second "ema" are its own
      pc += 3;
      continue;
    }
    if (code < FUNC_FIRST || code > FUNC_LAST) continue;
    const zv::FuncInfo* f = zv::FindFuncInfo(code);
    if (!f || f->argCount > 3 || pc < f->argCount) continue;
    std::array<int64_t, 4> key = {code, 0, 0, 0};
    bool ok = true;
    for (int a = 0; a < f->argCount && ok; ++a) {
      key[size_t(a + 1)] = operandKey(p[pc - 1 - a]);
      ok = plain(p[pc - 1 - a], pc);
    }
    if (!ok) continue;
    auto [it, added] = keys.emplace(key, int(uses.size()));
    if (added) uses.push_back(0);
    ++uses[size_t(it->second)];
    keyOf[size_t(pc)] = it->second;
  }
  std::vector<int> slotOfKey(uses.size(), -1);
  int slots = 0;
  for (size_t k = 0; k < uses.size(); ++k)
    if (uses[k] > 1 && slots < MAX_SHARED) slotOfKey[k] = slots++;
  if (slots == 0) return;
  m_shareSlot.assign(size_t(m_programEnd + 1), -1);
  for (int pc = 0; pc <= m_programEnd; ++pc)
    if (keyOf[size_t(pc)] >= 0) m_shareSlot[size_t(pc)] = int16_t(slotOfKey[size_t(keyOf[size_t(pc)])]);
  for (int s = 0; s < slots; ++s) m_shareLines.emplace_back(new CFormularLine);
  m_shareDone.assign(size_t(slots), 0);
  m_shareRc.assign(size_t(slots), FORMULAR_OK);
}

void CFormularEngine::FuseStatements() {
  auto isConst = [this](int c) {
    return (c >= FLOAT_BASE && c < FLOAT_BASE + m_floatCount) || (c >= INT_BASE && c < INT_BASE + m_intCount);
  };
  const int* p = m_program;
  for (int pc = 0; pc <= m_programEnd; ++pc) {
    const int code = p[pc];
    // Two independent "ema": the second's arguments are plain operands.
    if (code == F_EMA && pc + 3 <= m_programEnd && p[pc + 1] >= ZERO && p[pc + 2] >= ZERO &&
        p[pc + 3] == F_EMA) {
      m_program[pc] = F_FUSED_EMA_PAIR;
      pc += 3;
      continue;
    }
    // "x: sma(...); y: sma(x, n, m)" with constant periods: the program reads
    // sma, x, assign, m, n, x, sma.
    const bool assigned =
        pc + 6 <= m_programEnd &&
        ((p[pc + 2] == ASSIGN_LINE && p[pc + 1] >= LINE_BASE && p[pc + 1] < LINE_BASE + m_lineCount) ||
         (p[pc + 2] == ASSIGN_VAR && p[pc + 1] >= VAR_BASE && p[pc + 1] < VAR_BASE + m_varCount));
    if (code == F_SMA && assigned && isConst(p[pc + 3]) && isConst(p[pc + 4]) && p[pc + 5] == p[pc + 1] &&
        p[pc + 6] == F_SMA) {
      m_program[pc] = F_FUSED_SMA_CHAIN;
      m_program[pc + 6] = F_FUSED_SMA_SECOND;
      pc += 6;
    }
  }
}

int CFormularEngine::GetReferenceArgCount(int code) {
  auto it = m_argCounts.find(code);
  if (it != m_argCounts.end()) return it->second;
  zv::Prompt().Ask(fmsg::kRefArgCount, "", zv::PB_OK, zv::PI_WARNING);
  return 0;
}

void CFormularEngine::ToPostfix(int first, int last) {
  if (last < first) return;
  // Strip brackets that enclose the whole range.
  while (m_tokens[first] == OPEN && m_tokens[last] == CLOSE_BR && first < last) {
    int level = 0;
    bool together = true;
    for (int t = first; t < last; ++t) {
      if (m_tokens[t] == OPEN) ++level;
      if (m_tokens[t] == CLOSE_BR) --level;
      if (level <= 0) {
        together = false;
        break;
      }
    }
    if (!together) break;
    ++first;
    --last;
    if (first == last) {
      m_stack.Push(m_tokens[first]);
      return;
    }
    if (last < first) return;
  }
  // The rightmost token of the lowest precedence at bracket level 0 splits.
  int level = 0, best = 10, split = -1;
  for (int t = first; t <= last; ++t) {
    int c = m_tokens[t];
    bool consider;
    if (c == OPEN) {
      consider = level == 0;
      ++level;
    } else if (c == CLOSE_BR) {
      --level;
      consider = level == 0;
    } else {
      consider = level == 0;
    }
    if (consider && c / 1000 <= best) {
      best = c / 1000;
      split = t;
    }
  }
  if (first == last) {
    m_stack.Push(m_tokens[first]);
    return;
  }
  if (split < 0) return;
  const int sc = m_tokens[split];
  auto part = [this](int a, int b) {
    if (a == b) {
      m_stack.Push(m_tokens[a]);
    } else if (a < b) {
      ToPostfix(a, b);
    }
  };
  if (sc >= 8001 && sc <= 8898) {
    m_stack.Push(sc);
    int count;
    if (sc >= REF_BASE) {
      count = GetReferenceArgCount(sc);
    } else if (!GetArgCount(sc, count)) {
      count = 1;
    }
    if (split + 1 > last || m_tokens[split + 1] != OPEN) return;
    int t = split + 2;
    for (int a = 0; a < count && t <= last; ++a) {
      int lv = 0, e = t;
      for (; e <= last; ++e) {
        int c = m_tokens[e];
        if (c == OPEN) ++lv;
        if (c == CLOSE_BR && lv-- == 0) break;
        if (c == COMMA && lv == 0) break;
      }
      part(t, e - 1);
      t = e + 1;
    }
    return;
  }
  if (sc >= 8000) return;
  m_stack.Push(sc);
  part(first, split - 1);
  part(split + 1, last);
}
