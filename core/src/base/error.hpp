#pragma once
// The one error type of the system: a message and the error it wraps.
#include <exception>
#include <memory>
#include <string>

namespace korvale {

class Error : public std::exception {
public:
    explicit Error(std::string message);
    Error(std::string message, const Error& cause);
    // Wraps whatever an exception_ptr holds (a korvale::Error keeps its chain;
    // a std::exception becomes its what(); anything else "unknown error").
    Error(std::string message, std::exception_ptr cause);

    // The top message: what the user sees.
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    // The wrapped error, or null.
    const Error* cause() const noexcept { return cause_.get(); }
    // Every message of the chain, joined by ": ".
    std::string full_text() const;

private:
    std::string message_;
    std::shared_ptr<const Error> cause_;
};

// The Error for whatever is being handled in a catch block.
Error current_error();

}  // namespace korvale
