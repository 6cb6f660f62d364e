// Statements to one postfix program.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "formula/formularengine.h"
#include "formula/formularmsg.h"
#include "formula/funclib.h"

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
    m_badReferenceToken = -1;
    ToPostfix(0, m_lastToken);
    if (m_badReferenceToken >= 0) {
      m_stack.Clear();
      m_errorPos = int(s) + m_tokenPos[m_badReferenceToken];
      m_errorText = fmsg::kRefArgCount;
      break;
    }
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
  // Sharing is for runs: an engine that only compiles (colouring, checks, line names) skips it.
  m_shareSlot.clear();
  m_shareLines.clear();
  m_shareDone.clear();
  m_shareRc.clear();
  m_flat.clear();
  m_sharePending = m_errorPos == -1 && m_shareCalls;
}

void CFormularEngine::BuildFlatPlan() {
  m_flat.clear();
  m_flatLiterals.clear();
  m_flatGroups.clear();
  const int end = m_programEnd;
  if (end < 0) return;
  std::vector<uint8_t> shareSeen(m_shareLines.size(), 0);
  // The run's stack, word by word: an operand is a code or the slot of a step's result.
  std::vector<FlatArg> stack;
  std::vector<FlatStep> steps;
  std::vector<FlatLiteral> literals;
  std::map<int, int> literalOf;
  std::vector<int> freeSlots;
  int slots = 0, held = 0;  // held: results on the stack, the stack run's temporaries
  auto pop = [&](FlatStep& step, int n) {
    if (int(stack.size()) < n) return false;
    for (int i = 0; i < n; ++i) {
      step.arg[i] = stack.back();
      stack.pop_back();
      held -= step.arg[i].slot >= 0;
    }
    step.n = n;
    return true;
  };
  // The slots of the operands taken are freed once the result's is chosen: a step never
  // writes into a line it reads.
  auto release = [&](const FlatStep& step) {
    for (int i = 0; i < step.n; ++i)
      if (step.arg[i].slot >= 0) freeSlots.push_back(step.arg[i].slot);
  };
  auto result = [&](FlatStep& step) {
    // The stack's run stops on a full temporary table: such a program keeps that run.
    if (held >= MAX_TEMPS) return false;
    if (freeSlots.empty()) {
      step.out = slots++;
    } else {
      step.out = freeSlots.back();
      freeSlots.pop_back();
    }
    release(step);
    stack.push_back({0, step.out, -1});
    ++held;
    return true;
  };
  for (int pc = 0; pc <= end; ++pc) {
    // The two "sma" of a pair stay flat only where a group takes them both.
    const bool paired = m_program[pc] == F_FUSED_SMA_PAIR_FIRST || m_program[pc] == F_FUSED_SMA_PAIR_SECOND;
    const int code = paired ? F_SMA : m_program[pc];
    FlatStep step;
    step.code = code;
    step.paired = paired;
    if (code >= ZERO) {
      // Temporaries and shared results are the run's own codes.
      if (code >= TEMP_BASE) return;
      int literal = -1;
      if (IsLiteral(code)) {
        auto [it, added] = literalOf.emplace(code, int(literals.size()));
        if (added) {
          literals.emplace_back();
          literals.back().value = code < INT_BASE ? m_floatConsts[code - FLOAT_BASE] : float(m_intConsts[code - INT_BASE]);
          literals.back().line.reset(new CFormularLine);
        }
        literal = it->second;
      }
      stack.push_back({code, -1, literal});
      continue;
    }
    if (code == ASSIGN_LINE || code == ASSIGN_VAR) {
      if (stack.empty() || stack.back().slot >= 0) return;
      step.out = stack.back().code;
      stack.pop_back();
      if (!pop(step, 1)) return;
      release(step);
      steps.push_back(step);
      continue;
    }
    int n = 0;
    if ((code >= OR && code <= NE) || (code >= ADD && code <= DIV_NEG)) {
      n = 2;
    } else if (code >= FUNC_FIRST && code <= FUNC_LAST) {
      const zv::FuncInfo* info = zv::FindFuncInfo(code);
      if (!info) continue;  // the stack's run passes over it
      // The market-data functions read the stock's tables and may stop before their operands.
      if (code >= F_BIDPRICE && code <= F_DYNAINFO) return;
      // More than three operands: the stack's run takes three and the kernel refuses them.
      if (info->argCount > 3) return;
      n = info->argCount;
    } else {
      return;  // references, outside functions and fused statements keep the stack
    }
    if (!pop(step, n)) return;
    const int share = m_shareSlot.empty() ? -1 : m_shareSlot[size_t(pc)];
    if (share >= 0 && shareSeen[size_t(share)]) {
      // A call computed before in the run: its result is taken (its operands are leaves).
      for (int i = 0; i < n; ++i)
        if (step.arg[i].slot >= 0) return;
      stack.push_back({SHARED_BASE + share, -1, -1});
      continue;
    }
    if ((code == F_MA || code == F_SUM) && step.arg[1].literal >= 0)
      step.window = std::max(0, zv::TruncToInt(literals[size_t(step.arg[1].literal)].value));
    if (!result(step)) return;
    if (share >= 0) {
      // The first: its result moves to the shared line, read by code from then on.
      shareSeen[size_t(share)] = 1;
      step.share = share;
      stack.back() = {SHARED_BASE + share, -1, -1};
      freeSlots.push_back(step.out);
      --held;
    }
    steps.push_back(step);
  }
  if (!stack.empty() || steps.empty()) return;
  m_flatGroups.clear();
  GroupFlatSteps(steps, literals);
  for (const FlatStep& s : steps)
    if (s.paired) {
      m_flatGroups.clear();
      return;
    }
  // An ema of a code with a literal period keeps the code's line only for a later step reading it.
  auto reads = [](const FlatStep& t, int code) {
    for (int i = 0; i < t.n; ++i)
      if (t.arg[i].slot < 0 && t.arg[i].literal < 0 && t.arg[i].code == code) return true;
    return false;
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    FlatStep& s = steps[i];
    if (s.code != F_EMA || s.group >= 0 || s.n != 2 || s.arg[0].slot >= 0 || s.arg[0].literal >= 0 ||
        s.arg[1].slot >= 0 || s.arg[1].literal < 0)
      continue;
    const int code = s.arg[0].code;
    bool later = false;
    for (size_t j = i + 1; j < steps.size() && !later; ++j) {
      const FlatStep& t = steps[j];
      if (t.group < 0) {
        later = reads(t, code);
        continue;
      }
      const FlatGroup& g = m_flatGroups[size_t(t.group)];
      later = g.x == code || g.a == code || g.b == code;
      for (const FlatStep& u : g.steps) later = later || reads(u, code);
    }
    s.keepWord = later;
  }
  while (int(m_flatSlots.size()) < slots) m_flatSlots.emplace_back(new CFormularLine);
  m_flat = std::move(steps);
  m_flatLiterals = std::move(literals);
}

