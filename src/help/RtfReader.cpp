/*
 * Turns RTF tokens into text and formats appended at the end of a QTextDocument. Reader::run pulls
 * tokens and dispatches them, while a stack of Group values, one per open brace, carries the
 * destination and the character and paragraph properties; each child starts as a copy of its
 * parent. Text flows from 8-bit bytes (bytes_, decoded per code page) into a run of equally
 * formatted characters (run_), and from there into the cursor, so both buffers are flushed before
 * any state changes their meaning. Bookmark names and field instructions are gathered in the
 * collected text of the group that started them.
 */
#include "help/RtfReader.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <utility>

#include "help/HyperlinkField.h"
#include "help/RtfCodePage.h"
#include "help/RtfControlWords.h"
#include "help/RtfTokenizer.h"

namespace arkwell::help {

namespace {

constexpr int kDefaultHalfPoints = 24;
// A size or distance beyond these would only make the view unusable.
constexpr int kMinHalfPoints = 2;
constexpr int kMaxHalfPoints = 1000;
// 31680 twips is 2112 pixels at kTwipsPerPixel.
constexpr int kMaxTwips = 31680;
constexpr int kMaxUnicodeSkip = 255;
constexpr double kTwipsPerPixel = 15.0;  // at 96 dots per inch
constexpr char16_t kReplacement = 0xFFFD;
constexpr int kAnchorNamesHashProperty = QTextFormat::UserProperty + 1;

// The document looks a format up by its hash, and a list of names hashes by its
// type alone: with every bookmark's format in one bucket, each new one was
// compared with all before it. One name is kept as text, which hashes by
// value; several get their joined text beside them for the hash.
void setAnchorNames(QTextCharFormat& format, const QStringList& names) {
  if (names.size() == 1) {
    format.setProperty(QTextFormat::AnchorName, names.first());
    return;
  }
  format.setAnchorNames(names);
  format.setProperty(kAnchorNamesHashProperty, names.join(QLatin1Char('\n')));
}

// Where text in the current group goes: Text shows it, Bookmark and FieldInstruction append it to
// a collector group, ColorTable reads its semicolons, and Skip and FontTable drop it.
enum class Destination { Text, Skip, FontTable, ColorTable, Bookmark, FieldInstruction };

struct CharProps {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  int halfPoints = kDefaultHalfPoints;
  int colour = 0;
  int highlight = 0;
  int font = -1;  // -1: the document's default font
  bool operator==(const CharProps&) const = default;
};

struct ParaProps {
  int leftIndent = 0;
  int firstIndent = 0;
  int rightIndent = 0;
  int spaceBefore = 0;
  int spaceAfter = 0;
  Qt::Alignment alignment = Qt::AlignLeft;
};

// A group's state; groupStart copies it from the parent, so properties, destination, field and
// href last until the brace that holds them closes.
struct Group {
  Destination destination = Destination::Text;
  CharProps chars;
  ParaProps para;
  int unicodeSkip = 1;
  int field = -1;      // stack index of the field group this group lies in
  int collector = -1;  // stack index of the group that collects a bookmark name or field instruction
  QString href;        // inside a hyperlink's result
  QString collected;
  bool ignorable = false;  // after \*: an unknown destination word is skipped
};

class Reader {
 public:
  // Moves to the end so the read appends to whatever the document already holds; bookmark
  // positions therefore count from the document's start.
  Reader(QByteArrayView rtf, QTextCursor& cursor) : tokens_(rtf), cursor_(cursor) {
    cursor_.movePosition(QTextCursor::End);
  }

  RtfReadResult run();

