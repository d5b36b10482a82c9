/*
 * Data-driven Qt tests of the value-text layer. They cover how numbers, counts and dates are
 * turned into locale-shaped text and read back, which typed texts are refused and with what
 * message, and how the dialect's LIKE matcher treats '%' and '_'. Each locale-dependent row pins
 * the value-text locale with a LocaleGuard for that row only, so no row leaks its locale into the
 * next. The number writer is checked against Qt's own 'g' formatting with 15 significant digits.
 * qtGeneralForm rewrites that output into the value text's E-notation, and the check runs over a
 * fixed table of edge values and 40000 pseudo-random ones.
 */
#include "fixture.h"
#include "store/dialect.h"
#include "core/error.h"
#include "store/value.h"
#include <QTest>
#include <cmath>
#include <limits>

using namespace store;
using terral::Error;
using testsupport::LocaleGuard;

// Each slot with a _data twin runs once per row that the twin adds; QFETCH reads that row's
// columns by name.
class TstValueText : public QObject
{
    Q_OBJECT
private slots:
    void numberReading_data();
    void numberReading();
    void numberWriting_data();
    void numberWriting();
    void dates_data();
    void dates();
    void refusedTexts_data();
    void refusedTexts();
    void like_data();
    void like();
    void generalFormMatchesQt_data();
    void generalFormMatchesQt();
    void typedNumbersMatchQt_data();
    void typedNumbersMatchQt();
    void systemLocaleFallsBackToBrazil();
};

// These are the columns handed to valuetext::parse; their names appear in the refusal messages,
// and the width 5 of textColumn is the limit that the six-letter "too long" row crosses.
static const Column number{"CUSSEM", Kind::Number, 0};
static const Column count{"NRSAPL", Kind::Count, 0};
static const Column date{"DATINI", Kind::Date, 0};
static const Column textColumn{"CODTAL", Kind::Text, 5};

void TstValueText::numberReading_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Every row must round-trip: format gives the text, and parseNumber on that text gives the
    // value back.
    QTest::newRow("pt integer") << "pt_BR" << 1200.0 << "1200";
    QTest::newRow("pt decimal comma") << "pt_BR" << 300.5 << "300,5";
    // No group separator is written, even for millions, which is what lets the same text parse
    // back in the same locale.
    QTest::newRow("pt no thousands separator") << "pt_BR" << 1234567.25 << "1234567,25";
    QTest::newRow("pt negative") << "pt_BR" << -17.7923 << "-17,7923";
    // 0.1 + 0.2 is not exactly 0.3 as a double, but only 15 significant digits are written, so it
    // shows as "0,3"; QCOMPARE on doubles is fuzzy, so the value read back from "0,3" still
    // passes.
    QTest::newRow("pt fifteen digits") << "pt_BR" << 0.1 + 0.2 << "0,3";
    QTest::newRow("en decimal point") << "en_US" << 300.5 << "300.5";
    QTest::newRow("en no thousands separator") << "en_US" << 1234567.25 << "1234567.25";
    QTest::newRow("zero") << "pt_BR" << 0.0 << "0";
}

void TstValueText::numberReading()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, text);
    // The guard sets the locale for this row and restores the system locale when the function
    // returns, including the early return of a failed QCOMPARE.
    LocaleGuard g{QLocale(locale)};
    QCOMPARE(valuetext::format(Kind::Number, Value::real(value)), text);
    const auto back = valuetext::parseNumber(text);
    QVERIFY(back.has_value());
    QCOMPARE(*back, value);
}

void TstValueText::numberWriting_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("value");
    QTest::newRow("pt comma") << "pt_BR" << "1,5" << true << 1.5;
    // Group separators are refused in both locales, so "1.234" is never read as 1234 in pt_BR, nor
    // "1,5" as 15 in en_US.
    QTest::newRow("pt point is a group separator, refused") << "pt_BR" << "1.5" << false << 0.0;
    QTest::newRow("pt thousands refused") << "pt_BR" << "1.234" << false << 0.0;
    QTest::newRow("pt thousands with decimals refused") << "pt_BR" << "1.234,50" << false << 0.0;
    QTest::newRow("en point") << "en_US" << "1.5" << true << 1.5;
    QTest::newRow("en comma refused") << "en_US" << "1,5" << false << 0.0;
    QTest::newRow("letters") << "pt_BR" << "abc" << false << 0.0;
    QTest::newRow("negative") << "pt_BR" << "-250" << true << -250.0;
}

