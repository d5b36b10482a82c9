#pragma once
#include <QString>
#include <exception>

namespace store {

// The one error type of the data layer. The window decides how to show it.
class Error : public std::exception
{
public:
    explicit Error(QString message, QString statement = {}, QString field = {})
        : m_message(std::move(message)), m_statement(std::move(statement)), m_field(std::move(field)),
          m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const QString &statement() const { return m_statement; }
    // The column a refused post names, so the window can focus its control.
    const QString &field() const { return m_field; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QString m_statement;
    QString m_field;
    QByteArray m_utf8;
};

} // namespace store
