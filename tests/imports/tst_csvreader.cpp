/*
 * Tests the CSV reader. Each test writes bytes to a file in a temporary folder, opens a Reader on
 * it, and checks the format it detects (separator and encoding), the records returned by repeated
 * next() calls, and line numbers. Files the constructor refuses, and files whose next() calls run
 * into a broken line, must throw terral::Error with the exact Portuguese message. write() always
 * uses the same file name, so each row overwrites the previous fixture. readAll() drains a reader
 * from wherever it stands.
 */
#include "core/csvreader.h"
#include "core/error.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using terral::csv::Encoding;
using terral::csv::Reader;

// Registering Encoding as a metatype is what lets it be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Encoding)

class TstCsvReader : public QObject
{
    Q_OBJECT
private slots:
    void records_data();
    void records();
    void encodingDecidedByTheWholeFile();
    void blockBoundaries();
    void lineNumbersCountBreaksInsideQuotes();
    void brokenFiles_data();
    void brokenFiles();
    void refusedFiles_data();
    void refusedFiles();

private:
    // Truncates and rewrites the one fixture path on every call. A short write stops the whole run
    // with qFatal, because every later check would otherwise read the wrong bytes.
    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("planilha.csv"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return path;
    }
    // Calls next() until it returns false. The same fields list is passed on every call, so each
    // appended record is whatever next() left in it at that call.
    static QList<QStringList> readAll(Reader &r)
    {
        QList<QStringList> all;
        QStringList fields;
        while (r.next(fields))
            all << fields;
        return all;
    }
    // One temporary folder is shared by all tests of this object and is removed with it.
    QTemporaryDir m_dir;
};

void TstCsvReader::records_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<QList<QStringList>>("records");

    // These are the expected records for the first five rows: a header and one data row, whatever
    // the separator, encoding, line breaks or trailing blank line.
    const QList<QStringList> plain{{"Talhão", "Área"}, {"T01", "12,5"}};
    QTest::newRow("semicolons, UTF-8, CRLF") << QByteArray("Talh\xC3\xA3o;\xC3\x81rea\r\nT01;12,5\r\n") << ";"
                                             << Encoding::Utf8 << plain;
    // With a leading byte order mark, the format reports Utf8WithBom, and the mark must not show
    // up in the first header field.
    QTest::newRow("utf8bom") << QByteArray("\xEF\xBB\xBFTalh\xC3\xA3o;\xC3\x81rea\nT01;12,5\n") << ";"
                             << Encoding::Utf8WithBom << plain;
    // There is no line break after the last line, yet its record is still returned.
    QTest::newRow("windows-1252") << QByteArray("Talh\xE3o;\xC1rea\r\nT01;12,5") << ";" << Encoding::Windows1252
                                  << plain;
    // The trailing blank line produces no record, so the result still has exactly two records.
    QTest::newRow("tabs") << QByteArray("Talh\xC3\xA3o\t\xC3\x81rea\nT01\t12,5\n\n") << "\t" << Encoding::Utf8 << plain;
    // A decimal comma inside quotes does not make the comma a separator on the data lines.
    QTest::newRow("commas, quoted decimal comma")
        << QByteArray("Talh\xC3\xA3o,\xC3\x81rea\r\nT01,\"12,5\"\r\n") << "," << Encoding::Utf8 << plain;
    // A doubled quote inside quotes becomes one quote, and the CRLF inside the quotes stays in the
    // field. The trailing separator adds an empty third field, so a record may have more fields
    // than the header.
    QTest::newRow("quoted_newline, doubled quotes")
        << QByteArray("CODTAL;DESHIS\r\nT01;\"Chuva \"\"forte\"\"\r\nno talh\xC3\xA3o\";\r\n") << ";" << Encoding::Utf8
        << QList<QStringList>{{"CODTAL", "DESHIS"}, {"T01", "Chuva \"forte\"\r\nno talhão", ""}};
    // Empty cells come out as empty strings, and the blank line at the end yields no record.
    QTest::newRow("windowslinebreaks, empty cells and last line")
        << QByteArray("A;B;C\r\n;;x\r\n\r\n") << ";" << Encoding::Utf8
        << QList<QStringList>{{"A", "B", "C"}, {"", "", "x"}};
    // No line holds any separator, and the reader still reports ";" as the separator.
    QTest::newRow("one column, no separator at all")
        << QByteArray("Cultura\nSoja\nMilho") << ";" << Encoding::Utf8 << QList<QStringList>{{"Cultura"}, {"Soja"}, {"Milho"}};
    // A quote that does not open a field is kept as a literal character, not taken as the start of
    // quoting.
    QTest::newRow("a quote inside an unquoted field stays")
        << QByteArray("A;B\n5\" pol;x\n") << ";" << Encoding::Utf8 << QList<QStringList>{{"A", "B"}, {"5\" pol", "x"}};
    // Bytes that Windows-1252 maps to typographic quotes and the euro sign must decode to those
    // characters, as the expected field shows.
    QTest::newRow("Windows-1252 quotes and euro") << QByteArray("A\n\x93" "caf\xE9\x94 \x80\n") << ";"
                                                  << Encoding::Windows1252
                                                  << QList<QStringList>{{"A"}, {QString::fromUtf8("“café” €")}};
}

