// A value or the reason it could not be had. Modules below the command layer
// return this when the caller must tell the user why; the caller turns the
// Error into a message.
#pragma once
#include <string>
#include <utility>
#include <variant>

namespace tram {

struct Error {
    int code = 0;        // module-defined; 0 is never a failure code
    std::string detail;  // text for the second line of a message, may be empty
};

template <typename T>
class Result {
  public:
    Result(T value) : data_(std::move(value)) {}
    Result(Error error) : data_(std::move(error)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(data_); }
    const T& value() const { return std::get<0>(data_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const { return std::get<1>(data_); }

  private:
    std::variant<T, Error> data_;
};

// For operations that succeed with nothing to return.
struct Done {};

}  // namespace tram