 private:
  Group& top() { return stack_.last(); }
  int topIndex() const { return static_cast<int>(stack_.size()) - 1; }
  void groupStart();
  void groupEnd();
  void controlWord(const RtfToken& token);
  void wordInAnyDestination(Word word, const RtfToken& token, char16_t character);
  void controlSymbol(char symbol);
  void text(QByteArrayView bytes);
  void addByte(unsigned char byte);
  void flushBytes();
  void emitText(const QString& text);
  void appendRun(const QString& text);
  void flushRun();
  void endParagraph();
  void finish();
  void addBookmark(const QString& name);
  int currentCodePage() const;
  QTextCharFormat charFormat() const;
  QTextBlockFormat blockFormat(const ParaProps& para) const;
  QColor colour(int index) const { return index >= 0 && index < colours_.size() ? colours_[index] : QColor(); }

  RtfTokenizer tokens_;
  QTextCursor& cursor_;
  QList<Group> stack_;
  bool tooDeep_ = false;
  bool closed_ = false;
  int skipFallback_ = 0;  // characters of a \u's fallback still to skip
  int codePage_ = kDefaultCodePage;
  int defaultFont_ = 0;
  int tableFont_ = 0;  // the font table entry being read
  QHash<int, int> fontCharsets_;
  QList<QColor> colours_;
  int red_ = -1, green_ = -1, blue_ = -1;
  QByteArray bytes_;  // 8-bit characters not yet decoded
  int bytesCodePage_ = kDefaultCodePage;
  QString run_;  // text not yet in the document, all in runChars_ and runHref_
  CharProps runChars_;
  QString runHref_;
  QStringList pendingAnchors_;  // bookmark names for the next character
  QList<RtfBookmark> bookmarks_;
  QSet<QString> bookmarkNames_;
};

RtfReadResult Reader::run() {
  RtfReadResult result;
  for (;;) {
    const RtfToken token = tokens_.next();
    if (token.kind == RtfToken::Kind::End) break;
    // Bytes are gathered across hex escapes and text only; any other token may change the group,
    // font or destination, so pending bytes are decoded first under the state they were read in.
    if (token.kind != RtfToken::Kind::HexByte && token.kind != RtfToken::Kind::Text) flushBytes();
    switch (token.kind) {
      case RtfToken::Kind::GroupStart: groupStart(); break;
      case RtfToken::Kind::GroupEnd: groupEnd(); break;
      case RtfToken::Kind::ControlWord: controlWord(token); break;
      case RtfToken::Kind::ControlSymbol: controlSymbol(token.symbol); break;
      case RtfToken::Kind::HexByte:
        if (skipFallback_ > 0) {
          --skipFallback_;
        } else {
          addByte(token.byte);
        }
        break;
      case RtfToken::Kind::Text: text(token.word); break;
      case RtfToken::Kind::End: break;
    }
    // Too deep stops reading with what was shown so far; the closing of the outermost group ends
    // it even if input follows.
    if (tooDeep_ || closed_) break;
  }
  if (!closed_) finish();
  result.isRtf = true;
  // Complete only when the outer group closed and the tokenizer never hit a cut escape or \bin.
  result.complete = closed_ && !tokens_.cut();
  result.bookmarks = bookmarks_;
  return result;
}

void Reader::groupStart() {
  skipFallback_ = 0;
  if (stack_.isEmpty()) {
    stack_.append(Group{});
    return;
  }
  // At kMaxGroupDepth open groups the new one is not pushed, and tooDeep_ makes run() stop after
  // this token.
  if (stack_.size() >= RtfReader::kMaxGroupDepth) {
    tooDeep_ = true;
    return;
  }
  // The child starts with its parent's destination, properties, field, collector and href; only
  // collected and the \* flag are fresh.
  Group child = top();
  child.collected.clear();
  child.ignorable = false;
  stack_.append(std::move(child));
}

void Reader::groupEnd() {
  skipFallback_ = 0;
  // Closing the outermost group flushes everything and sets the last paragraph's format; closed_
  // then stops run().
  if (stack_.size() == 1) {
    finish();
    stack_.clear();
    closed_ = true;
    return;
  }
  const Group ended = stack_.takeLast();
  // After takeLast, topIndex() + 1 is the ended group's own index, so only the group that held
  // \bkmkstart adds the name; nested groups inside it share its collector and add nothing.
  if (ended.destination == Destination::Bookmark && ended.collector == topIndex() + 1) {
    addBookmark(ended.collected.trimmed());
  }
}

void Reader::controlWord(const RtfToken& token) {
  const ControlWordInfo* found = findControlWord(token.word);
  const bool known = found != nullptr;
  // \bin is handled before the fallback check and in any destination, because its data must be
  // stepped over whatever state the reader is in; without a parameter nothing is skipped.
  if (known && found->word == Word::Binary) {
    // Its data counts as one character of a fallback, and is never read as RTF.
    if (skipFallback_ > 0) --skipFallback_;
    tokens_.skipBinary(token.hasParameter ? token.parameter : 0);
    return;
  }
  if (skipFallback_ > 0) {
    --skipFallback_;
    return;
  }
  Group& g = top();
  const bool ignorable = g.ignorable;
  g.ignorable = false;
  // Inside a skipped destination no word acts, not even a destination word, and the \* flag is
  // still spent.
  if (g.destination == Destination::Skip) return;
  if (!known) {
    if (ignorable) g.destination = Destination::Skip;
    return;
  }
  const Word word = found->word;
  switch (word) {
    case Word::Skip: g.destination = Destination::Skip; return;
    case Word::FontTable: g.destination = Destination::FontTable; return;
    case Word::ColorTable:
      g.destination = Destination::ColorTable;
      red_ = green_ = blue_ = -1;
      return;
    case Word::BookmarkStart:
      g.destination = Destination::Bookmark;
      g.collector = topIndex();
      return;
    // The field group records its own index; its children copy it, so \fldinst and \fldrslt inside
    // find the group whose collected holds the instruction.
    case Word::Field: g.field = topIndex(); return;
    case Word::FieldInstruction:
      // A \fldinst outside any field has no group to collect into and is skipped.
      g.destination = g.field >= 0 ? Destination::FieldInstruction : Destination::Skip;
      g.collector = g.field;
      return;
    case Word::FieldResult:
      g.destination = Destination::Text;
      // The instruction was collected into the field group before \fldrslt; for example HYPERLINK
      // \l "Intro" gives the href "#Intro" for the whole result group.
      if (g.field >= 0) g.href = hyperlinkTarget(stack_[g.field].collected);
      return;
    default: break;
  }
  if (ignorable) {
    // \* before a word that is no destination: the group is one we do not know.
    g.destination = Destination::Skip;
    return;
  }
  wordInAnyDestination(word, token, found->character);
}

void Reader::wordInAnyDestination(Word word, const RtfToken& token, char16_t character) {
  Group& g = top();
  const int p = token.parameter;
  // A word with no parameter or a non-zero one switches on: \b is on, \b0 off, \b2 on.
  const bool on = !token.hasParameter || p != 0;
  switch (g.destination) {
    case Destination::FontTable:
      // In the font table only \fN and \fcharsetN count: {\f1\fcharset128 ...;} records charset
      // 128 for font 1.
      if (word == Word::Font) tableFont_ = p;
      if (word == Word::FontCharset) fontCharsets_.insert(tableFont_, p);
      return;
    case Destination::ColorTable:
      // Each component is clamped to 0..255; the entry itself is completed by the semicolon in
      // emitText.
      if (word == Word::Red) red_ = std::clamp(p, 0, 255);
      if (word == Word::Green) green_ = std::clamp(p, 0, 255);
      if (word == Word::Blue) blue_ = std::clamp(p, 0, 255);
      return;
    default: break;
  }
  switch (word) {
    // These set the document-wide code page; a font's charset still takes precedence in
    // currentCodePage.
    case Word::AnsiCodePage: codePage_ = p; break;
    case Word::Mac: codePage_ = 10000; break;
    case Word::Pc: codePage_ = 437; break;
    case Word::Pca: codePage_ = 850; break;
    case Word::DefaultFont: defaultFont_ = p; break;
    case Word::Paragraph:
    case Word::Row:
      // A \par inside a bookmark, field instruction or skipped group does not split the document.
      if (g.destination == Destination::Text) endParagraph();
      break;
    case Word::Character: emitText(QString(QChar(character))); break;
    case Word::ParagraphDefaults: g.para = ParaProps{}; break;
    case Word::Plain: g.chars = CharProps{}; break;
    case Word::Bold: g.chars.bold = on; break;
    case Word::Italic: g.chars.italic = on; break;
    case Word::Underline: g.chars.underline = on; break;
    case Word::UnderlineNone: g.chars.underline = false; break;
    case Word::Strike: g.chars.strike = on; break;
    case Word::FontSize:
      // \fs31 gives 15.5 points through charFormat; \fs1 is raised to 2 half-points, and \fs
      // without a value restores 24.
      g.chars.halfPoints = token.hasParameter ? std::clamp(p, kMinHalfPoints, kMaxHalfPoints) : kDefaultHalfPoints;
      break;
    // Negative indices become 0; an index past the colour table yields an invalid colour, so no
    // colour is set.
    case Word::Colour: g.chars.colour = std::max(p, 0); break;
    case Word::Highlight: g.chars.highlight = std::max(p, 0); break;
    case Word::Font: g.chars.font = p; break;
    case Word::LeftIndent: g.para.leftIndent = std::clamp(p, -kMaxTwips, kMaxTwips); break;
    case Word::FirstIndent: g.para.firstIndent = std::clamp(p, -kMaxTwips, kMaxTwips); break;
    case Word::RightIndent: g.para.rightIndent = std::clamp(p, -kMaxTwips, kMaxTwips); break;
    case Word::SpaceBefore: g.para.spaceBefore = std::clamp(p, 0, kMaxTwips); break;
    case Word::SpaceAfter: g.para.spaceAfter = std::clamp(p, 0, kMaxTwips); break;
    case Word::AlignLeft: g.para.alignment = Qt::AlignLeft; break;
    case Word::AlignCentre: g.para.alignment = Qt::AlignHCenter; break;
    case Word::AlignRight: g.para.alignment = Qt::AlignRight; break;
    case Word::AlignJustify: g.para.alignment = Qt::AlignJustify; break;
    case Word::UnicodeSkip: g.unicodeSkip = std::clamp(p, 0, kMaxUnicodeSkip); break;
    case Word::Unicode: {
      // Negative values stand for the upper half of the 16-bit range.
      const qint64 value = p < 0 ? qint64(p) + 65536 : p;
      if (value >= 0 && value <= 0xFFFF) {
        // Surrogate halves come one escape each; the run pairs them.
        emitText(QString(QChar(static_cast<char16_t>(value))));
      } else if (value <= 0x10FFFF) {
        const char32_t codePoint = static_cast<char32_t>(value);
        emitText(QString::fromUcs4(&codePoint, 1));
      } else {
        emitText(QString(QChar(kReplacement)));
      }
      skipFallback_ = g.unicodeSkip;
      break;
    }
    default: break;
  }
}

void Reader::controlSymbol(char symbol) {
  if (skipFallback_ > 0) {
    --skipFallback_;
    return;
  }
  switch (symbol) {
    // \* keeps its flag for the next word, so it returns before the flag is cleared below.
    case '*': top().ignorable = true; return;
    case '\\':
    case '{':
    case '}': emitText(QString(QLatin1Char(symbol))); break;
    case '~': emitText(QString(QChar(0x00A0))); break;
    case '_': emitText(QString(QChar(0x2011))); break;
    case '\n':
    case '\r':
      // A backslash before a line end is a paragraph break, unlike a bare line end, which text()
      // drops.
      if (top().destination == Destination::Text) endParagraph();
      break;
    default: break;  // \- (optional hyphen), \| and \: show nothing
  }
  top().ignorable = false;
}

void Reader::text(QByteArrayView bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '\r' || b == '\n' || b == 0) continue;  // line ends are no text in RTF; NUL is damage
    if (skipFallback_ > 0) {
      --skipFallback_;
      continue;
    }
    if (b >= 0x80) {
      addByte(b);
      continue;
    }
    // An ASCII byte ends any pending 8-bit sequence, so the decoded text keeps its place before
    // it.
    flushBytes();
    emitText(QString(QLatin1Char(c)));
  }
}

