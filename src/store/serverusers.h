#pragma once
#include <QString>

namespace store {

class Database;

// The people of a cooperative's server: login roles with a password, each a member of one of the
// program's two groups, terral_editor (reads and writes every table) or terral_leitor (reads).
// Roles are the whole server's; the groups' grants are each database's (terral-db criar).
class ServerUsers
{
public:
    enum class Role { Editor, Reader };
    static QString groupName(Role role);
    // The role's name as a person gives it: "editor" or "leitor".
    static QString roleWord(Role role);

    // Throws, saying so, when the connection's user may not create roles (CREATEROLE or superuser).
    explicit ServerUsers(Database &db);

    // Sends the password only as its scram-sha-256 verifier, never as text. The groups are made
    // when missing.
    void create(const QString &name, Role role, const QString &password);
    void setRole(const QString &name, Role role);
    void remove(const QString &name);

private:
    // Throws unless `name` is a login of the editor or the reader group.
    void checkOurs(const QString &name);
    QString identifier(const QString &name) const;
    void ensureGroups();

    Database &m_db;
};

} // namespace store
