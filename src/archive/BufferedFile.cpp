/*
 * Buffers writes to an output descriptor and reads from an input file, and reports every failure
 * as FileIoError with the path. OutputFile collects small writes in buffer_ and sends them through
 * writeThrough when the buffer is full, or on flush, sync or close. A write at least as large as
 * the buffer first sends the pending bytes, then goes straight out, so the byte order is kept.
 * InputFile refills its buffer only when begin_ reaches end_. It checks each read or skip against
 * the size taken at open.
 */
#include "archive/BufferedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "archive/ArchiveError.h"
#include "platform/WriteFaults.h"

namespace arkwell::archive {

OutputFile::~OutputFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

void OutputFile::create(const std::string& path, size_t bufferSize) {
  // Archives hold all of a user's files: nobody else may read them.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw FileIoError("cannot create", path, errno);
  }
  // adopt first closes any file this object already held, which flushes that file's buffered
  // bytes.
  adopt(fd, path, bufferSize);
}

void OutputFile::adopt(int fd, const std::string& path, size_t bufferSize) {
  close();
  fd_ = fd;
  path_ = path;
  buffer_.resize(bufferSize);
  used_ = 0;
  position_ = 0;
}

void OutputFile::writeThrough(const char* data, size_t size) {
  while (size > 0) {
    // writeData may write fewer bytes than asked; the loop sends the rest until all are out, and
    // retries after EINTR.
    const ssize_t n = platform::writeData(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw FileIoError("cannot write to", path_, errno);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void OutputFile::write(const char* data, size_t size) {
  if (size == 0) return;  // an empty file's bytes may have no address at all
  // position_ counts every byte accepted, whether buffered or already written.
  position_ += static_cast<int64_t>(size);
  if (used_ + size <= buffer_.size()) {
    std::memcpy(buffer_.data() + used_, data, size);
    used_ += size;
    return;
  }
  // Example: with a 256 KiB buffer holding 200 KiB, a 100 KiB write does not fit, so the 200 KiB
  // go out and the 100 KiB start a fresh buffer; a 300 KiB write would go straight to the file.
  flush();
  if (size >= buffer_.size()) {
    writeThrough(data, size);
  } else {
    std::memcpy(buffer_.data(), data, size);
    used_ = size;
  }
}

void OutputFile::flush() {
  if (used_ > 0) {
    const size_t pending = used_;
    // used_ is cleared before the write, so a failed write does not leave the same bytes for close
    // to send again.
    used_ = 0;
    writeThrough(buffer_.data(), pending);
  }
}

void OutputFile::sync() {
  flush();
  if (fd_ >= 0 && ::fsync(fd_) != 0) throw FileIoError("cannot flush to disk", path_, errno);
}

int OutputFile::release() {
  const int fd = fd_;
  fd_ = -1;
  used_ = 0;
  return fd;
}

void OutputFile::close() {
  if (fd_ < 0) {
    return;
  }
  const int fd = fd_;
  // On a flush failure the descriptor is still closed and fd_ cleared, so the destructor does not
  // close it again; the write error is rethrown, not a close error.
  try {
    flush();
  } catch (...) {
    fd_ = -1;
    ::close(fd);
    throw;
  }
  fd_ = -1;
  if (::close(fd) != 0) {
    throw FileIoError("cannot close", path_, errno);
  }
}

InputFile::~InputFile() {
  close();
}

void InputFile::open(const std::string& path, size_t bufferSize) {
  close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not block us
  if (fd < 0) {
    throw FileIoError("cannot open", path, errno);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    throw FileIoError("cannot read", path, err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    // A folder is reported as EISDIR, any other non-regular file as EINVAL.
    throw FileIoError("cannot read", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  fd_ = fd;
  path_ = path;
  // size_ is fixed here; remaining(), and with it every bounds check in read and skip, counts from
  // this size, not from what read() later finds.
  size_ = st.st_size;
  offset_ = 0;
  begin_ = end_ = 0;
  buffer_.resize(bufferSize);
}

void InputFile::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool InputFile::read(char* out, size_t size) {
  // Checking before copying means a short file consumes nothing and leaves offset_ unchanged.
  if (static_cast<int64_t>(size) > remaining()) {
    return false;
  }
  while (size > 0) {
    if (begin_ == end_) {
      const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw FileIoError("cannot read", path_, errno);
      // Zero bytes before `size` is reached means the file is now shorter than it was at open.
      if (n == 0) throw FileIoError("cannot read", path_, EIO);  // the file shrank under us
      begin_ = 0;
      end_ = static_cast<size_t>(n);
    }
    const size_t take = std::min(size, end_ - begin_);
    std::memcpy(out, buffer_.data() + begin_, take);
    begin_ += take;
    out += take;
    size -= take;
    offset_ += static_cast<int64_t>(take);
  }
  return true;
}

bool InputFile::skip(int64_t count) {
  if (count > remaining()) {
    return false;
  }
  const auto buffered = static_cast<int64_t>(end_ - begin_);
  // Example: with 1000 bytes buffered, skipping 300 only moves begin_ and offset_; skipping 5000
  // seeks instead.
  if (count <= buffered) {
    begin_ += static_cast<size_t>(count);
    offset_ += count;
    return true;
  }
  const int64_t target = offset_ + count;
  if (::lseek(fd_, target, SEEK_SET) < 0) {
    throw FileIoError("cannot seek in", path_, errno);
  }
  // The buffer is emptied, so the next read refills from the new offset.
  begin_ = end_ = 0;
  offset_ = target;
  return true;
}

}  // namespace arkwell::archive
