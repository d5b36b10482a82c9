#pragma once
#include <QObject>
#include <QString>

class QLocalServer;

namespace terral {

// One window per farm: the program that has a farm open listens on a local server named after the
// farm's canonical folder; a program started on the same farm asks it to bring its window forward
// instead of opening a second one.
class FarmInstance : public QObject
{
    Q_OBJECT
public:
    explicit FarmInstance(QObject *parent = nullptr);
    ~FarmInstance() override;

    static QString serverName(const QString &canonicalFolder);
    // Asks the program that holds the farm, if any, to bring its window forward. True when one
    // holds it (it answered, or it took the connection and is busy).
    static bool bringForward(const QString &canonicalFolder, int waitMs = 2000);

    // Holds the farm for this program, letting go of the one held before. A name left behind by a
    // program that died is taken over. False when another program holds the farm.
    bool hold(const QString &canonicalFolder);
    void release();

signals:
    // Another program started on this farm.
    void forwardRequested();

private:
    void answer();

    QLocalServer *m_server = nullptr;
};

} // namespace terral