void TstValueText::numberWriting()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, value);
    LocaleGuard g{QLocale(locale)};
    const auto v = valuetext::parseNumber(text);
    QCOMPARE(v.has_value(), accepted);
    // The value column is only looked at for accepted rows.
    if (accepted)
        QCOMPARE(*v, value);
}

void TstValueText::dates_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");
    // Stored dates are ISO text; the shown form is the locale's short date with a four-digit year,
    // plus a time only when the time is not midnight.
    QTest::newRow("pt date") << "pt_BR" << "2024-03-05" << "05/03/2024";
    QTest::newRow("en date four-digit year") << "en_US" << "2024-03-05" << "3/5/2024";
    QTest::newRow("pt date with time") << "pt_BR" << "2024-03-05 14:30:00" << "05/03/2024 14:30:00";
    QTest::newRow("midnight shows no time") << "pt_BR" << "2024-03-05 00:00:00" << "05/03/2024";
}

void TstValueText::dates()
{
    QFETCH(QString, locale);
    QFETCH(QString, stored);
    QFETCH(QString, text);
    LocaleGuard g{QLocale(locale)};
    QCOMPARE(valuetext::format(Kind::Date, Value::text(stored)), text);
    const Value back = valuetext::parse(date, text);
    // Midnight is dropped on display, so reading the shown text back gives only the date;
    // "2024-03-05 00:00:00" shows as "05/03/2024" and parses to its first 10 characters,
    // "2024-03-05".
    const QString expectedIso = stored.endsWith(QLatin1String(" 00:00:00")) ? stored.left(10) : stored;
    QCOMPARE(back.s, expectedIso);
}

void TstValueText::refusedTexts_data()
{
    // which indexes the cols array in refusedTexts: 0 number, 1 count, 2 date, 3 text.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    QTest::newRow("number") << 0 << "12,3,4" << "'12,3,4' is not a valid floating point value for field 'CUSSEM'";
    QTest::newRow("integer") << 1 << "2,5" << "'2,5' is not a valid integer value for field 'NRSAPL'";
    // 31 February, a two-digit year and trailing letters are each refused as dates, and the
    // message names no column.
    QTest::newRow("date") << 2 << "31/02/2024" << "'31/02/2024' is not a valid date and time";
    QTest::newRow("two-digit year") << 2 << "05/03/24" << "'05/03/24' is not a valid date and time";
    QTest::newRow("text after the date") << 2 << "05/03/2024x" << "'05/03/2024x' is not a valid date and time";
    QTest::newRow("too long") << 3 << "ABCDEF" << "O texto de \"CODTAL\" é longo demais: cabem no máximo 5 caracteres.";
}

void TstValueText::refusedTexts()
{
    QFETCH(int, which);
    QFETCH(QString, input);
    QFETCH(QString, message);
    // pt_BR is pinned for every row, so "2,5" is a well-formed decimal that is refused only
    // because NRSAPL is a Count.
    LocaleGuard g{testsupport::ptBR()};
    const Column *cols[] = {&number, &count, &date, &textColumn};
    // parse reports a refused text by throwing terral::Error; reaching QFAIL means it returned a
    // value instead.
    try {
        valuetext::parse(*cols[which], input);
        QFAIL("the text was accepted");
    } catch (const Error &e) {
        QCOMPARE(e.message(), message);
    }
    // An empty text is no value, in every kind.
    QVERIFY(valuetext::parse(*cols[which], QString()).isNull());
}

