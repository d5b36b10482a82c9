#pragma once
#include <QString>
#include <exception>

namespace terral {

// The one error type of the program: what went wrong, where (the column, the statement or the
// file) and of what kind. Refusals a caller expects travel as values (core/result.h); this is
// thrown for what the database or the disk refused.
class Error : public std::exception
{
public:
    // What went wrong, for callers that react to it (focus a field, offer a retry) rather than
    // only show the message.
    enum class Code {
        General,       // anything else; the message says what
        Busy,          // another program holds the file; trying again later may work
        Damaged,       // the file (or a page of it) is not a sound database
        ReadOnly,      // the file or its folder cannot be written
        DiskFull,
        Io,            // the operating system refused a read or write
        Duplicate,     // a list already holds the value (field() names the column)
        RecordChanged, // the record was changed by another program or person since it was read
        RecordGone,    // the record was deleted by another program or person since it was read
        ServerAway,    // the server stopped answering; the next action connects again
        Conflict,      // a concurrent transaction made this one impossible; running it again may work
        PasswordNeeded, // the server asks for a password that no password file gave: ask the person
        TooLong,       // a text wider than its column (field() names the column)
        InvalidValue,  // a text its column's kind cannot hold
        Required,      // a column that must have a value has none (field() names the column)
        NotOurs        // missing, not a regular file, not TERRAL's, or carrying code of its own
    };

    explicit Error(QString message, QString statement = {}, QString field = {})
        : Error(Code::General, std::move(message), std::move(statement), std::move(field)) {}
    Error(Code code, QString message, QString statement = {}, QString field = {})
        : m_code(code), m_message(std::move(message)), m_statement(std::move(statement)), m_field(std::move(field)),
          m_utf8(m_message.toUtf8()) {}
    Code code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QString &statement() const { return m_statement; }
    // The column a refused post or text names, so the window can focus its control and name it
    // by its label.
    const QString &field() const { return m_field; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    Code m_code;
    QString m_message;
    QString m_statement;
    QString m_field;
    QByteArray m_utf8;
};

} // namespace terral
