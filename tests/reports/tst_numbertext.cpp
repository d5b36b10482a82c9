/*
 * Tests the numbertext helpers under a fixed locale. amount and twoDecimal turn a double into
 * two-decimal text, and parse turns value text back into a double or throws terral::Error. Each
 * test holds the locale through testsupport::LocaleGuard for the call, so separators come from
 * pt_BR or en_US, not from the machine. The data functions give each value with its exact expected
 * text, or each refused text.
 */
#include "fixture.h"
#include "documents/numbertext.h"
#include "core/error.h"
#include <QTest>

using namespace terral;

class TestNumberText : public QObject
{
    Q_OBJECT
private slots:
    void amount_data();
    void amount();
    void twoDecimal_data();
    void twoDecimal();
    void parse_data();
    void parse();
    void refusedText_data();
    void refusedText();
};

// amount groups thousands only for non-negative values above 1000: 1000.0 gives "1000,00" but
// 1000.01 gives "1.000,01".
void TestNumberText::amount_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    const QLocale br = testsupport::ptBR(), us = testsupport::enUS();
    QTest::newRow("sale") << br << 5000.0 << "5.000,00";
    // The pattern with separators starts strictly above 1000.
    QTest::newRow("exactly 1000") << br << 1000.0 << "1000,00";
    QTest::newRow("just above 1000") << br << 1000.01 << "1.000,01";
    QTest::newRow("planting cost") << br << 1500.5 << "1.500,50";
    // 1234567.891 rounds to two decimals, ,89, and takes two group separators.
    QTest::newRow("millions") << br << 1234567.891 << "1.234.567,89";
    QTest::newRow("small") << br << 300.5 << "300,50";
    QTest::newRow("zero") << br << 0.0 << "0,00";
    // Negative values never take separators, however large.
    QTest::newRow("negative result") << br << -2500.0 << "-2500,00";
    QTest::newRow("negative difference") << br << -1000.0 << "-1000,00";
    // A value that rounds to zero shows no minus sign: "0,00", not "-0,00".
    QTest::newRow("rounds to zero") << br << -0.001 << "0,00";
    // Under en_US the separators swap: comma for groups, point for decimals.
    QTest::newRow("en_US sale") << us << 5000.0 << "5,000.00";
    QTest::newRow("en_US negative") << us << -2500.0 << "-2500.00";
}

void TestNumberText::amount()
{
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    // The expected texts depend on this locale; the guard keeps it for the rest of the function.
    testsupport::LocaleGuard guard(locale);
    // QTEST fetches the "expected" column itself and compares it with the result.
    QTEST(numbertext::amount(value), "expected");
}

void TestNumberText::twoDecimal_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    const QLocale br = testsupport::ptBR();
    // A row cost never takes thousands separators.
    QTest::newRow("row cost above 1000") << br << 1234.5 << "1234,50";
    QTest::newRow("seed row") << br << 1200.0 << "1200,00";
    QTest::newRow("half cent rounds") << br << 2.675 << "2,67"; // 2.675 is 2.67499… in binary
    QTest::newRow("zero") << br << 0.0 << "0,00";
    QTest::newRow("negative") << br << -12.3 << "-12,30";
    QTest::newRow("en_US") << testsupport::enUS() << 1234.5 << "1234.50";
}

void TestNumberText::twoDecimal()
{
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    testsupport::LocaleGuard guard(locale);
    QTEST(numbertext::twoDecimal(value), "expected");
}

void TestNumberText::parse_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    // parse reads the current locale's decimal separator; an integer and a leading minus are
    // accepted too.
    QTest::newRow("pt_BR decimal comma") << testsupport::ptBR() << "300,5" << 300.5;
    QTest::newRow("pt_BR integer") << testsupport::ptBR() << "100" << 100.0;
    QTest::newRow("pt_BR negative") << testsupport::ptBR() << "-2,25" << -2.25;
    QTest::newRow("en_US decimal point") << testsupport::enUS() << "300.5" << 300.5;
}

void TestNumberText::parse()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    testsupport::LocaleGuard guard(locale);
    QTEST(numbertext::parse(text), "expected");
}

// All of these are refused under pt_BR, where a point is neither the decimal nor an allowed group
// separator.
void TestNumberText::refusedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("word") << "abc";
    // A value text never carries thousands separators.
    QTest::newRow("grouped") << "1.000,00";
    QTest::newRow("other locale's decimal point") << "300.5";
}

void TestNumberText::refusedText()
{
    QFETCH(QString, text);
    testsupport::LocaleGuard guard(testsupport::ptBR());
    try {
        // Reaching the QFAIL below means parse returned instead of throwing.
        numbertext::parse(text);
        QFAIL("the text was accepted");
    } catch (const terral::Error &e) {
        // The message quotes the text as given; for example "abc" gives "'abc' is not a valid
        // floating point value".
        QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