void TstValueText::like_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("match");
    // Matching ignores case, accented capitals included; '%' is any run, even an empty one, '_' is
    // exactly one character, and the pattern must cover the whole text.
    QTest::newRow("contains ignoring case") << "Soja Precoce" << "%soja%" << true;
    QTest::newRow("accented capital") << "FEIJÃO" << "%feijão%" << true;
    QTest::newRow("cedilla") << "AÇUDE" << "%açu%" << true;
    QTest::newRow("o tilde") << "Algodões" << "%ALGODÕES%" << true;
    QTest::newRow("underscore one char") << "T01" << "T_1" << true;
    QTest::newRow("underscore needs a char") << "T1" << "T_1" << false;
    QTest::newRow("no match") << "Milho" << "%soja%" << false;
    QTest::newRow("anchored") << "Milho safrinha" << "safrinha" << false;
    QTest::newRow("empty pattern of two percents") << "x" << "%%" << true;
    QTest::newRow("empty text, empty pattern") << "" << "" << true;
    QTest::newRow("empty text, percent") << "" << "%" << true;
    QTest::newRow("empty text, underscore") << "" << "_" << false;
    // '%' may match nothing, but the '_' after it still needs one character past "ab", and there
    // is none.
    QTest::newRow("percent then underscore needs a char") << "ab" << "ab%_" << false;
    QTest::newRow("underscores around percent") << "abcde" << "_b%d_" << true;
    // The first place "ab" fits after '%' fails at 'c', so the matcher must slide the '%' on and
    // retry; it succeeds only at the final "abd".
    QTest::newRow("last percent must retry") << "abcabcabd" << "%abd" << true;
    // '%' first tries the empty run, where "a" matches but the second 'a' is not 'b'; the retry
    // starting one character later gives "ab".
    QTest::newRow("retry after a partial match") << "aab" << "%ab" << true;
    QTest::newRow("suffix refused") << "abcabc" << "%abd" << false;
    // Each '_' takes one letter, whether that letter is ç or í.
    QTest::newRow("underscore is one accented letter") << "Açaí" << "A_a_" << true;
    // The UTF-8 bytes decode to one character outside the 16-bit range, which is two UTF-16 units
    // in a QString; '_' must take both units as one character.
    QTest::newRow("underscore is one character beyond 16 bits") << QString::fromUtf8("T\xF0\x9F\x8C\xBD" "1") << "T_1"
                                                                << true;
    // Many '%' against long texts: answered, and rightly, whatever the number of '%'.
    const QString a255(255, QLatin1Char('a'));
    const QString a10000(10000, QLatin1Char('a'));
    // With three '%' between fixed letters over 255 characters, trying every split of every '%'
    // would mean a very large number of attempts before the final 'b' is found missing.
    QTest::newRow("a%a%a%a%b, 255 letters, none a b") << a255 << "a%a%a%a%b" << false;
    QTest::newRow("a%a%a%a%b, 255 letters ending in b") << a255 + QLatin1Char('b') << "a%a%a%a%b" << true;
    QTest::newRow("a%a%b, 10000 letters") << a10000 << "a%a%b" << false;
    QTest::newRow("%a%a%a%a%a%a%a%a%a%a%c, 10000 letters") << a10000 << "%a%a%a%a%a%a%a%a%a%a%c" << false;
    // Each of the four '_' needs one character and the '%' runs take the rest, so any text of four
    // or more characters matches.
    QTest::newRow("%_%_%_%_, 10000 letters") << a10000 << "%_%_%_%_" << true;
    // The "a%" runs are all met inside the a's, then 'x', any character and 'z' must be the last
    // three characters, "xyz".
    QTest::newRow("many percents, matching") << a10000 + QStringLiteral("xyz") << "%a%a%a%a%a%x_z" << true;
}

void TstValueText::like()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, match);
    QCOMPARE(dialect::like(text, pattern), match);
}

// What Qt writes for 15 significant digits, with the exponent as the value text shows it
// ("1E20", "1E-5"): the reference the quick writer of value texts must match.
static QString qtGeneralForm(const QLocale &base, double v)
{
    QLocale loc = base;
    // Without this option Qt's toString would group thousands, and the value text never does.
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    // Qt's 'g' uses exponent form when the decimal exponent is below -4 or at least the precision,
    // so 1e-4 stays fixed and 1e-5 does not, and likewise 1e14 and 1e15.
    const QString s = loc.toString(v, 'g', 15);
    // The search ignores case because Qt may write the exponent letter in lower case while the
    // value text uses 'E'.
    const qsizetype e = s.indexOf(loc.exponential(), 0, Qt::CaseInsensitive);
    if (e < 0)
        return s;
    QString power = s.mid(e + loc.exponential().size());
    // The sign may be an ASCII '-' or the locale's own minus sign; it is noted here, before the
    // loop below strips it.
    const bool negative = power.startsWith(QLatin1Char('-')) || power.startsWith(loc.negativeSign());
    while (!power.isEmpty() && !power.at(0).isDigit())
        power.remove(0, 1);
    // Leading zeros are stripped but one digit is kept, so "e-05" becomes "5" and 1e-5 comes back
    // as "1E-5", and an exponent of 0 stays "0".
    while (power.size() > 1 && power.startsWith(QLatin1Char('0')))
        power.remove(0, 1);
    return s.left(e) + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + power;
}

