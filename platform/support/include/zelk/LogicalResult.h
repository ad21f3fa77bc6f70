// Success and failure as values.
#pragma once

#include <optional>
#include <utility>

namespace zelk {

// Carries success or failure as a value that the compiler warns about when it is dropped.
// LogicalResult wraps one bool, ParseResult adds a test that is true on failure, and in
// FailureOr<T> the presence of a value is what marks success. The free functions make and test
// results without naming the class, and a FailureOr converts back to a LogicalResult where only
// the outcome matters.
class [[nodiscard]] LogicalResult {
public:
  static LogicalResult success(bool ok = true) { return LogicalResult(ok); }
  static LogicalResult failure(bool fail = true) { return LogicalResult(!fail); }
  bool succeeded() const { return ok_; }
  bool failed() const { return !ok_; }

protected:
  explicit LogicalResult(bool ok) : ok_(ok) {}

private:
  bool ok_;
};

inline LogicalResult success(bool ok = true) { return LogicalResult::success(ok); }
inline LogicalResult failure(bool fail = true) { return LogicalResult::failure(fail); }
inline bool succeeded(LogicalResult r) { return r.succeeded(); }
inline bool failed(LogicalResult r) { return r.failed(); }

// The parser's result: converts to true on failure, so `if (parser.parseX(...)) return failure();`.
class [[nodiscard]] ParseResult : public LogicalResult {
public:
  ParseResult(LogicalResult r = success()) : LogicalResult(r) {}
  explicit operator bool() const { return failed(); }
};

// A value or a failure.
template <typename T> class [[nodiscard]] FailureOr {
public:
  // There is no value to store, so value_ stays empty and the object reads as failed.
  FailureOr(LogicalResult r) { (void)r; }
  FailureOr(T v) : value_(std::move(v)) {}
  bool succeeded() const { return value_.has_value(); }
  bool failed() const { return !value_.has_value(); }
  operator LogicalResult() const { return success(succeeded()); }
  // Call only after succeeded(): a failure holds no value to refer to.
  T &operator*() { return *value_; }
  const T &operator*() const { return *value_; }
  T *operator->() { return &*value_; }
  const T *operator->() const { return &*value_; }

private:
  std::optional<T> value_;
};

template <typename T> bool succeeded(const FailureOr<T> &r) { return r.succeeded(); }
template <typename T> bool failed(const FailureOr<T> &r) { return r.failed(); }

} // namespace zelk
