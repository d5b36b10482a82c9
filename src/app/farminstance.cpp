#include "app/farminstance.h"
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <unistd.h>

namespace terral {

namespace {
const QByteArray request = "frente\n";
const QByteArray reply = "ok\n";
} // namespace

FarmInstance::FarmInstance(QObject *parent) : QObject(parent) {}

FarmInstance::~FarmInstance() { release(); }

QString FarmInstance::serverName(const QString &canonicalFolder)
{
    // Per user, so two people on one machine never meet; short, as socket paths are.
    const QByteArray digest = QCryptographicHash::hash(canonicalFolder.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("terral-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest.left(24)));
}

bool FarmInstance::bringForward(const QString &canonicalFolder, int waitMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName(canonicalFolder));
    if (!socket.waitForConnected(waitMs))
        return false;
    socket.write(request);
    socket.waitForBytesWritten(waitMs);
    while (socket.bytesAvailable() < reply.size() && socket.waitForReadyRead(waitMs)) {
    }
    return true;
}

bool FarmInstance::hold(const QString &canonicalFolder)
{
    release();
    // Asked first: a server made with access options takes over a name in use without a word.
    if (bringForward(canonicalFolder, 500))
        return false;
    const QString name = serverName(canonicalFolder);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        // Nobody answered under the name: a program that died left it.
        QLocalServer::removeServer(name);
        if (!m_server->listen(name)) {
            // Not held, but the farm still opens: one window per farm is a convenience, not a lock.
            release();
            return true;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &FarmInstance::answer);
    return true;
}

void FarmInstance::release()
{
    delete m_server;
    m_server = nullptr;
}

void FarmInstance::answer()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto handle = [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == request) {
                socket->write(reply);
                socket->flush();
                emit forwardRequested();
            }
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        handle(); // the request may be in already
    }
}

} // namespace terral