int Reader::currentCodePage() const {
  // Font -1 means the default font; a font without a recorded charset, or whose charset names no
  // code page, falls back to the document's code page. For example font 1 with charset 204 gives
  // 1251.
  const int font = stack_.last().chars.font < 0 ? defaultFont_ : stack_.last().chars.font;
  const int fromCharset = codePageOfCharset(fontCharsets_.value(font, 0));
  return fromCharset != 0 ? fromCharset : codePage_;
}

void Reader::addByte(unsigned char byte) {
  const int codePage = currentCodePage();
  // Bytes of one batch are decoded together, so multi-byte sequences split over \'hh escapes stay
  // whole; a change of code page flushes first.
  if (!bytes_.isEmpty() && codePage != bytesCodePage_) flushBytes();
  bytesCodePage_ = codePage;
  bytes_.append(static_cast<char>(byte));
}

void Reader::flushBytes() {
  if (bytes_.isEmpty()) return;
  const QByteArray bytes = std::exchange(bytes_, {});
  emitText(decodeCodePage(bytes, bytesCodePage_));
}

void Reader::emitText(const QString& text) {
  if (stack_.isEmpty()) return;
  Group& g = top();
  switch (g.destination) {
    case Destination::Text: appendRun(text); break;
    case Destination::Bookmark:
    case Destination::FieldInstruction:
      if (g.collector >= 0 && g.collector < stack_.size()) stack_[g.collector].collected += text;
      break;
    case Destination::ColorTable:
      // Each ';' ends one colour entry: "\red255;" gives (255, 0, 0), as missing components count
      // as 0 once any is given.
      if (text.contains(QLatin1Char(';'))) {
        // An entry without components is the automatic colour.
        colours_.append(red_ < 0 && green_ < 0 && blue_ < 0
                            ? QColor()
                            : QColor(std::max(red_, 0), std::max(green_, 0), std::max(blue_, 0)));
        red_ = green_ = blue_ = -1;
      }
      break;
    case Destination::Skip:
    case Destination::FontTable: break;
  }
}

