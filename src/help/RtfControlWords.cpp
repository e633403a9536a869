/*
 * Maps RTF control word names to what the reader does with them. makeTable builds one hash map
 * from a literal list of actions and from the blank-separated kSkipped names, which all become
 * Word::Skip. findControlWord builds the map once, on first use, and answers every later lookup
 * from it. Keys are string_views into string literals, so they stay valid for the program's life.
 */
#include "help/RtfControlWords.h"

#include <string_view>
#include <unordered_map>

namespace arkwell::help {

namespace {

// Destinations whose content is not part of the text we show, separated by blanks.
constexpr std::string_view kSkipped =
    "stylesheet info pict object header headerl headerr headerf footer footerl footerr footerf "
    "footnote annotation bkmkend listtable listoverridetable revtbl rsidtbl xmlnstbl generator "
    "themedata colorschememapping latentstyles datastore pgdsctbl filetbl pn nonshppict xe tc "
    "txe rxe ftnsep ftnsepc ftncn aftnsep aftnsepc aftncn template docvar userprops objdata "
    "falt panose";

using Table = std::unordered_map<std::string_view, ControlWordInfo>;

// Several names share an action: sect and page end a paragraph like par, the ul variants all set
// underline, cb acts like highlight, and cell gives a tab like tab.
Table makeTable() {
  Table t = {
      {"fonttbl", {Word::FontTable}},
      {"colortbl", {Word::ColorTable}},
      {"field", {Word::Field}},
      {"fldinst", {Word::FieldInstruction}},
      {"fldrslt", {Word::FieldResult}},
      {"bkmkstart", {Word::BookmarkStart}},
      {"bin", {Word::Binary}},
      {"ansicpg", {Word::AnsiCodePage}},
      {"mac", {Word::Mac}},
      {"pc", {Word::Pc}},
      {"pca", {Word::Pca}},
      {"deff", {Word::DefaultFont}},
      {"par", {Word::Paragraph}},
      {"sect", {Word::Paragraph}},
      {"page", {Word::Paragraph}},
      {"row", {Word::Row}},
      {"pard", {Word::ParagraphDefaults}},
      {"plain", {Word::Plain}},
      {"b", {Word::Bold}},
      {"i", {Word::Italic}},
      {"ul", {Word::Underline}},
      {"uld", {Word::Underline}},
      {"uldb", {Word::Underline}},
      {"uldash", {Word::Underline}},
      {"ulth", {Word::Underline}},
      {"ulw", {Word::Underline}},
      {"ulwave", {Word::Underline}},
      {"ulnone", {Word::UnderlineNone}},
      {"strike", {Word::Strike}},
      {"fs", {Word::FontSize}},
      {"cf", {Word::Colour}},
      {"highlight", {Word::Highlight}},
      {"cb", {Word::Highlight}},
      {"f", {Word::Font}},
      {"fcharset", {Word::FontCharset}},
      {"red", {Word::Red}},
      {"green", {Word::Green}},
      {"blue", {Word::Blue}},
      {"li", {Word::LeftIndent}},
      {"fi", {Word::FirstIndent}},
      {"ri", {Word::RightIndent}},
      {"sb", {Word::SpaceBefore}},
      {"sa", {Word::SpaceAfter}},
      {"ql", {Word::AlignLeft}},
      {"qc", {Word::AlignCentre}},
      {"qr", {Word::AlignRight}},
      {"qj", {Word::AlignJustify}},
      {"uc", {Word::UnicodeSkip}},
      {"u", {Word::Unicode}},
      {"tab", {Word::Character, u'\t'}},
      {"cell", {Word::Character, u'\t'}},
      {"line", {Word::Character, 0x2028}},
      {"bullet", {Word::Character, 0x2022}},
      {"emdash", {Word::Character, 0x2014}},
      {"endash", {Word::Character, 0x2013}},
      {"emspace", {Word::Character, 0x2003}},
      {"enspace", {Word::Character, 0x2002}},
      {"qmspace", {Word::Character, 0x2005}},
      {"lquote", {Word::Character, 0x2018}},
      {"rquote", {Word::Character, 0x2019}},
      {"ldblquote", {Word::Character, 0x201C}},
      {"rdblquote", {Word::Character, 0x201D}},
      {"zwj", {Word::Character, 0x200D}},
      {"zwnj", {Word::Character, 0x200C}},
  };
  // Splits kSkipped at each blank; the last name has no blank after it, so find returns npos,
  // substr takes the rest and rest becomes empty. emplace leaves an existing key alone, so a name
  // already listed above keeps its own action.
  for (std::string_view rest = kSkipped; !rest.empty();) {
    const size_t blank = rest.find(' ');
    t.emplace(rest.substr(0, blank), ControlWordInfo{Word::Skip});
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  }
  return t;
}

}  // namespace

// Matching is exact and case-sensitive: "B" finds nothing. The returned pointer points into the
// static table and stays valid after the call.
const ControlWordInfo* findControlWord(QByteArrayView name) {
  // Built by the first call; C++ runs this initialisation once even if calls race.
  static const Table table = makeTable();
  const auto found = table.find(std::string_view(name.data(), static_cast<size_t>(name.size())));
  return found == table.end() ? nullptr : &found->second;
}

}  // namespace arkwell::help
