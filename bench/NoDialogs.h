#pragma once
// Dialogs for benchmarks, where nobody answers: every question gets OK or
// Yes, nothing is chosen, messages go to stderr.
#include <QString>
#include <cstdio>

#include "core/DialogService.h"

namespace arkwell::bench {

class NoDialogs : public core::DialogService {
 public:
  int ask(core::DialogIcon, const QString& text, int buttons) override {
    std::fprintf(stderr, "question: %s\n", qPrintable(text));
    return buttons & core::kButtonOk ? core::kButtonOk : core::kButtonYes;
  }
  void show(core::DialogIcon, const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
  bool chooseFile(bool, const QString&, const QString&, QString&, const QString&, const QString&) override {
    return false;
  }
  bool chooseFolder(const QString&, const QString&, QString&) override { return false; }
};

}  // namespace arkwell::bench
