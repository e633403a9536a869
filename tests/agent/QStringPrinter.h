#pragma once
// Failure messages show Qt texts (and lists of them) as text, not bytes.
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
