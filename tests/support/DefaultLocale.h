#pragma once
// The process's default locale for one scope.
#include <QLocale>

namespace arkwell::test {

class DefaultLocale {
 public:
  explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  ~DefaultLocale() { QLocale::setDefault(old_); }
  DefaultLocale(const DefaultLocale&) = delete;
  DefaultLocale& operator=(const DefaultLocale&) = delete;

 private:
  QLocale old_;
};

}  // namespace arkwell::test