namespace {
// The quotient steps[j] of a ratio group times a literal in the next step: the plan's factor and
// its side, and true.
template <class Steps, class Literals>
bool ScaleQuotient(const Steps& steps, const Literals& literals, size_t j, zv::SmaRatioPlan& p) {
  if (j + 1 >= steps.size() || steps[j + 1].code != MUL || steps[j + 1].share >= 0) return false;
  const auto& mul = steps[j + 1];
  for (int side = 0; side < 2; ++side) {
    const auto& k = mul.arg[1 - side];
    if (mul.arg[side].slot != steps[j].out || k.slot >= 0 || k.literal < 0) continue;
    p.scaled = true;
    p.kLeft = side == 1;
    p.k = literals[size_t(k.literal)].value;
    return true;
  }
  return false;
}
}  // namespace

void CFormularEngine::GroupFlatSteps(std::vector<FlatStep>& steps, const std::vector<FlatLiteral>& literals) {
  auto isLiteral = [](const FlatArg& a) { return a.slot < 0 && a.literal >= 0; };
  auto isCode = [](const FlatArg& a) { return a.slot < 0 && a.literal < 0; };
  auto value = [&literals](const FlatArg& a) { return literals[size_t(a.literal)].value; };
  // Steps that read a code, or assign it: the plan's and those of the groups made so far.
  auto count = [&](auto of) {
    int n = 0;
    for (const FlatStep& s : steps) n += of(s);
    for (const FlatGroup& g : m_flatGroups)
      for (const FlatStep& s : g.steps) n += of(s);
    return n;
  };
  auto readers = [&count](int code) {
    return count([code](const FlatStep& s) {
      int n = 0;
      for (int i = 0; i < s.n; ++i) n += s.arg[i].slot < 0 && s.arg[i].code == code;
      return n;
    });
  };
  auto writers = [&count](int code) {
    return count(
        [code](const FlatStep& s) { return int((s.code == ASSIGN_LINE || s.code == ASSIGN_VAR) && s.out == code); });
  };
  for (size_t j = 0; j < steps.size(); ++j) {
    if (j < 2) continue;
    // Steps j - 4 .. j: abs(x) or max(x, floor), its sma, the other term, its sma, their quotient.
    const FlatStep& div = steps[j];
    if (div.code != DIV || div.share >= 0 || div.arg[0].slot < 0 || div.arg[1].slot < 0) continue;
    if (j < 4) {
      GroupSmaTerms(steps, literals, j);
      continue;
    }
    struct Term {
      bool isAbs = false;
      float floor = 0.0f;
      int n = 0, m = 0, out = -1;
    } t[2];
    int x = 0;
    bool ok = true;
    for (int k = 0; k < 2 && ok; ++k) {
      const FlatStep& u = steps[j - 4 + size_t(2 * k)];
      const FlatStep& sma = steps[j - 3 + size_t(2 * k)];
      ok = u.share < 0 && sma.share < 0 && sma.code == F_SMA && sma.arg[0].slot == u.out && isLiteral(sma.arg[1]) &&
           isLiteral(sma.arg[2]) && isCode(u.arg[0]) && (k == 0 || u.arg[0].code == x) &&
           (u.code == F_ABS || (u.code == F_MAX && isLiteral(u.arg[1])));
      if (!ok) break;
      x = u.arg[0].code;
      t[k].isAbs = u.code == F_ABS;
      if (!t[k].isAbs) t[k].floor = value(u.arg[1]);
      t[k].n = zv::TruncToInt(value(sma.arg[1]));
      t[k].m = zv::TruncToInt(value(sma.arg[2]));
      t[k].out = sma.out;
    }
    if (!ok) {
      GroupSmaTerms(steps, literals, j);
      continue;
    }
    int top;
    if (div.arg[0].slot == t[0].out && div.arg[1].slot == t[1].out) top = 0;
    else if (div.arg[0].slot == t[1].out && div.arg[1].slot == t[0].out) top = 1;
    else continue;
    FlatGroup g;
    g.x = x;
    zv::SmaRatioPlan& p = g.plan;
    p.absTop = t[top].isAbs, p.floorTop = t[top].floor, p.n1 = t[top].n, p.m1 = t[top].m;
    p.absBottom = t[1 - top].isAbs, p.floorBottom = t[1 - top].floor, p.n2 = t[1 - top].n, p.m2 = t[1 - top].m;
    size_t from = j - 4, to = j;
    if (ScaleQuotient(steps, literals, j, p)) to = j + 1;
    // x the difference the step before shares with the two terms alone.
    if (from >= 1) {
      const FlatStep& sub = steps[from - 1];
      if (sub.code == SUB && sub.share >= 0 && x == SHARED_BASE + sub.share && readers(x) == 2 && isCode(sub.arg[0]) &&
          isCode(sub.arg[1])) {
        g.a = sub.arg[0].code;
        g.b = sub.arg[1].code;
        --from;
        // b a variable of a's lagged values, assigned right before and read by the difference alone.
        if (from >= 2) {
          const FlatStep& set = steps[from - 1];
          const FlatStep& ref = steps[from - 2];
          if (set.code == ASSIGN_VAR && set.out == g.b && set.arg[0].slot == ref.out && ref.code == F_REF &&
              ref.share < 0 && isCode(ref.arg[0]) && ref.arg[0].code == g.a && isLiteral(ref.arg[1]) &&
              readers(g.b) == 1 && writers(g.b) == 1 && zv::TruncToInt(value(ref.arg[1])) >= 1) {
            g.lag = zv::TruncToInt(value(ref.arg[1]));
            g.b = 0;
            from -= 2;
          }
        }
      }
    }
    FlatStep step;
    step.code = steps[to].code;
    step.out = steps[to].out;
    step.group = int(m_flatGroups.size());
    g.steps.assign(steps.begin() + std::ptrdiff_t(from), steps.begin() + std::ptrdiff_t(to) + 1);
    m_flatGroups.push_back(std::move(g));
    steps.erase(steps.begin() + std::ptrdiff_t(from), steps.begin() + std::ptrdiff_t(to) + 1);
    steps.insert(steps.begin() + std::ptrdiff_t(from), step);
    j = from;
  }
}