void Reader::appendRun(const QString& text) {
  const Group& g = top();
  // A run holds only text with one set of character properties and one href; a change inserts what
  // is pending first.
  if (!run_.isEmpty() && (g.chars != runChars_ || g.href != runHref_)) flushRun();
  if (run_.isEmpty()) {
    runChars_ = g.chars;
    runHref_ = g.href;
  }
  run_ += text;
}

QTextCharFormat Reader::charFormat() const {
  QTextCharFormat format;
  format.setFontWeight(runChars_.bold ? QFont::Bold : QFont::Normal);
  format.setFontItalic(runChars_.italic);
  format.setFontUnderline(runChars_.underline);
  format.setFontStrikeOut(runChars_.strike);
  format.setFontPointSize(runChars_.halfPoints / 2.0);
  if (const QColor c = colour(runChars_.colour); c.isValid()) format.setForeground(c);
  if (const QColor c = colour(runChars_.highlight); c.isValid()) format.setBackground(c);
  if (!runHref_.isEmpty()) {
    format.setAnchor(true);
    format.setAnchorHref(runHref_);
  }
  return format;
}

QTextBlockFormat Reader::blockFormat(const ParaProps& para) const {
  QTextBlockFormat format;
  // Twips to pixels: 720 twips is 48 pixels.
  format.setLeftMargin(para.leftIndent / kTwipsPerPixel);
  format.setTextIndent(para.firstIndent / kTwipsPerPixel);
  format.setRightMargin(para.rightIndent / kTwipsPerPixel);
  format.setTopMargin(para.spaceBefore / kTwipsPerPixel);
  format.setBottomMargin(para.spaceAfter / kTwipsPerPixel);
  format.setAlignment(para.alignment);
  return format;
}

