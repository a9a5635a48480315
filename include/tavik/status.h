// tavik::Status and tavik::Result<T>: what became of an operation.
//
// A Status is either success or a failure with its cause, the words a person
// reads, and where it happened (the peer "HOST:PORT", a file, a field name).
// Success holds no memory: a default-constructed Status is success and costs
// one null pointer. Failures share their details, so copies are cheap.
//
// Threads: a Status is a value; distinct objects may be used from distinct
// threads, and one object may be read from several threads at once.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tavik {

enum class Cause {
  kOk,
  kRefused,          // the peer refused the connection
  kUnresolved,       // the host name did not resolve
  kTimedOut,         // no connection, or no answer, within the time limit
  kLoginRefused,     // the camera refused the user or password (HTTP 401, refused greeting)
  kBadAnswer,        // an answer came, but not the one the protocol expects
  kCameraFailed,     // the camera answered that it could not do it
  kSendFailed,       // the request could not be sent
  kClosed,           // the peer closed the connection before the answer ended
  kNetwork,          // any other network error
  kFileError,        // a file could not be read or written (the errno text says why)
  kInvalidArgument,  // the caller passed a value the operation cannot take
  kNotSupported,     // this camera (or this build) cannot do it
  kBusy,             // another operation holds what this one needs
  kNotOpen,          // the Camera has no camera yet: call Open first
};

// A short stable name of the cause ("refused", "login-refused", ...) for
// logs and machine-readable output.
std::string_view CauseName(Cause cause);

class Status {
 public:
  Status() noexcept = default;  // success
  // A failure. `cause` must not be kOk (it becomes kInvalidArgument).
  // `error_code` is the automation surface's ErrCode where one applies (12,
  // 14, 15, ...), else 0; `os_error` the errno value where one applies.
  Status(Cause cause, std::string message, std::string where = {}, int error_code = 0, int os_error = 0);

  static Status Ok() noexcept { return Status(); }

  bool ok() const noexcept { return rep_ == nullptr; }
  Cause cause() const noexcept;
  // The words a person reads, e.g. "connection refused by 127.0.0.1:8481",
  // "login refused by the camera (wrong user or password)", "cannot write
  // out.jpg: Permission denied". "ok" on success.
  const std::string& message() const noexcept;
  // The peer ("HOST:PORT"), file or name the failure concerns; may be empty.
  const std::string& where() const noexcept;
  int error_code() const noexcept;
  int os_error() const noexcept;

 private:
  struct Rep;
  std::shared_ptr<const Rep> rep_;
};

// A value, or the failed Status that explains why there is none.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  // A failure. A success Status carries no value, so it becomes a failure
  // with kInvalidArgument rather than a Result that is ok without a value.
  Result(Status status) : status_(std::move(status)) {  // NOLINT: implicit by design
    if (status_.ok()) status_ = Status(Cause::kInvalidArgument, "result without a value");
  }

  bool ok() const noexcept { return value_.has_value(); }
  const Status& status() const noexcept { return status_; }

  // The value; throws std::bad_optional_access when !ok().
  T& value() & { return value_.value(); }
  const T& value() const& { return value_.value(); }
  T&& value() && { return std::move(value_).value(); }
  template <class U>
  T value_or(U&& fallback) const& {
    return value_.value_or(std::forward<U>(fallback));
  }

  // Unchecked access: the caller has tested ok().
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace tavik
