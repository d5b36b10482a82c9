#pragma once
#include "store/schema.h"
#include <QString>
#include <vector>

// The store's statements are written once, in the SQL the file engine speaks; a server connection
// rewrites each when it prepares it. The rewrite knows the few forms the store composes, not SQL.
namespace store::postgres {

// The name the server gives the row key: every table's first column.
constexpr const char *keyName = "terral_id";

// A term that matches on the text a person sees. The server cannot format values as the program
// does: the term becomes "key = ANY(parameter)", and the connection fills the parameter with the
// keys of the rows whose displayed text matches, read from the table and tested on the client.
struct ClientTerm {
    int parameter = 0; // 1-based, the one that held the pattern or the text
    QString table;
    QString column;
    Kind kind = Kind::Text;
    bool like = true;    // LIKE pattern; else whole text, or prefix ignoring case
    bool prefix = false;
};

struct ServerStatement {
    QString sql;
    int parameterCount = 0;
    std::vector<ClientTerm> clientTerms;
    bool insert = false; // returns the new row's key
};

ServerStatement rewrite(const QString &sql);

// A table's columns as the server declares them.
QString declaredType(const Column &column);
QStringList createStatements();
// An order index with the very terms the translated order has, its key last.
QString orderIndexStatement(const schema::OrderIndex &index);

} // namespace store::postgres
