#pragma once
// The one error type of the update: a message that names the server, the
// address or the file involved, ready to be shown as it is, and the error
// code the update dialog lists beside it.
#include <QString>
#include <stdexcept>

namespace arkwell::update {

// Error codes of a failed step; 0 means no error.
enum UpdateErrorCode : int {
  kNoError = 0,
  kErrorServer = 1,       // the information file could not be fetched
  kErrorInformation = 2,  // the information file is damaged or refused
  kErrorDownload = 3,     // a program file could not be fetched
  kErrorVerify = 4,       // a program file does not match its size or SHA-256
  kErrorInstall = 5,      // the program folder could not take the new files
  kErrorCancelled = 6,    // the user cancelled
};

class UpdateError : public std::runtime_error {
 public:
  UpdateError(int code, const QString& message)
      : std::runtime_error(message.toStdString()), code_(code), message_(message) {}
  int code() const { return code_; }
  const QString& message() const { return message_; }

 private:
  int code_;
  QString message_;
};

}  // namespace arkwell::update
