/*
 * Runs one UpdateEngine step at a time on a QThread. The constructor routes the engine's callbacks
 * into the status signal, the position counter and the cancel flag. start() launches a check or an
 * install and turns any exception into a final status carrying an error code. The finished handler
 * releases the thread, after which busy() is false again.
 */
#include "update/UpdateJob.h"

#include <exception>

#include "update/UpdateError.h"

namespace arkwell::update {

UpdateJob::UpdateJob(UpdateSettings settings, QObject* parent) : QObject(parent) {
  UpdateEngine::Events events;
  // Remembered on the worker so that a failure reports the status the step had reached.
  events.status = [this](int code, const QString& text) {
    lastStatus_ = code;
    emit status(code, kNoError, text);
  };
  events.fileStarted = [this](const QString& name, qint64 size) {
    position_ = 0;
    emit fileStarted(name, size);
  };
  events.progress = [this](qint64 position) { position_ = position; };
  events.cancelled = [this] { return cancel_.load(); };
  engine_ = std::make_unique<UpdateEngine>(std::move(settings), std::move(events));
}

UpdateJob::~UpdateJob() {
  cancel_ = true;
  if (thread_) {
    thread_->wait();
    delete thread_;
  }
}

bool UpdateJob::startCheck() {
  return start(false);
}

bool UpdateJob::startInstall() {
  return start(true);
}

bool UpdateJob::start(bool install) {
  if (thread_) return false;
  cancel_ = false;
  position_ = 0;
  thread_ = QThread::create([this, install] {
    try {
      if (install) {
        engine_->install();
      } else {
        engine_->check();
      }
    } catch (const UpdateError& e) {
      emit status(lastStatus_, e.code(), e.message());
    } catch (const std::exception& e) {
      // Nothing may pass unreported: an unexpected failure still ends the step as one.
      emit status(lastStatus_, kErrorInstall, QString::fromLocal8Bit(e.what()));
    }
  });
  // Runs in this object's thread; clearing thread_ here is what lets the next start() succeed.
  connect(thread_, &QThread::finished, this, [this] {
    thread_->deleteLater();
    thread_ = nullptr;
    emit finished();
  });
  thread_->start();
  return true;
}

}  // namespace arkwell::update
