// The RTF reader: text, escapes, formats, bookmarks and links of small
// documents, and hostile input that must end with what could be read.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <random>

#include "help/RtfTestSupport.h"

namespace arkwell::help {
namespace {

using test::rawText;
using test::readRtf;

// The format of the character at `position`.
QTextCharFormat formatAt(const QTextDocument& document, int position) {
  // QTextCursor needs a non-const document; this cursor only reads.
  QTextCursor cursor(const_cast<QTextDocument*>(&document));
  // charFormat gives the format of the character before the cursor, hence position + 1.
  cursor.setPosition(position + 1);
  return cursor.charFormat();
}

// Every case must read as RTF and be complete. The text is compared with paragraph separators
// turned into "\n".
TEST(RtfReader, TextOfSmallDocuments) {
  struct Case {
    const char* name;
    QByteArray rtf;
    QString text;
  };
  const Case cases[] = {
      {"paragraphs", "{\\rtf1\\ansi Hello\\par World}", "Hello\nWorld"},
      {"backslash before a line end is a paragraph", "{\\rtf1 a\\\nb}", "a\nb"},
      {"line ends and NUL are no text", QByteArray("{\\rtf1 a\r\nb\0c}", 14), "abc"},
      {"cp1252 is the default code page", "{\\rtf1 a\\'e9b\\'80\\'93}", QString::fromUtf8("aéb€“")},
      {"8-bit text reads as cp1252 too", "{\\rtf1 caf\xe9}", QString::fromUtf8("café")},
      {"another code page", "{\\rtf1\\ansi\\ansicpg1251 \\'c4\\'e0}", QString::fromUtf8("Да")},
      {"a font's character set",
       "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset238 Arial CE;}}\\f1\\'b9\\f0\\'b9}",
       QString::fromUtf8("ą¹")},
      {"unicode with its fallback skipped", "{\\rtf1 x\\u8364?y}", QString::fromUtf8("x€y")},
      {"a fallback escape counts as one", "{\\rtf1\\u233\\'e9x}", QString::fromUtf8("éx")},
      {"uc2 skips two", "{\\rtf1\\uc2\\u8364 xyz}", QString::fromUtf8("€z")},
      {"uc0 skips nothing", "{\\rtf1\\uc0\\u233 x}", QString::fromUtf8("éx")},
      {"uc is kept per group", "{\\rtf1{\\uc0 a}\\u233?b}", QString::fromUtf8("aéb")},
      {"negative unicode is the upper half", "{\\rtf1\\u-3913?}", QString(QChar(0xF0B7))},
      {"surrogate pairs", "{\\rtf1\\u-10179?\\u-8704?}", QString::fromUtf8("\xF0\x9F\x98\x80")},
      {"symbols", "{\\rtf1\\bullet\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\~\\tab\\line.}",
       QString::fromUtf8("•—–‘’“”\u00a0\t\u2028.")},
      {"escaped braces and backslash", "{\\rtf1 \\{a\\}\\\\}", "{a}\\"},
      {"tables, headers and pictures are skipped",
       "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}"
       "{\\info{\\title T}}A{\\pict\\pngblip 89504e47}B{\\*\\generator Writer;}{\\*\\unknownthing text}"
       "C\\unknownword12 D{\\header head}}",
       "ABCD"},
      {"binary data is passed over", "{\\rtf1 A{\\pict\\bin4 }}}}}B}", "AB"},
      {"list text is shown, its symbol bullet as a bullet",
       "{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}{\\pntext\\f1\\'b7\\tab}Item{\\*\\pn\\pnlvlblt{\\pntxtb x}}}",
       QString::fromUtf8("•\tItem")},
      {"a hyperlink shows its result",
       "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"https://example.com/\"}{\\fldrslt Go}}.}", "Go."},
      {"another field shows its result", "{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}}", "3"},
      {"characters that are document structure", "{\\rtf1 a\\u8233?b\\u65533?\\u1?c}",
       QString::fromUtf8("a\uFFFDb\uFFFDc")},
      {"text after the document is not read", "{\\rtf1 abc}}}def{\\b x}", "abc"},
  };
  for (const Case& c : cases) {
    const test::ReadRtf read = readRtf(c.rtf);
    EXPECT_TRUE(read.result.isRtf) << c.name;
    EXPECT_TRUE(read.result.complete) << c.name;
    // rawText keeps characters such as U+00A0 and U+2028, which toPlainText would turn into a
    // space and a newline.
    EXPECT_EQ(rawText(*read.document), c.text) << c.name;
  }
}

// Each case checks one character; the default is 12 points with no colour property.
TEST(RtfReader, CharacterFormats) {
  struct Case {
    const char* name;
    QByteArray rtf;
    int position;
    bool bold;
    bool italic;
    bool underline;
    double points;
    QString colour;  // empty: none set
  };
  // The table begins with ";", so entry 0 is the automatic colour, 1 is red and 2 is the green
  // #008000.
  const QByteArray colours = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}";
  // \fs counts half points, so \fs40 is 20, and an overflowing size is held at 500. \cf9 points
  // past the three entries and sets no colour. \plain drops bold, italic, underline and size.
  const Case cases[] = {
      {"plain", "{\\rtf1 a}", 0, false, false, false, 12, ""},
      {"bold", "{\\rtf1 a{\\b b}c}", 1, true, false, false, 12, ""},
      {"a group ends its bold", "{\\rtf1 a{\\b b}c}", 2, false, false, false, 12, ""},
      {"b0 ends bold", "{\\rtf1\\b a\\b0 b}", 1, false, false, false, 12, ""},
      {"italic", "{\\rtf1\\i x}", 0, false, true, false, 12, ""},
      {"underline", "{\\rtf1\\ul u\\ulnone v}", 0, false, false, true, 12, ""},
      {"ulnone", "{\\rtf1\\ul u\\ulnone v}", 1, false, false, false, 12, ""},
      {"size in half points", "{\\rtf1\\fs40 big}", 0, false, false, false, 20, ""},
      {"a huge size is capped", "{\\rtf1\\fs99999999999999999999 x}", 0, false, false, false, 500, ""},
      {"colour from the table", "{\\rtf1" + colours + "\\cf2 g\\cf0 n}", 0, false, false, false, 12, "#008000"},
      {"cf0 is the automatic colour", "{\\rtf1" + colours + "\\cf2 g\\cf0 n}", 1, false, false, false, 12, ""},
      {"a colour beyond the table", "{\\rtf1" + colours + "\\cf9 x}", 0, false, false, false, 12, ""},
      {"plain resets", "{\\rtf1\\b\\i\\ul\\fs40 a\\plain b}", 1, false, false, false, 12, ""},
  };
  for (const Case& c : cases) {
    const test::ReadRtf read = readRtf(c.rtf);
    const QTextCharFormat format = formatAt(*read.document, c.position);
    // Bold means a weight of exactly QFont::Bold.
    EXPECT_EQ(format.fontWeight() == QFont::Bold, c.bold) << c.name;
    EXPECT_EQ(format.fontItalic(), c.italic) << c.name;
    EXPECT_EQ(format.fontUnderline(), c.underline) << c.name;
    EXPECT_DOUBLE_EQ(format.fontPointSize(), c.points) << c.name;
    // No foreground property counts as no colour, which both cf0 and an unknown index must give.
    const QString colour = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color().name() : "";
    EXPECT_EQ(colour, c.colour) << c.name;
  }
}

TEST(RtfReader, ParagraphFormats) {
  // Each value is twips divided by 15: \li720 gives 48, \fi-360 gives -24, \sb150 gives 10. \pard
  // resets margins and alignment, so the second paragraph has no margin.
  const test::ReadRtf read = readRtf("{\\rtf1\\li720\\fi-360\\sb150\\qc a\\par\\pard\\qr b\\par\\pard c}");
  ASSERT_EQ(read.document->blockCount(), 3);
  const QTextBlockFormat first = read.document->findBlockByNumber(0).blockFormat();
  EXPECT_DOUBLE_EQ(first.leftMargin(), 48);
  EXPECT_DOUBLE_EQ(first.textIndent(), -24);
  EXPECT_DOUBLE_EQ(first.topMargin(), 10);
  EXPECT_EQ(first.alignment(), Qt::AlignHCenter);
  const QTextBlockFormat second = read.document->findBlockByNumber(1).blockFormat();
  EXPECT_DOUBLE_EQ(second.leftMargin(), 0);
  EXPECT_EQ(second.alignment(), Qt::AlignRight);
  // The third paragraph has no \par, yet still gets the alignment set after its \pard.
  EXPECT_EQ(read.document->findBlockByNumber(2).blockFormat().alignment(), Qt::AlignLeft) << "the last paragraph too";
}

TEST(RtfReader, BookmarksBecomeNamedAnchorsInDocumentOrder) {
  // First is named twice and one name is blank, so three bookmarks remain. Last sits after all the
  // text.
  const test::ReadRtf read = readRtf(
      "{\\rtf1 Intro\\par{\\*\\bkmkstart First}{\\*\\bkmkend First}Heading one\\par text\\par "
      "{\\*\\bkmkstart Second}Two{\\*\\bkmkend Second}{\\*\\bkmkstart First}again{\\*\\bkmkstart  }"
      "{\\*\\bkmkstart Last}}");
  ASSERT_TRUE(read.result.complete);
  EXPECT_EQ(rawText(*read.document), "Intro\nHeading one\ntext\nTwoagain");
  ASSERT_EQ(read.result.bookmarks.size(), 3) << "a repeated or empty name counts once or not at all";
  EXPECT_EQ(read.result.bookmarks[0].name, "First");
  // "Intro" and its separator take 0 to 5, so "Heading one" starts at 6.
  EXPECT_EQ(read.result.bookmarks[0].position, 6);
  EXPECT_EQ(read.result.bookmarks[1].name, "Second");
  // 6 + 12 for "Heading one\n" + 5 for "text\n" gives 23.
  EXPECT_EQ(read.result.bookmarks[1].position, 23);
  EXPECT_EQ(read.result.bookmarks[2].name, "Last");
  // "Twoagain" has 8 characters from 23 and ends at 31, the document's length.
  EXPECT_EQ(read.result.bookmarks[2].position, 31) << "a bookmark at the very end";

  EXPECT_EQ(formatAt(*read.document, 6).anchorNames(), QStringList{"First"});
  EXPECT_TRUE(formatAt(*read.document, 7).anchorNames().isEmpty()) << "only the first character carries it";
  EXPECT_EQ(formatAt(*read.document, 23).anchorNames(), QStringList{"Second"});
}

TEST(RtfReader, HyperlinksBecomeAnchorHrefs) {
  // The first instruction sits in its own group with a trailing space. In C++, "\\\\l" is the RTF
  // text \\l, an escaped backslash and then l, which still reads as the \l switch.
  const test::ReadRtf read = readRtf(
      "{\\rtf1 See {\\field{\\*\\fldinst {HYPERLINK \"https://example.com/help\" }}{\\fldrslt {\\ul\\cf1 site}}}, "
      "{\\field{\\*\\fldinst HYPERLINK \\\\l \"Topic\"}{\\fldrslt here}} and {\\field{\\*\\fldinst PAGE}{\\fldrslt "
      "7}}.}");
  ASSERT_EQ(rawText(*read.document), "See site, here and 7.");
  struct Case {
    int position;
    QString href;
  };
  const Case cases[] = {
      {0, ""}, {4, "https://example.com/help"}, {7, "https://example.com/help"}, {8, ""}, {10, "#Topic"}, {19, ""}};
  for (const Case& c : cases) {
    const QTextCharFormat format = formatAt(*read.document, c.position);
    EXPECT_EQ(format.anchorHref(), c.href) << c.position;
    EXPECT_EQ(format.isAnchor(), !c.href.isEmpty()) << c.position;
  }
  EXPECT_TRUE(formatAt(*read.document, 4).fontUnderline()) << "the result keeps its own format";
}

// Damaged input must end rather than hang or crash. The result says whether an RTF start was seen
// and whether the outer group closed, and the text read so far is kept.
TEST(RtfReader, HostileInputEndsWithWhatCouldBeRead) {
  struct Case {
    const char* name;
    QByteArray rtf;
    bool isRtf;
    bool complete;
    QString text;
  };
  // 100000 nested groups: reading stops at some depth, so only "start" survives and the result is
  // incomplete.
  const QByteArray deep = "{\\rtf1 start" + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "}";
  // A 100000-letter control word is passed over as unknown, and the text around it stays.
  const QByteArray longWord = "{\\rtf1 a\\" + QByteArray(100000, 'x') + " b}";
  // A 100000-digit \fs parameter must not overflow; reading goes on after it.
  const QByteArray manyDigits = "{\\rtf1 a\\fs" + QByteArray(100000, '9') + " b}";
  const Case cases[] = {
      {"empty", "", false, false, ""},
      {"not RTF", "Hello {\\b world}", false, false, ""},
      {"only the start", "{\\rtf", true, false, ""},
      {"unbalanced", "{\\rtf1 abc{\\b def", true, false, "abcdef"},
      {"cut hex escape", "{\\rtf1 ab\\'4", true, false, "ab"},
      {"cut escape", "{\\rtf1 ab\\", true, false, "ab"},
      {"cut unicode", "{\\rtf1 ab\\u", true, false, "ab"},
      {"bad hex escape", "{\\rtf1 a\\'zzb}", true, true, "azzb"},
      {"binary longer than the file", "{\\rtf1 ab\\bin999999 xyz}", true, false, "ab"},
      {"negative binary length", "{\\rtf1 a\\bin-5 b}", true, true, "ab"},
      {"too deep", deep, true, false, "start"},
      {"a long control word", longWord, true, true, "ab"},
      {"a long number", manyDigits, true, true, "ab"},
      {"huge unicode and skip", "{\\rtf1\\uc99999999999 \\u99999999999 abc}", true, true, QString(QChar(0xFFFD))},
      {"bookmark never closed", "{\\rtf1 a{\\*\\bkmkstart X", true, false, "a"},
      {"field instruction never closed", "{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"x", true, false, "a"},
  };
  for (const Case& c : cases) {
    const test::ReadRtf read = readRtf(c.rtf);
    EXPECT_EQ(read.result.isRtf, c.isRtf) << c.name;
    EXPECT_EQ(read.result.complete, c.complete) << c.name;
    EXPECT_EQ(rawText(*read.document), c.text) << c.name;
  }
}

TEST(RtfReader, BinaryGarbageEndsCleanly) {
  // A fixed seed makes every round repeatable, and it is printed with each failure.
  const unsigned seed = 20261213;
  std::mt19937 random(seed);
  for (int round = 0; round < 20; ++round) {
    QByteArray rtf = "{\\rtf1 ok ";
    // 4096 random bytes after a valid start. Only the start is checked, not completeness.
    for (int i = 0; i < 4096; ++i) rtf.append(static_cast<char>(random() & 0xFF));
    const test::ReadRtf read = readRtf(rtf);
    EXPECT_TRUE(read.result.isRtf) << "seed " << seed << " round " << round;
    // Whatever follows, the text read before the garbage is kept.
    EXPECT_TRUE(rawText(*read.document).startsWith("ok")) << "seed " << seed << " round " << round;
  }
}

}  // namespace
}  // namespace arkwell::help