void TstValueText::generalFormMatchesQt_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    // Around every switch of the quick writer: fixed and exponent form (1E-5 | 1E-4, 1E14 | 1E15),
    // 15 and 16 significant digits, rounding that carries into a new digit, the ends of the
    // normal range and beyond it.
    const double values[] = {
        1e-5, 1.5e-5, 9.99999999999999e-5, 1e-4, 1.0001e-4, 0.000123456789012345, 0.00099, 0.001,
        0.1, 0.5, 0.3, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, 1, 7, 10, 100.25, 1234.5, 65536.125,
        99999999999999.0, 1e14, 123456789012345.0, 999999999999999.0, 9.999999999999999e14, 1e15,
        1.5e15, 1234567890123456.0, 1e16, 1e20, 1.25e21, 1e100, 1e-100, 1.7976931348623157e308,
        2.2250738585072014e-308, 4.9e-324, 12.345678901234567, 0.30000000000000004, 1e-7 * 3,
        // Where typed values are found by multiplying: four decimals and five, 1E9 and just below.
        0.0001, 0.00015, 1.2345, 1.23456, 0.1 * 3, 999999999.9999, 999999999.99999, 1e9, 1e9 + 0.5, 123456789.0,
        100000, 1200, 0.5, 2.5, 1.0 / 1024, 63782.65, 11005.91};
    // Each value is added in both locales and with both signs, so every table entry gives four
    // rows; the name prints the value with 17 digits so that close values get distinct names.
    for (const char *locale : {"pt_BR", "en_US"})
        for (double v : values)
            for (double sign : {1.0, -1.0})
                QTest::addRow("%s %.17g", locale, sign * v) << QString::fromLatin1(locale) << sign * v;
}

void TstValueText::generalFormMatchesQt()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    LocaleGuard g{QLocale(locale)};
    // The reference uses the same locale as the guard, so the decimal separator and minus sign
    // agree on both sides.
    QCOMPARE(valuetext::formatNumber(value), qtGeneralForm(QLocale(locale), value));
}

void TstValueText::typedNumbersMatchQt_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("pt_BR") << QStringLiteral("pt_BR");
    QTest::newRow("en_US") << QStringLiteral("en_US");
}

// Numbers as people type and compute them, in bulk: every decimal count from none to seven,
// halves, thirds and products, whole numbers of every size and sign, each against Qt's own text.
void TstValueText::typedNumbersMatchQt()
{
    QFETCH(QString, locale);
    LocaleGuard g{QLocale(locale)};
    QLocale qt(locale);
    qt.setNumberOptions(QLocale::OmitGroupSeparator);
    // This xorshift generator has a fixed seed, so every run tests the same 40000 numbers and a
    // failure repeats.
    quint64 seed = 0x9E3779B97F4A7C15ULL;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int i = 0; i < 40000; ++i) {
        // The number of decimals is 0 to 7.
        const int decimals = int(next() % 8);
        // An integer below 10^10 is divided by 10^0 to 10^7; for example, 1234567 divided by 10^3
        // gives 1234.567.
        const double whole = double(next() % 10000000000ULL) / std::pow(10.0, double(next() % 8));
        // Rounding to that many decimals gives what a person would type: with 2 decimals, 1234.567
        // becomes 123457 / 100 = 1234.57.
        double v = std::round(whole * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
        if (i % 5 == 0)
            v = v * 1.07 / 3; // computed, not typed: all seventeen digits
        // Odd rows are negative, so both signs meet every shape of number.
        if (i % 2)
            v = -v;
        QCOMPARE(valuetext::formatNumber(v), qtGeneralForm(qt, v));
        // A random 64-bit pattern shifted right by 0 to 63 bits gives integers of every size, from
        // a few bits up to the full width.
        const qint64 n = qint64(next() >> (next() % 64)) * (i % 2 ? -1 : 1);
        // A Number holding an integer must be written exactly as Qt writes the integer, with no
        // grouping.
        QCOMPARE(valuetext::format(store::Kind::Number, store::Value::integer(n)), qt.toString(n));
    }
    // The most negative qint64 has no positive counterpart, so it is checked on its own, this time
    // as a Count.
    QCOMPARE(valuetext::format(store::Kind::Count, store::Value::integer(std::numeric_limits<qint64>::min())),
             qt.toString(std::numeric_limits<qint64>::min()));
}

void TstValueText::systemLocaleFallsBackToBrazil()
{
    // Clearing the pinned locale makes value text follow the system locale; a C system locale is
    // replaced by pt_BR.
    valuetext::setLocale(std::nullopt);
    const QLocale sys = QLocale::system();
    if (sys.language() == QLocale::C)
        QCOMPARE(valuetext::locale().name(), QStringLiteral("pt_BR"));
    else
        QCOMPARE(valuetext::locale().name(), sys.name());
}

QTEST_GUILESS_MAIN(TstValueText)
#include "tst_valuetext.moc"