void Reader::flushRun() {
  if (run_.isEmpty()) return;
  // Characters the document would take as structure (block and frame marks)
  // or that are no text at all never reach it.
  QString clean;
  clean.reserve(run_.size());
  // For example "a\x01b" inserts "ab", and a lone U+D800 becomes U+FFFD.
  for (qsizetype i = 0; i < run_.size(); ++i) {
    const QChar c = run_[i];
    if (c.isHighSurrogate() && i + 1 < run_.size() && run_[i + 1].isLowSurrogate()) {
      clean += c;
      clean += run_[++i];
    } else if (c.isSurrogate() || c.unicode() == QChar::ParagraphSeparator || c.unicode() == 0xFDD0 ||
               c.unicode() == 0xFDD1 || c.unicode() == QChar::ObjectReplacementCharacter) {
      clean += QChar(kReplacement);
    } else if (c.unicode() >= 0x20 || c == QLatin1Char('\t')) {
      clean += c;
    }
  }
  run_.clear();
  if (clean.isEmpty()) return;
  const QTextCharFormat format = charFormat();
  if (!pendingAnchors_.isEmpty()) {
    // The pending names go on the first character only, two units when it is a surrogate pair, so
    // an anchor never splits a pair.
    const qsizetype first = clean.size() > 1 && clean[0].isHighSurrogate() ? 2 : 1;
    QTextCharFormat anchored = format;
    anchored.setAnchor(true);
    setAnchorNames(anchored, pendingAnchors_);
    cursor_.insertText(clean.left(first), anchored);
    clean.remove(0, first);
    pendingAnchors_.clear();
  }
  if (!clean.isEmpty()) cursor_.insertText(clean, format);
}