bool CFormularEngine::GroupSmaTerms(std::vector<FlatStep>& steps, const std::vector<FlatLiteral>& literals, size_t& j) {
  auto isLiteral = [](const FlatArg& a) { return a.slot < 0 && a.literal >= 0; };
  auto value = [&literals](const FlatArg& a) { return literals[size_t(a.literal)].value; };
  const FlatStep& div = steps[j];
  auto smaOf = [&](size_t i) {
    const FlatStep& s = steps[i];
    return s.code == F_SMA && s.share < 0 && s.group < 0 && s.arg[0].slot < 0 && s.arg[0].literal < 0 &&
           isLiteral(s.arg[1]) && isLiteral(s.arg[2]);
  };
  // The two "sma" right before the quotient, or with one step between that computes a value and
  // never stops the run (deferring the first past it changes nothing).
  size_t first = j - 2;
  if (!smaOf(j - 1)) return false;
  if (!smaOf(j - 2)) {
    if (j < 3) return false;
    const int c = steps[j - 2].code;
    const bool passive = steps[j - 2].group < 0 && (c == F_MAX || c == F_MIN || c == F_ABS || (c >= ADD && c <= DIV));
    if (!passive || !smaOf(j - 3)) return false;
    first = j - 3;
  }
  const FlatStep& s1 = steps[first];
  const FlatStep& s2 = steps[j - 1];
  int top;
  if (div.arg[0].slot == s1.out && div.arg[1].slot == s2.out) top = 0;
  else if (div.arg[0].slot == s2.out && div.arg[1].slot == s1.out) top = 1;
  else return false;
  const FlatStep& t = top == 0 ? s1 : s2;
  const FlatStep& b = top == 0 ? s2 : s1;
  FlatGroup g;
  g.terms = true;
  g.top = t.arg[0].code;
  g.bottom = b.arg[0].code;
  zv::SmaRatioPlan& p = g.plan;
  p.n1 = zv::TruncToInt(value(t.arg[1])), p.m1 = zv::TruncToInt(value(t.arg[2]));
  p.n2 = zv::TruncToInt(value(b.arg[1])), p.m2 = zv::TruncToInt(value(b.arg[2]));
  size_t last = j;
  if (ScaleQuotient(steps, literals, j, p)) last = j + 1;
  FlatStep step;
  step.code = steps[last].code;
  step.out = steps[last].out;
  step.group = int(m_flatGroups.size());
  std::vector<FlatStep> rest;
  for (size_t i = 0; i < steps.size(); ++i) {
    const bool in = i == first || (i + 1 >= j && i <= last);
    if (in) g.steps.push_back(steps[i]);
    else rest.push_back(steps[i]);
    if (i == last) rest.push_back(step);
  }
  m_flatGroups.push_back(std::move(g));
  steps = std::move(rest);
  j = first + (first + 3 == j ? 1 : 0);  // the group's step
  return true;
}

