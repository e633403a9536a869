#pragma once
// SIGTERM, SIGINT and SIGHUP as a Qt signal on the main thread: the handler
// only writes a byte into a pipe, which the event loop reads, so the program
// closes the way its own Exit does (a logout must not lose work).
#include <QObject>

class QSocketNotifier;

namespace arkwell::core {

class TerminationSignals : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers; one object per program.
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

  // The first signal read so far, 0 when none: one that came before anybody
  // listened (the window's start lets events through) is not lost.
  int received() const { return received_; }
  // How many of these signals the process has had, counted in the handler
  // itself: a wait that lets no events run still notices one.
  static int count();

 signals:
  void terminationRequested(int signalNumber);

 private:
  QSocketNotifier* notifier_ = nullptr;
  int received_ = 0;
};

}  // namespace arkwell::core
