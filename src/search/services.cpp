/*
 * Supplies the default services, built once on the first call to services(): an opener that opens
 * nothing, messages written to standard error, the system date, and a picture chooser that chooses
 * nothing.
 */
#include "services.h"
#include <cstdio>

namespace terral {

namespace {
class NoOpener : public DesktopOpener
{
public:
    void open(const QString &) override {}
};

class StderrMessages : public Messages
{
public:
    void error(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(errorBoxText(text))); }
    void inform(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    // Every confirmation answers no and every question Cancel, so nothing waits on an answer.
    bool confirm(const QString &, const QString &) override { return false; }
    Answer ask(const QString &) override { return Cancel; }
};

class SystemClock : public Clock
{
public:
    QDate today() override { return QDate::currentDate(); }
};

class NoFiles : public FileChooser
{
public:
    QString choosePicture(QWidget *, const QString &) override { return QString(); }
};
} // namespace

Services &services()
{
    static Services s{std::make_unique<NoOpener>(), std::make_unique<StderrMessages>(),
                      std::make_unique<SystemClock>(), std::make_unique<NoFiles>()};
    return s;
}

QString errorBoxText(const QString &message)
{
    // A message ending in a letter, such as "Falha", becomes "Falha."; one already ending in '.'
    // is left as is, as is an empty one.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

} // namespace terral
