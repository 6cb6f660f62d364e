/*
 * Error texts of the formula engine, written as UTF-8 literals and converted to GBK by
 * zv::Utf8ToGbk when each inline variable is initialised. Being inline, each text has one instance
 * in the whole program. The lexer and the checks copy one of them into m_errorText through Fail,
 * and the position Fail returns tells where the statement failed.
 */
#pragma once
// The engine's messages, GBK bytes.
#include "platform/gbk.h"

namespace fmsg {
inline const std::string kIllegalChar = zv::Utf8ToGbk("非法字符");
inline const std::string kTooManyFloats = zv::Utf8ToGbk("浮点数个数超出");
inline const std::string kTooManyInts = zv::Utf8ToGbk("整数个数超出");
// Used when a statement opens with a name already in the variable range that is followed by ':'.
inline const std::string kRedefined = zv::Utf8ToGbk("变量重复定义或与参数同名");
inline const std::string kNameTooLong = zv::Utf8ToGbk("中间变量名不能大于36位");
// Used when ':' is the last byte of a statement, right after a newly defined name.
inline const std::string kBadEndChar = zv::Utf8ToGbk("结束字符为非法字符！");
inline const std::string kTooManyVars = zv::Utf8ToGbk("中间变量个数超出");
inline const std::string kTooManyLines = zv::Utf8ToGbk("返回变量个数超出");
inline const std::string kIllegalName = zv::Utf8ToGbk("非法变量");
// Used for a comparison or assignment character at the very end of a statement, and for a '!' not
// followed by '='.
inline const std::string kIllegalEnd = zv::Utf8ToGbk("非法结束 ");  // 非法结束
inline const std::string kIllegalOperator = zv::Utf8ToGbk("非法运算符");
inline const std::string kReservedWord = zv::Utf8ToGbk("中间变量不能用系统保留字");
inline const std::string kBadVariable = zv::Utf8ToGbk("中间变量不合法");
inline const std::string kRefUnclosed = zv::Utf8ToGbk("引用无匹配符");
inline const std::string kUnclosed = zv::Utf8ToGbk("无匹配符");
inline const std::string kMissingOperand = zv::Utf8ToGbk("缺少参数");
inline const std::string kMissingOperator = zv::Utf8ToGbk("缺少运算符");
inline const std::string kIllegalOperation = zv::Utf8ToGbk("非法运算");
inline const std::string kExtraClose = zv::Utf8ToGbk("括号不匹配,多)");
inline const std::string kExtraOpen = zv::Utf8ToGbk("括号不匹配,多(");
inline const std::string kRefMissing = zv::Utf8ToGbk("引用的指标不存在");
inline const std::string kRefLineMissing = zv::Utf8ToGbk("引用的指标的子项不存在");
inline const std::string kArgCount = zv::Utf8ToGbk("参数个数有误");
inline const std::string kMissingBracket = zv::Utf8ToGbk("缺括号");
inline const std::string kPeriodName = zv::Utf8ToGbk("返回变量名称不能用系统关键字");
inline const std::string kSecondRun = zv::Utf8ToGbk("公式重新调用必须初始化--SETNEW");
inline const std::string kRunError = zv::Utf8ToGbk("运行错误");
inline const std::string kRefArgCount = zv::Utf8ToGbk("引用的公式的参数个数没有找到");
// A formula that refers to itself, directly or through others.
inline const std::string kRefCycle = zv::Utf8ToGbk("公式循环引用");
// Limits of the engine's tables.
inline const std::string kStatementTooLong = zv::Utf8ToGbk("语句过长");
// Used when a run of digits and dots is longer than MAX_NUMBER_LENGTH bytes.
inline const std::string kNumberTooLong = zv::Utf8ToGbk("数字位数超出");
inline const std::string kTooManyStrings = zv::Utf8ToGbk("字符串个数超出");
inline const std::string kTooManyRefs = zv::Utf8ToGbk("引用个数超出");
inline const std::string kTooManyColours = zv::Utf8ToGbk("颜色个数超出");
inline const std::string kProgramTooLong = zv::Utf8ToGbk("公式过长");
}  // namespace fmsg