void TstCsvReader::records()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, separator);
    QFETCH(Encoding, encoding);
    QFETCH(QList<QStringList>, records);
    Reader r(write(bytes));
    // The separator is a single character in the format, so it is turned into a QString to compare
    // with the data column.
    QCOMPARE(QString(r.format().separator), separator);
    QCOMPARE(r.format().encoding, encoding);
    QCOMPARE(readAll(r), records);
    // Read again from the start, the same.
    r.rewind();
    QCOMPARE(readAll(r), records);
}

void TstCsvReader::encodingDecidedByTheWholeFile()
{
    // Plain ASCII for far more than the first block, then one Windows-1252 byte: the whole file is
    // Windows-1252, its first lines included.
    QByteArray bytes("Cultura\n");
    // This writes about 3 MiB of ASCII, far past the 64 KiB blocks, so an encoding chosen from the
    // first block alone would decode the last line wrongly.
    while (bytes.size() < 3 * 1024 * 1024)
        bytes += "Soja\n";
    bytes += "Feij\xE3o\n";
    Reader r(write(bytes));
    QCOMPARE(r.format().encoding, Encoding::Windows1252);
    // last keeps only the final record, the one holding the non-ASCII byte.
    QStringList fields, last;
    while (r.next(fields))
        last = fields;
    QCOMPARE(last, QStringList{QString::fromUtf8("Feijão")});
}

void TstCsvReader::blockBoundaries()
{
    // Fields, a two-byte character and a quoted line break each cut by the reader's 64 KiB blocks
    // somewhere: every record must come out whole.
    QByteArray bytes("A;B\n");
    QList<QStringList> expected{{"A", "B"}};
    // Each record's length grows with the digits of i. Because of this, the 64 KiB block edges
    // fall at shifting offsets inside fields, inside the two-byte character and inside the quoted
    // line break.
    for (int i = 0; bytes.size() < 300 * 1024; ++i) {
        const QByteArray n = QByteArray::number(i);
        bytes += "Talh\xC3\xA3o " + n + ";\"linha\r\n" + n + "\"\r\n";
        // The expected second field keeps the CRLF that sits inside its quotes.
        expected << QStringList{QString::fromUtf8("Talhão ") + QString::fromLatin1(n), "linha\r\n" + QString::fromLatin1(n)};
    }
    Reader r(write(bytes));
    QCOMPARE(readAll(r), expected);
}

void TstCsvReader::lineNumbersCountBreaksInsideQuotes()
{
    Reader r(write("A;B\n1;\"um\ndois\ntr\xC3\xAAs\"\n\n2;x\n"));
    QStringList f;
    QVERIFY(r.next(f));
    QCOMPARE(r.line(), 1);
    QVERIFY(r.next(f));
    QCOMPARE(r.line(), 2);
    QVERIFY(r.next(f));
    QCOMPARE(r.line(), 6);
    QCOMPARE(f, (QStringList{"2", "x"}));
    QVERIFY(!r.next(f));
}

