// Saves a document of about the given size under the given name in the working folder, the way
// every export does, so that a test can run the save where it cannot run itself (a file system
// mounted for it alone). Prints the failure and ends with 1 when the save fails.
#include "core/outputdocument.h"
#include "core/error.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("uso: documentsaver <arquivo> <bytes>\n", stderr);
        return 2;
    }
    const qint64 bytes = QByteArray(argv[2]).toLongLong();
    terral::LineBuffer lines;
    const QString line = QStringLiteral("SAFRA;TALHAO;CULTURA;") + QString(27, QLatin1Char('x'));
    for (qint64 written = 0; written < bytes; written += line.size() + 2)
        lines.append(line);
    try {
        terral::document::save(lines, QString::fromLocal8Bit(argv[1]));
    } catch (const terral::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
