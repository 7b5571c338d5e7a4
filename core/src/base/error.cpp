#include "base/error.hpp"

namespace korvale {

Error::Error(std::string message) : message_(std::move(message)) {}

Error::Error(std::string message, const Error& cause)
    : message_(std::move(message)), cause_(std::make_shared<const Error>(cause)) {}

Error::Error(std::string message, std::exception_ptr cause) : message_(std::move(message)) {
    if (!cause) return;
    try {
        std::rethrow_exception(cause);
    } catch (const Error& e) {
        cause_ = std::make_shared<const Error>(e);
    } catch (const std::exception& e) {
        cause_ = std::make_shared<const Error>(std::string(e.what()));
    } catch (...) {
        cause_ = std::make_shared<const Error>(std::string("unknown error"));
    }
}

Error::Error(std::string message, const Error& cause, const ErrorMark& mark) : Error(std::move(message), cause) {
    mark_ = &mark;
}

Error::Error(std::string message, const ErrorMark& mark) : Error(std::move(message)) { mark_ = &mark; }

bool Error::carries(const ErrorMark& mark) const noexcept {
    for (const Error* e = this; e != nullptr; e = e->cause_.get())
        if (e->mark_ == &mark) return true;
    return false;
}

std::string Error::full_text() const {
    std::string out = message_;
    for (const Error* c = cause_.get(); c != nullptr; c = c->cause_.get()) {
        out += ": ";
        out += c->message_;
    }
    return out;
}

Error current_error() {
    try {
        throw;
    } catch (const Error& e) {
        return e;
    } catch (const std::exception& e) {
        return Error(e.what());
    } catch (...) {
        return Error("unknown error");
    }
}

Error os_error(int code) { return os_error(std::error_code(code, std::generic_category())); }

Error os_error(const std::error_code& code) {
    return Error(code.message() + " (os error " + std::to_string(code.value()) + ")");
}

}  // namespace korvale
