#include "oldfile/jetfile.h"
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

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

namespace {

// Access hides the first page's settings from 0x18 on under RC4 with a fixed key.
void revealSettings(unsigned char *data, int length)
{
    const unsigned char key[4] = {0xc7, 0xda, 0x39, 0x6b};
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xff];
    }
}

quint32 little32(const QByteArray &b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
           | quint32(quint8(b[at + 3])) << 24;
}

// Only a clean password counts: characters, then nothing but zeros. Anything else in those bytes
// is read as no password, since refusing a farmer's own file would be worse than reading one the
// earlier version could also have read.
bool holdsPassword(const std::vector<quint32> &units)
{
    size_t end = 0;
    while (end < units.size() && units[end] != 0) {
        if (units[end] < 0x20 || units[end] == 0x7f || (units[end] >= 0xd800 && units[end] <= 0xdfff) || units[end] > 0xfffd)
            return false;
        ++end;
    }
    if (end == 0 || end == units.size())
        return false;
    for (size_t i = end; i < units.size(); ++i)
        if (units[i] != 0)
            return false;
    return true;
}

} // namespace

JetLock jetLock(const QString &path)
{
    const JetKind kind = jetKind(path);
    if (kind == JetKind::None)
        return JetLock::None;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return JetLock::None;
    QByteArray page = file.read(0x18 + 128);
    if (page.size() < 0x18 + 128)
        return JetLock::None;
    const bool jet3 = kind == JetKind::Jet3;
    revealSettings(reinterpret_cast<unsigned char *>(page.data()) + 0x18, jet3 ? 126 : 128);
    if (little32(page, 0x3e) != 0)
        return JetLock::Encoded;
    std::vector<quint32> units;
    if (jet3) {
        for (int i = 0; i < 20; ++i)
            units.push_back(quint8(page[0x42 + i]));
    } else {
        // Jet 4 also masks the password with the whole days of the file's creation date.
        double created = 0;
        std::memcpy(&created, page.constData() + 0x72, sizeof created);
        const quint32 mask = std::isfinite(created) && std::fabs(created) < 2e9 ? quint32(qint32(created)) : 0;
        for (int i = 0; i < 40; i += 2) {
            const quint32 masked = quint32(quint8(page[0x42 + i])) | quint32(quint8(page[0x42 + i + 1])) << 8;
            const quint32 m = i % 4 == 0 ? (mask & 0xffff) : (mask >> 16);
            units.push_back(masked ^ m);
        }
    }
    return holdsPassword(units) ? JetLock::Password : JetLock::None;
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
