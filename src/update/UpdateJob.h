#pragma once
// Runs the update engine's steps on a worker thread so a window stays
// responsive: status and file starts arrive as signals (queued to the
// thread this object lives on), the position of the current file is read
// when the window wants it, and cancel() stops a transfer at its next
// progress call. One step at a time; the destructor cancels and waits.
#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

#include "update/UpdateEngine.h"

namespace arkwell::update {

class UpdateJob : public QObject {
  Q_OBJECT
 public:
  explicit UpdateJob(UpdateSettings settings, QObject* parent = nullptr);
  ~UpdateJob() override;

  // Each returns false (and does nothing) while a step still runs.
  bool startCheck();
  bool startInstall();  // after status kUpdateFound
  void cancel() { cancel_ = true; }
  bool cancelRequested() const { return cancel_; }
  bool busy() const { return thread_ != nullptr; }
  // Bytes of the current file received so far.
  qint64 position() const { return position_; }

 signals:
  // A step's status; `error` > 0 (an UpdateErrorCode) when the step failed
  // with `text` as its message.
  void status(int code, int error, const QString& text);
  void fileStarted(const QString& name, qint64 size);
  // The step's worker has ended.
  void finished();

 private:
  bool start(bool install);

  std::unique_ptr<UpdateEngine> engine_;
  QThread* thread_ = nullptr;
  std::atomic<bool> cancel_{false};
  std::atomic<qint64> position_{0};
  int lastStatus_ = 0;  // worker side
};

}  // namespace arkwell::update
