/*
 * Decodes runs of 8-bit RTF bytes into text. decodeCodePage picks the path: the symbol code page
 * maps byte by byte, code page 1252 and non-positive numbers use the built-in table in
 * decodeCp1252, and every other number goes to iconv under the name iconvName builds. When iconv
 * cannot open that name, the bytes fall back to the built-in table. codePageOfCharset turns a
 * font's \fcharset number into the code page the reader passes here.
 */
#include "help/RtfCodePage.h"

#include <iconv.h>

#include <array>
#include <cstring>

namespace arkwell::help {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// 0x80 to 0x9F of Windows-1252; the rest is Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC,       kReplacement, 0x201A, 0x0192, 0x2026,       0x2020,       0x2021,       0x02C6,
    0x2030,       0x0160,       0x2039, 0x0152, kReplacement, 0x017D,       kReplacement, kReplacement,
    kReplacement, 0x2018,       0x2019, 0x201C, 0x201D,       0x2022,       0x2013,       0x2014,
    0x02DC,       0x2122,       0x0161, 0x203A, 0x0153,       kReplacement, 0x017E,       0x0178};

// Each byte becomes one UTF-16 unit: 0x80 to 0x9F index the table (0x85 reads entry 5), and every
// other byte keeps its value, so 0xE9 becomes U+00E9.
QString decodeCp1252(const QByteArray& bytes) {
  QString text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    text += QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
  }
  return text;
}

// Unlisted numbers get a "CP" prefix, so 1251 becomes "CP1251"; whether iconv accepts the name is
// only known when decodeIconv opens it.
QByteArray iconvName(int codePage) {
  switch (codePage) {
    case 65001: return "UTF-8";
    case 10000: return "MACINTOSH";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 874: return "CP874";
    case 437: return "CP437";
    case 850: return "CP850";
    default: return "CP" + QByteArray::number(codePage);
  }
}

// Through iconv; false when it does not know the code page.
bool decodeIconv(const QByteArray& bytes, int codePage, QString& text) {
  iconv_t converter = iconv_open("UTF-16LE", iconvName(codePage).constData());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  // The buffer holds four bytes per input byte plus four; the text length is the number of bytes
  // written, outPtr minus the start, halved.
  QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
  char* in = const_cast<char*>(bytes.constData());
  size_t inLeft = bytes.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    // A call without error has converted all remaining input, so the loop ends; after an error, in
    // and inLeft point at the byte it stopped on.
    if (iconv(converter, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
    // An invalid or cut sequence: one replacement for its first byte, then on.
    if (outLeft < 2) break;
    const char16_t replacement = kReplacement;
    std::memcpy(outPtr, &replacement, 2);
    outPtr += 2;
    outLeft -= 2;
    ++in;
    --inLeft;
  }
  iconv_close(converter);
  text = QString::fromUtf16(reinterpret_cast<const char16_t*>(out.constData()), (outPtr - out.constData()) / 2);
  return true;
}

}  // namespace

int codePageOfCharset(int charset) {
  switch (charset) {
    case 2: return kSymbolCodePage;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
  }
}

QString decodeCodePage(const QByteArray& bytes, int codePage) {
  QString text;
  if (codePage == kSymbolCodePage) {
    // The one symbol our documents use is the list bullet; the rest reads as Latin-1.
    for (const char c : bytes) text += c == '\xB7' ? QChar(0x2022) : QChar(static_cast<unsigned char>(c));
    return text;
  }
  // Code page 1252, zero or negative numbers (for example from \ansicpg0) and names iconv rejects
  // all end in decodeCp1252.
  if (codePage != kDefaultCodePage && codePage > 0 && decodeIconv(bytes, codePage, text)) return text;
  return decodeCp1252(bytes);
}

}  // namespace arkwell::help
