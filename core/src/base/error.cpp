/*
 * Builds chains of errors, each holding a message, an optional mark and a shared pointer to the
 * error it wraps. Walking those pointers gives the joined text and answers whether a mark is
 * present. Foreign exceptions are turned into an Error when they are wrapped or picked up in a
 * catch block. Operating-system codes become marked errors whose language is settled when they are
 * made, not when they are shown.
 */
#include "base/error.hpp"

#include <cerrno>
#include <string_view>

#include "base/messages.hpp"

namespace korvale {

Error::Error(std::string message) : message_(std::move(message)) {}

// Only the top link of cause is copied; the links below it are shared through its pointer.
Error::Error(std::string message, const Error& cause)
    : message_(std::move(message)), cause_(std::make_shared<const Error>(cause)) {}

Error::Error(std::string message, std::exception_ptr cause) : message_(std::move(message)) {
    // Rethrowing a null exception_ptr is undefined, so a null one leaves an error without a cause.
    if (!cause) return;
    try {
        std::rethrow_exception(cause);
    } catch (const Error& e) {
        // Error derives from std::exception, so its handler has to come first; otherwise a wrapped
        // chain would shrink to its top message.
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

// Compares addresses, so two marks with the same name are still different marks.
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
        // Rethrows the exception being handled. Called outside a handler, this ends the program
        // through std::terminate.
        throw;
    } catch (const Error& e) {
        return e;
    } catch (const std::exception& e) {
        return Error(e.what());
    } catch (...) {
        return Error("unknown error");
    }
}

// The extern declaration in the header gives this constant a single address across the program, on
// which the comparison of marks relies.
const ErrorMark kOsError{"os error"};

namespace {

struct OsReason {
    int code;
    std::string_view pl;
};

// The codes a screen can meet: sockets, files and devices. Others keep
// only their number in Polish.
constexpr OsReason kOsReasons[] = {
    {EPERM, "operacja niedozwolona"},
    {ENOENT, "nie ma takiego pliku ani katalogu"},
    {EIO, "błąd wejścia-wyjścia"},
    {EBADF, "nieprawidłowy deskryptor pliku"},
    {EAGAIN, "zasób chwilowo niedostępny"},
    {ENOMEM, "brak pamięci"},
    {EACCES, "brak dostępu"},
    {EBUSY, "urządzenie lub zasób jest zajęty"},
    {EEXIST, "plik już istnieje"},
    {ENODEV, "nie ma takiego urządzenia"},
    {ENOTDIR, "to nie jest katalog"},
    {EISDIR, "to jest katalog"},
    {EINVAL, "nieprawidłowy argument"},
    {EMFILE, "za dużo otwartych plików"},
    {ENOSPC, "brak miejsca na urządzeniu"},
    {EROFS, "system plików tylko do odczytu"},
    {EPIPE, "przerwany potok"},
    {ENAMETOOLONG, "za długa nazwa pliku"},
    {ENOTEMPTY, "katalog nie jest pusty"},
    {EADDRINUSE, "adres jest już w użyciu"},
    {EADDRNOTAVAIL, "nie można przypisać żądanego adresu"},
    {ENETDOWN, "sieć nie działa"},
    {ENETUNREACH, "sieć jest nieosiągalna"},
    {ECONNABORTED, "połączenie przerwane przez system"},
    {ECONNRESET, "połączenie zerwane przez drugą stronę"},
    {ENOTCONN, "gniazdo nie jest połączone"},
    {ETIMEDOUT, "przekroczono czas połączenia"},
    {ECONNREFUSED, "połączenie odrzucone"},
    {EHOSTDOWN, "komputer jest wyłączony"},
    {EHOSTUNREACH, "brak drogi do komputera"},
};

constexpr Message kOsErrorCode{"błąd systemu {}", "os error {}"};

}  // namespace

// The generic category takes errno values, which are also the codes in the table above.
Error os_error(int code) { return os_error(std::error_code(code, std::generic_category())); }

Error os_error(const std::error_code& code) {
    const std::string number = format(kOsErrorCode, code.value());
    if (english()) return Error(code.message() + " (" + number + ")", kOsError);
    for (const OsReason& reason : kOsReasons)
        if (reason.code == code.value()) return Error(std::string(reason.pl) + " (" + number + ")", kOsError);
    // Reached in Polish for a code the table lacks. ENOENT, which it has, gives "nie ma takiego
    // pliku ani katalogu (błąd systemu 2)" on Linux.
    return Error(number, kOsError);
}

}  // namespace korvale
