/*
 * Splits RTF bytes into tokens one next() call at a time, keeping only a read position and a cut
 * flag over a view of the input. Braces become group tokens, and a backslash starts escape() for
 * control words, control symbols and \'hh bytes. Everything else, up to the next brace or
 * backslash, is one text token. skipBinary lets the reader jump over \bin data so it is never
 * tokenised.
 */
#include "help/RtfTokenizer.h"

#include <limits>

namespace arkwell::help {

namespace {

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

RtfToken RtfTokenizer::next() {
  RtfToken token;
  if (pos_ >= input_.size()) return token;
  const char c = input_[pos_];
  if (c == '{') {
    ++pos_;
    token.kind = RtfToken::Kind::GroupStart;
    return token;
  }
  if (c == '}') {
    ++pos_;
    token.kind = RtfToken::Kind::GroupEnd;
    return token;
  }
  if (c == '\\') return escape();
  // Text may contain line ends and 8-bit bytes; the reader drops or decodes them.
  const qsizetype start = pos_;
  while (pos_ < input_.size() && input_[pos_] != '{' && input_[pos_] != '}' && input_[pos_] != '\\') ++pos_;
  token.kind = RtfToken::Kind::Text;
  token.word = input_.sliced(start, pos_ - start);
  return token;
}

RtfToken RtfTokenizer::escape() {
  RtfToken token;
  ++pos_;  // the backslash
  if (pos_ >= input_.size()) {
    cut_ = true;
    return token;
  }
  const char c = input_[pos_];
  if (!isLetter(c)) {
    ++pos_;
    if (c == '\'') {
      const int high = pos_ < input_.size() ? hexValue(input_[pos_]) : -1;
      const int low = pos_ + 1 < input_.size() ? hexValue(input_[pos_ + 1]) : -1;
      // Fewer than two characters after the quote means the input ends inside the escape, so the
      // rest is consumed and marked cut.
      if (pos_ + 1 >= input_.size()) {
        pos_ = input_.size();
        cut_ = true;
        return token;
      }
      if (high < 0 || low < 0) {
        // Not an escape after all: the quote stands for itself, the rest is text.
        token.kind = RtfToken::Kind::ControlSymbol;
        token.symbol = '\'';
        return token;
      }
      pos_ += 2;
      token.kind = RtfToken::Kind::HexByte;
      // For \'e9: 14 * 16 + 9 = 233.
      token.byte = static_cast<unsigned char>(high * 16 + low);
      return token;
    }
    token.kind = RtfToken::Kind::ControlSymbol;
    token.symbol = c;
    return token;
  }

  const qsizetype start = pos_;
  while (pos_ < input_.size() && isLetter(input_[pos_])) ++pos_;
  token.kind = RtfToken::Kind::ControlWord;
  token.word = input_.sliced(start, pos_ - start);
  if (pos_ < input_.size() &&
      (isDigit(input_[pos_]) || (input_[pos_] == '-' && pos_ + 1 < input_.size() && isDigit(input_[pos_ + 1])))) {
    const bool negative = input_[pos_] == '-';
    if (negative) ++pos_;
    // Every digit is read, but the value stops growing at the int range.
    constexpr qint64 kLimit = std::numeric_limits<int>::max();
    qint64 value = 0;
    while (pos_ < input_.size() && isDigit(input_[pos_])) {
      if (value <= kLimit) value = value * 10 + (input_[pos_] - '0');
      ++pos_;
    }
    // For example \fs99999999999 ends at 2147483647, and its negative form at -2147483647.
    if (value > kLimit) value = kLimit;
    token.hasParameter = true;
    token.parameter = static_cast<int>(negative ? -value : value);
  }
  if (pos_ < input_.size() && input_[pos_] == ' ') ++pos_;  // the delimiting space belongs to the word
  return token;
}

void RtfTokenizer::skipBinary(qint64 count) {
  // A count past the end moves to the end and marks the input cut, as for a truncated \bin.
  if (count <= 0) return;
  const qint64 left = input_.size() - pos_;
  if (count > left) {
    cut_ = true;
    count = left;
  }
  pos_ += count;
}

}  // namespace arkwell::help