void CFormularEngine::ShareCalls() {
  m_shareSlot.clear();
  m_shareLines.clear();
  m_shareDone.clear();
  m_shareRc.clear();
  const int* p = m_program;
  const int end = m_programEnd;
  if (end < 0) return;
  // Where each variable or line is assigned: an operand is the same at two calls only once
  // its statement has run (a name is assigned once; one never assigned is an outside series).
  std::map<int, int> assignedAt;
  for (int pc = 1; pc <= end; ++pc)
    if ((p[pc] == ASSIGN_LINE || p[pc] == ASSIGN_VAR) && !assignedAt.count(p[pc - 1])) assignedAt[p[pc - 1]] = pc;

  // Value numbers: two words of one number give the same series within a run. Leaves are
  // data words, the zero operand, literals by value and names already assigned; a call's
  // number is its code with its operands' numbers. Anything else gets a number of its own.
  struct Value {
    bool leaf = false;
    bool literal = false;
    int args[3] = {-1, -1, -1};
    int uses = 0;
  };
  std::vector<Value> values;
  std::map<std::array<int64_t, 4>, int> numbers;
  auto unique = [&values] {
    values.emplace_back();
    return int(values.size()) - 1;
  };
  auto number = [&](const std::array<int64_t, 4>& key) {
    auto [it, added] = numbers.emplace(key, int(values.size()));
    if (added) values.emplace_back();
    return it->second;
  };
  auto leaf = [&](int c, int pc) {
    int v;
    if ((c >= 9500 && c < 9600) || c == ZERO) {
      v = number({0, c, 0, 0});
    } else if (IsLiteral(c)) {
      const float f = c >= INT_BASE ? float(m_intConsts[c - INT_BASE]) : m_floatConsts[c - FLOAT_BASE];
      uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      v = number({1, bits, 0, 0});
      values[size_t(v)].literal = true;
    } else if ((c >= VAR_BASE && c < VAR_BASE + m_varCount) || (c >= LINE_BASE && c < LINE_BASE + m_lineCount)) {
      auto it = assignedAt.find(c);
      if (it != assignedAt.end() && it->second >= pc) return unique();
      v = number({2, c, 0, 0});
    } else {
      return unique();
    }
    values[size_t(v)].leaf = true;
    return v;
  };
  std::vector<int> valueAt(size_t(end + 1), -1);  // the call's number, at calls that may share
  auto call = [&](int pc, int code, const int* args, int n) {
    std::array<int64_t, 4> key = {code, -1, -1, -1};
    for (int a = 0; a < n; ++a) key[size_t(a + 1)] = args[a];
    const int v = number(key);
    for (int a = 0; a < n; ++a) values[size_t(v)].args[a] = args[a];
    ++values[size_t(v)].uses;
    valueAt[size_t(pc)] = v;
    return v;
  };
  auto isOperator = [](int c) { return (c >= OR && c <= NE) || (c >= ADD && c <= DIV_NEG); };
  auto argCount = [&](int c) {  // of a call that may share; -1 for any other word
    if (isOperator(c)) return 2;
    if (c < FUNC_FIRST || c > FUNC_LAST) return -1;
    const zv::FuncInfo* f = zv::FindFuncInfo(c);
    return f && f->argCount <= 3 ? f->argCount : -1;
  };

  // The run's stack, word by word. A reference takes a count of operands known only in the
  // run: with one in the program, only calls whose operands are the words just before them
  // are compared.
  bool exact = true;
  for (int pc = 0; pc <= end; ++pc)
    if (p[pc] >= REF_BASE && p[pc] <= 8899) exact = false;
  std::vector<int> stack;
  std::vector<int> depthAt(size_t(end + 1), 0), lowAt(size_t(end + 1), 0);  // after the word, after its pops
  std::vector<std::array<int, 3>> smaArgs(size_t(end + 1), {-1, -1, -1});
  int fusedEma = -1;
  for (int pc = 0; pc <= end && exact; ++pc) {
    const int c = p[pc];
    int take = 0, push = 0;
    bool own = true;  // the result gets a number of its own
    if (c >= ZERO) {
      push = 1;
    } else if (c == ASSIGN_LINE || c == ASSIGN_VAR) {
      take = 2;
    } else if (isOperator(c)) {
      take = 2, push = 1, own = false;
    } else if (c >= FUNC_FIRST && c <= FUNC_LAST) {
      const zv::FuncInfo* f = zv::FindFuncInfo(c);
      if (f) take = std::min(f->argCount, 3), push = 1, own = pc == fusedEma || f->argCount > 3;
    } else if (c == F_FUSED_EMA_PAIR) {
      take = 2, push = 1, fusedEma = pc + 3;
    } else if (c == F_FUSED_SMA_CHAIN || c == F_FUSED_SMA_SECOND) {
      take = 3, push = 1;
    } else if (c == F_FUSED_EMA_OF_DIFF || c == F_FUSED_BAR_DIFF || c == F_FUSED_BAR_SCALE) {
      take = 2, push = 1;
    } else if (c >= EXT_FIRST && c <= 8600) {
      GetArgCount(c, take);
      take = std::clamp(take, 0, 10), push = 1;
    }
    if (int(stack.size()) < take) {
      exact = false;
      break;
    }
    int args[10];
    for (int a = 0; a < take; ++a) {
      args[a] = stack.back();
      stack.pop_back();
    }
    lowAt[size_t(pc)] = int(stack.size());
    if (c == F_SMA) smaArgs[size_t(pc)] = {args[0], args[1], args[2]};
    if (push) stack.push_back(c >= ZERO ? leaf(c, pc) : own ? unique() : call(pc, c, args, take));
    depthAt[size_t(pc)] = int(stack.size());
  }
  if (!exact) {
    values.clear();
    numbers.clear();
    std::fill(valueAt.begin(), valueAt.end(), -1);
    for (int pc = 0; pc <= end; ++pc) {
      const int c = p[pc];
      if (c == F_FUSED_EMA_PAIR) {  // its operands and second "ema" are its own
        pc += 3;
        continue;
      }
      const int n = argCount(c);
      if (n < 0 || pc < n) continue;
      int args[3];
      bool plain = true;
      for (int a = 0; a < n && plain; ++a) {
        const int w = p[pc - 1 - a];
        plain = w >= ZERO && values[size_t(args[a] = leaf(w, pc))].leaf;
      }
      if (plain) call(pc, c, args, n);
    }
  }

  // A number used twice gets a slot when its operands are leaves or have slots: a later use
  // then finds its operands' results taken, never computed.
  std::vector<int> slotOf(values.size(), -1);
  int slots = 0;
  for (size_t v = 0; v < values.size() && slots < MAX_SHARED; ++v) {
    const Value& x = values[v];
    if (x.leaf || x.uses < 2) continue;
    bool ready = true;
    for (int a : x.args)
      if (a >= 0 && !values[size_t(a)].leaf && slotOf[size_t(a)] < 0) ready = false;
    if (ready) slotOf[v] = slots++;
  }
  auto slotAt = [&](int pc) { return valueAt[size_t(pc)] >= 0 ? slotOf[size_t(valueAt[size_t(pc)])] : -1; };

  // Two "sma" with literal periods, the first's result left on the stack untouched until the
  // second's turn (no assignment between): the first waits and both run in one pass.
  if (exact) {
    auto literals = [&](int pc) {
      const auto& a = smaArgs[size_t(pc)];
      return a[1] >= 0 && a[2] >= 0 && values[size_t(a[1])].literal && values[size_t(a[2])].literal;
    };
    for (int pc = 0; pc <= end; ++pc) {
      if (p[pc] != F_SMA || slotAt(pc) >= 0 || !literals(pc)) continue;
      int q = pc + 1;
      bool kept = true;
      for (; q <= end && kept; ++q) {
        kept = lowAt[size_t(q)] >= depthAt[size_t(pc)] && p[q] != ASSIGN_LINE && p[q] != ASSIGN_VAR &&
               !(p[q] >= F_FUSED_EMA_PAIR && p[q] <= F_FUSED_BAR_SCALE) && !(p[q] >= EXT_FIRST && p[q] < ZERO);
        if (p[q] == F_SMA) break;
      }
      if (q > end || !kept || slotAt(q) >= 0 || !literals(q)) continue;
      m_program[pc] = F_FUSED_SMA_PAIR_FIRST;
      m_program[q] = F_FUSED_SMA_PAIR_SECOND;
      pc = q;
    }
  }

  if (slots == 0) return;
  m_shareSlot.assign(size_t(end + 1), -1);
  for (int pc = 0; pc <= end; ++pc) m_shareSlot[size_t(pc)] = int16_t(slotAt(pc));
  for (int s = 0; s < slots; ++s) m_shareLines.emplace_back(new CFormularLine);
  m_shareDone.assign(size_t(slots), 0);
  m_shareRc.assign(size_t(slots), FORMULAR_OK);
}

