#pragma once
// Error kinds that operations throw. Each kind is its own type because callers react to the
// kind (a legacy file with a format or type error is deleted, only database errors are
// swallowed by a purge, ...). The message is always the exact text the caller shows or logs.

#include <QString>
#include <stdexcept>

namespace telvora {

class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

#define TELVORA_ERROR_KIND(Name)                                                                  \
    class Name : public AppError {                                                                \
    public:                                                                                       \
        using AppError::AppError;                                                                 \
    }

TELVORA_ERROR_KIND(StateError);        // an operation is not allowed in the current state
TELVORA_ERROR_KIND(ArgumentError);     // a caller passed a value that is not acceptable
TELVORA_ERROR_KIND(RangeError);        // a number outside its allowed interval
TELVORA_ERROR_KIND(IndexError);        // an index outside a list
TELVORA_ERROR_KIND(FormatError);       // text that does not parse (JSON, dates, numbers)
TELVORA_ERROR_KIND(TypeError);         // a value of an unexpected type in decoded data
TELVORA_ERROR_KIND(UnsupportedError);  // an operation this object never allows

#undef TELVORA_ERROR_KIND

// A failed SQLite call, with its extended result code.
class DatabaseError : public AppError {
public:
    DatabaseError(const QString &message, int code);
    int code() const { return m_code; }
    // The primary result code (SQLITE_BUSY, SQLITE_CORRUPT, ...).
    int primaryCode() const { return m_code & 0xff; }

private:
    int m_code;
};

} // namespace telvora
