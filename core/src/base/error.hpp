#pragma once
// The one error type of the system: a message and the error it wraps.
#include <exception>
#include <memory>
#include <string>
#include <system_error>

namespace korvale {

// A tag an error can carry besides its message, told apart by address: the
// layer that sets one defines it, and callers ask whether a chain holds it.
struct ErrorMark {
    const char* name;
};

class Error : public std::exception {
public:
    explicit Error(std::string message);
    Error(std::string message, const Error& cause);
    // Wraps whatever an exception_ptr holds (a korvale::Error keeps its chain;
    // a std::exception becomes its what(); anything else "unknown error").
    Error(std::string message, std::exception_ptr cause);
    // The message on top of cause, carrying mark.
    Error(std::string message, const Error& cause, const ErrorMark& mark);
    // A message of its own, carrying mark.
    Error(std::string message, const ErrorMark& mark);

    // The top message: what the user sees.
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    // The wrapped error, or null.
    const Error* cause() const noexcept { return cause_.get(); }
    // Every message of the chain, joined by ": ".
    std::string full_text() const;
    // Whether this error or any it wraps carries mark.
    bool carries(const ErrorMark& mark) const noexcept;
    // Whether this error itself, not one it wraps, carries mark.
    bool marked(const ErrorMark& mark) const noexcept { return mark_ == &mark; }

private:
    std::string message_;
    const ErrorMark* mark_ = nullptr;
    std::shared_ptr<const Error> cause_;
};

// The Error for whatever is being handled in a catch block.
Error current_error();

// An operating-system failure as the logbook layers report it: in English
// "<reason> (os error <code>)" with the system's own reason; in Polish the
// reason from the table of common codes and "(błąd systemu <code>)", so no
// English system text reaches a Polish page. Every such error carries
// kOsError.
extern const ErrorMark kOsError;
Error os_error(int code);
Error os_error(const std::error_code& code);

}  // namespace korvale
