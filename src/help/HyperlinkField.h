#pragma once
// The target of an RTF field instruction: HYPERLINK "url" opens the address,
// HYPERLINK \l "Name" a bookmark of the same document ("#Name"). Any other
// field (PAGE, TOC, ...) is no link and gives an empty target.
#include <QString>

namespace arkwell::help {

QString hyperlinkTarget(const QString& instruction);

}  // namespace arkwell::help
