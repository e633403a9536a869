#pragma once
// The RTF control words the reader acts on, looked up by name. A word not
// found here is ignored (or, after \*, its whole group is skipped).
#include <QByteArrayView>

namespace arkwell::help {

enum class Word : unsigned char {
  Skip,  // a destination whose content is not shown
  FontTable,
  ColorTable,
  Field,
  FieldInstruction,
  FieldResult,
  BookmarkStart,
  Binary,
  AnsiCodePage,
  Mac,
  Pc,
  Pca,
  DefaultFont,
  Paragraph,
  Row,
  Character,  // produces the character in the table below
  ParagraphDefaults,
  Plain,
  Bold,
  Italic,
  Underline,
  UnderlineNone,
  Strike,
  FontSize,
  Colour,
  Highlight,
  Font,
  FontCharset,
  Red,
  Green,
  Blue,
  LeftIndent,
  FirstIndent,
  RightIndent,
  SpaceBefore,
  SpaceAfter,
  AlignLeft,
  AlignCentre,
  AlignRight,
  AlignJustify,
  UnicodeSkip,
  Unicode,
};

struct ControlWordInfo {
  Word word;
  char16_t character = 0;  // what a Word::Character word stands for
};

// Null for a word the reader does not know.
const ControlWordInfo* findControlWord(QByteArrayView name);

}  // namespace arkwell::help