void Reader::endParagraph() {
  flushRun();
  // The paragraph properties in effect at \par format the paragraph it ends; the new block keeps
  // default formats until the next \par or finish sets its own.
  cursor_.setBlockFormat(blockFormat(top().para));
  cursor_.insertBlock(QTextBlockFormat(), QTextCharFormat());
}

void Reader::finish() {
  flushBytes();
  flushRun();
  if (!stack_.isEmpty()) cursor_.setBlockFormat(blockFormat(top().para));
}

void Reader::addBookmark(const QString& name) {
  // Empty and repeated names are dropped, so each name appears once, with the position of its
  // first occurrence.
  if (name.isEmpty() || bookmarkNames_.contains(name)) return;
  // The run is inserted first so the position is where the next character will go, and that
  // character gets the anchor.
  flushRun();
  bookmarkNames_.insert(name);
  bookmarks_.append({name, cursor_.position()});
  pendingAnchors_.append(name);
}

// Where the document's group begins; -1 when the input is no RTF.
qsizetype rtfStart(QByteArrayView rtf) {
  // Leading blanks and line ends are allowed: "  \n{\rtf1" gives 3.
  qsizetype i = 0;
  while (i < rtf.size() && (rtf[i] == ' ' || rtf[i] == '\t' || rtf[i] == '\r' || rtf[i] == '\n')) ++i;
  return rtf.sliced(i).startsWith("{\\rtf") ? i : -1;
}

}  // namespace

RtfReadResult RtfReader::read(QByteArrayView rtf, QTextDocument& document) {
  const qsizetype start = rtfStart(rtf);
  if (start < 0) return {};
  QTextCursor cursor(&document);
  // One edit for the whole document: otherwise every insertion lays out its
  // paragraph again, and a paragraph of many small runs takes quadratic time.
  cursor.beginEditBlock();
  Reader reader(rtf.sliced(start), cursor);
  const RtfReadResult result = reader.run();
  cursor.endEditBlock();
  return result;
}

}  // namespace arkwell::help
