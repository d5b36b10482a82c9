#include "oldfile/jetfile.h"
#include <QFile>
#include <QFileInfo>

namespace oldfile {

JetKind jetKind(const QString &path)
{
    // Only a regular file is read: opening a FIFO or a device would wait or take what is not ours.
    if (!QFileInfo(path).isFile())
        return JetKind::None;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return JetKind::None;
    const QByteArray head = file.read(0x18);
    if (head.size() < 0x18 || head[0] != '\0')
        return JetKind::None;
    const QByteArray mark = head.mid(4, 15);
    const int version = static_cast<unsigned char>(head[0x14]);
    if (mark == "Standard ACE DB")
        return JetKind::Ace;
    if (mark != "Standard Jet DB")
        return JetKind::None;
    return version == 0 ? JetKind::Jet3 : version == 1 ? JetKind::Jet4 : JetKind::Ace;
}

QString describe(JetKind kind)
{
    switch (kind) {
    case JetKind::Jet3: return QStringLiteral("Access 97, Jet 3");
    case JetKind::Jet4: return QStringLiteral("Access 2000, Jet 4.0");
    case JetKind::Ace: return QStringLiteral("Access 2007 ou mais novo, ACE");
    case JetKind::None: break;
    }
    return QString();
}

} // namespace oldfile
