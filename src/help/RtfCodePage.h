#pragma once
// Turns the 8-bit bytes of an RTF document (\'hh escapes and 8-bit text)
// into text, by the document's code page or a font's character set.
// Windows-1252 is built in; other code pages go through iconv, and one that
// iconv does not know reads as Windows-1252.
#include <QByteArray>
#include <QString>

namespace arkwell::help {

inline constexpr int kDefaultCodePage = 1252;
// Fonts with the symbol character set (\fcharset2), as Windows numbers it.
inline constexpr int kSymbolCodePage = 42;

// The code page of an RTF font character set (\fcharsetN); 0 when the set
// names none of its own (the document's code page then applies).
int codePageOfCharset(int charset);

// `bytes` in code page `codePage`; bytes it cannot decode become U+FFFD.
QString decodeCodePage(const QByteArray& bytes, int codePage);

}  // namespace arkwell::help