void CFormularEngine::FuseStatements() {
  auto isConst = [this](int c) {
    return (c >= FLOAT_BASE && c < FLOAT_BASE + m_floatCount) || (c >= INT_BASE && c < INT_BASE + m_intCount);
  };
  const int* p = m_program;
  // The words at t and t + 1 assign a line or a variable of the program.
  auto assigns = [this, p](int t) {
    return t + 1 <= m_programEnd &&
           ((p[t + 1] == ASSIGN_LINE && p[t] >= LINE_BASE && p[t] < LINE_BASE + m_lineCount) ||
            (p[t + 1] == ASSIGN_VAR && p[t] >= VAR_BASE && p[t] < VAR_BASE + m_varCount));
  };
  for (int pc = 0; pc <= m_programEnd; ++pc) {
    const int code = p[pc];
    // Two independent "ema": the second's arguments are plain operands.
    if (code == F_EMA && pc + 3 <= m_programEnd && p[pc + 1] >= ZERO && p[pc + 2] >= ZERO &&
        p[pc + 3] == F_EMA) {
      m_program[pc] = F_FUSED_EMA_PAIR;
      // "t: pair's second - first; ema(t, constant)": the program reads pair, n, x, ema,
      // sub, t, assign, m, t, ema.
      if (pc + 9 <= m_programEnd && p[pc + 4] == SUB && assigns(pc + 5) && isConst(p[pc + 7]) &&
          p[pc + 8] == p[pc + 5] && p[pc + 9] == F_EMA) {
        m_program[pc + 9] = F_FUSED_EMA_OF_DIFF;
        // "e: ema(t, m); (t - e) * k" or "k * (t - e)", k a constant: t, e, sub at pc + 12..14 or
        // pc + 13..15, the product at pc + 16. Only for runs that share calls: the reference
        // computes both where they stand.
        const int t = p[pc + 5], e = p[pc + 10];
        if (m_shareCalls && pc + 16 <= m_programEnd && assigns(pc + 10) && e != t && p[pc + 16] == MUL) {
          if (isConst(p[pc + 12]) && p[pc + 13] == e && p[pc + 14] == t && p[pc + 15] == SUB)
            m_program[pc + 15] = F_FUSED_BAR_DIFF, m_program[pc + 16] = F_FUSED_BAR_SCALE;
          else if (p[pc + 12] == e && p[pc + 13] == t && p[pc + 14] == SUB && isConst(p[pc + 15]))
            m_program[pc + 14] = F_FUSED_BAR_DIFF, m_program[pc + 16] = F_FUSED_BAR_SCALE;
        }
      }
      pc += 3;
      continue;
    }
    // "x: sma(...); y: sma(x, n, m)" with constant periods: the program reads
    // sma, x, assign, m, n, x, sma.
    const bool assigned = pc + 6 <= m_programEnd && assigns(pc + 1);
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
  return it != m_argCounts.end() ? it->second : -1;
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
      if (count < 0) {
        if (m_badReferenceToken < 0) m_badReferenceToken = split;
        count = 0;
      }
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
