#pragma once
// Splits RTF bytes into groups, control words, control symbols, hex escapes
// and runs of plain text. Works on a view of the caller's bytes, which must
// outlive it. Never reads past the end: an escape cut by the end of the input
// ends the tokens and marks the input as cut.
#include <QByteArrayView>

namespace arkwell::help {

struct RtfToken {
  enum class Kind { End, GroupStart, GroupEnd, ControlWord, ControlSymbol, HexByte, Text };
  Kind kind = Kind::End;
  QByteArrayView word;  // the letters of a control word; the bytes of a text run
  bool hasParameter = false;
  int parameter = 0;       // clamped to the int range
  char symbol = 0;         // a control symbol's character
  unsigned char byte = 0;  // a hex escape's value
};

class RtfTokenizer {
 public:
  explicit RtfTokenizer(QByteArrayView input) : input_(input) {}

  RtfToken next();
  // Passes over the data of \binN: at most what is left of the input.
  void skipBinary(qint64 count);
  // An escape or control word was cut by the end of the input.
  bool cut() const { return cut_; }
  qsizetype position() const { return pos_; }

 private:
  RtfToken escape();

  QByteArrayView input_;
  qsizetype pos_ = 0;
  bool cut_ = false;
};

}  // namespace arkwell::help