void TstCsvReader::brokenFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("unbalanced quote, named by its line")
        << QByteArray("A;B\n1;ok\n2;\"sem fim\n3;x\n4;y\n")
        << "A linha 3 abre aspas (\") que não se fecham. Corrija a planilha e importe de novo; nada foi importado.";
    QByteArray longLine("A\n");
    longLine += QByteArray(10 * 1024 * 1024, 'x') + "\n";
    QTest::newRow("a line of 10 MB") << longLine
                                     << "A linha 2 passa de 1048576 caracteres: não é uma linha de planilha. Nada foi "
                                        "importado.";
    QByteArray longQuote("A\n\"");
    longQuote += QByteArray(2 * 1024 * 1024, 'x');
    QTest::newRow("a quote that swallows the file")
        << longQuote << "A linha 2 abre aspas (\") que não se fecham. Corrija a planilha e importe de novo; nada foi importado.";
}

void TstCsvReader::brokenFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    Reader r(write(bytes));
    QStringList f;
    // Every case must throw from some next() call. Reaching the end of the file means the broken
    // input went unnoticed.
    try {
        while (r.next(f)) {
        }
        QFAIL("read to the end");
    } catch (const terral::Error &e) {
        QCOMPARE(e.message(), message);
    }
}

void TstCsvReader::refusedFiles_data()
{
    QTest::addColumn<QString>("name");
    // The expected message is filled with the full path of the file before comparing.
    QTest::addColumn<QString>("message"); // %1: the path
    QTest::newRow("missing") << "nada.csv" << "O arquivo \"%1\" não existe. Nada foi importado.";
    QTest::newRow("folder") << "pasta" << "\"%1\" é uma pasta, não uma planilha. Escolha o arquivo CSV. Nada foi importado.";
    QTest::newRow("fifo") << "canal" << "\"%1\" não é um arquivo comum (é um dispositivo, um canal ou um soquete). Nada foi importado.";
    const QString binary = QStringLiteral("O arquivo \"%1\" não é uma planilha em texto CSV (parece uma pasta de trabalho do "
                                          "Excel ou outro arquivo binário). No Excel ou no LibreOffice, use \"Salvar como\" "
                                          "e escolha CSV. Nada foi importado.");
    QTest::newRow("binary") << "binario.csv" << binary;
    QTest::newRow("xlsx workbook") << "pasta.xlsx" << binary;
    QTest::newRow("200 MB") << "grande.csv"
                            << "O arquivo \"%1\" tem 200 MB; uma planilha para importar pode ter até 100 MB. Divida-a em "
                               "partes menores. Nada foi importado.";
}

void TstCsvReader::refusedFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    const QString path = m_dir.filePath(name);
    // Each row first clears whatever an earlier row left at the path. The "missing" row depends on
    // nothing being there.
    QFile::remove(path);
    if (name == QLatin1String("pasta"))
        QDir(m_dir.path()).mkpath(name);
    // A named pipe is made with POSIX mkfifo. If it cannot be made, the row fails right here.
    if (name == QLatin1String("canal"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QFile f(path);
    // The explicit length of 7 keeps the zero byte and the byte after it. Without it, the literal
    // would end at the zero.
    if (name == QLatin1String("binario.csv") && f.open(QIODevice::WriteOnly))
        f.write(QByteArray("A;B\n\x01\x00\x02", 7));
    if (name == QLatin1String("pasta.xlsx") && f.open(QIODevice::WriteOnly))
        f.write("PK\x03\x04\x14\x00");
    // The file grows to 200 × 1024 × 1024 bytes without data being written. The message reports it
    // as 200 MB against a 100 MB limit.
    if (name == QLatin1String("grande.csv") && f.open(QIODevice::WriteOnly))
        QVERIFY(f.resize(200LL * 1024 * 1024)); // sparse: nothing is written
    f.close();
    try {
        // Refused files must throw from the constructor itself, before any next() call.
        Reader r(path);
        QFAIL("opened");
    } catch (const terral::Error &e) {
        QCOMPARE(e.message(), message.arg(path));
    }
}

QTEST_GUILESS_MAIN(TstCsvReader)
#include "tst_csvreader.moc"
