#pragma once
// One running window program per user and data folder. The first instance
// listens on a local socket; a later start connects, hands over its
// arguments and must then end before it touches any file: at once (exit
// code 0), or, when it asked for backups, once the running instance has
// answered with their outcome.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace arkwell::core {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // The socket for this user and data folder, in a folder only this user can
  // enter. Touches nothing of the data folder.
  static QString serverName(const QString& dataFolder);

  explicit SingleInstance(QString name, QObject* parent = nullptr);
  ~SingleInstance() override;

  // What the running instance answered to a hand-over.
  struct Outcome {
    int exitCode = 0;
    QString message;  // for standard error; empty when there is nothing to say
  };

  // When another instance listens: sends it `arguments` and returns at once
  // with exit code 0, or, with `waitForOutcome`, blocks until it answers
  // (exit code 1 when it ends without answering). Otherwise starts listening
  // and returns nullopt.
  std::optional<Outcome> handOverOrListen(const QStringList& arguments, bool waitForOutcome = false);

  // Hand-overs that came before this (while the window was still being made)
  // are raised now, later ones at once.
  void acceptHandOvers();
  int earlyHandOvers() const { return static_cast<int>(early_.size()); }

  // Answers the start that handed over with `ticket`; nothing when it has gone.
  void answer(quint64 ticket, int exitCode, const QString& message);

 signals:
  // Raised in the first instance when a later start handed over. `ticket` is
  // not 0 when that start waits for answer().
  void activationRequested(const QStringList& arguments, quint64 ticket);

 private:
  void readHandOver();

  QString name_;
  QLocalServer* server_ = nullptr;
  quint64 lastTicket_ = 0;
  bool accepting_ = false;
  struct EarlyHandOver {
    QStringList arguments;
    quint64 ticket = 0;
  };
  QList<EarlyHandOver> early_;
  QHash<quint64, QPointer<QLocalSocket>> waiting_;
};

}  // namespace arkwell::core
