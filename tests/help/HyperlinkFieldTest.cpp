// The target of a field instruction.
#include <gtest/gtest.h>

#include "help/HyperlinkField.h"

namespace arkwell::help {
namespace {

// The target is the first argument after HYPERLINK, quoted or bare, with the keyword in any case.
// \o and \t are skipped with their values, and \h alone. \l adds a "#" fragment, even after a URL.
// An unclosed quote runs to the end. No target, or another field, gives an empty string.
TEST(HyperlinkField, TargetOfAnInstruction) {
  struct Case {
    QString instruction;
    QString target;
  };
  const Case cases[] = {
      {"HYPERLINK \"http://a.example/c\"", "http://a.example/c"},
      {"  HYPERLINK   http://a.example/c  ", "http://a.example/c"},
      {"hyperlink \"mailto:ann@example.com\"", "mailto:ann@example.com"},
      {"HYPERLINK \\l \"Topic\"", "#Topic"},
      {"HYPERLINK \"http://a.example/\" \\l \"part\"", "http://a.example/#part"},
      {"HYPERLINK \\o \"a tip\" \"http://a.example/\"", "http://a.example/"},
      {"HYPERLINK \\t \"_blank\" \\h \"http://a.example/\"", "http://a.example/"},
      {"HYPERLINK \"http://a.example/open", "http://a.example/open"},
      {"HYPERLINK", ""},
      {"PAGE", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(hyperlinkTarget(c.instruction), c.target) << c.instruction.toStdString();
}

}  // namespace
}  // namespace arkwell::help
