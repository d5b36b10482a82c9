#pragma once
#include "core/csvreader.h"
#include "store/schema.h"
#include "store/value.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace store {

class Database;

// The tables a farm keeps in spreadsheets, and the names a person heads their columns with.
namespace importnames {
// The tables a spreadsheet may be imported into, in page order.
QStringList tables();
// The table named by its name in the file ("TRL080") or by its page's title, letter case, accents
// and blanks aside; null for any other.
const Table *tableNamed(const QString &name);
// The title of the table's page ("Cadastro de Talhões"; the list's name for crops and seasons).
QString title(const QString &table);
// What a column is headed with: the page's field label first, then its grid title, the heading
// of TERRAL's own spreadsheet export and the column's name.
QStringList columnNames(const QString &table, const QString &column);
// A name as headings are compared: letter case, accents, "_" and surrounding blanks aside.
QString key(const QString &name);
} // namespace importnames

// Reading of a cell typed in a spreadsheet.
namespace importtext {
// "1.234,56", "1234,56", "-0,5"; "1234.56" and "0.5" too; with ";" or TAB between fields a dot
// followed by groups of three digits ("1.234", "12.345.678") groups thousands, with "," it is the
// decimal point. Then whatever the user's locale reads.
std::optional<double> number(const QString &text, QChar separator);
// "dd/mm/aaaa" or "aaaa-mm-dd", a time of day ("hh:mm[:ss]") may follow; then the user's short
// date. The ISO text stored.
std::optional<QString> date(const QString &text);
} // namespace importtext

// One line of the file as it would be stored, and why not when it would not.
struct ImportLine {
    int line = 0;              // of the file, from 1
    std::vector<Value> values; // in the table's column order
    QStringList refusals;      // none: stored
    QStringList warnings;      // stored all the same
    bool refused() const { return !refusals.isEmpty(); }
};

struct ImportSummary {
    int lines = 0;
    int stored = 0;
    int refused = 0;
    int warned = 0;
    bool cancelled = false;
    QString refusedFile; // where the refused lines went with their reasons; empty when none did
};

// A CSV file read into one table through the one row writer, in one transaction: the headings
// matched to the table's columns, every line judged (kinds, widths, required columns, keys
// already stored or repeated in the file, values the lists do not know), then all lines stored,
// none, or only the fine ones with the others saved beside the file. Memory holds one line at a
// time: keys are checked against the table itself, which already holds the file's earlier lines.
class TableImport
{
public:
    enum class Mode {
        Check,          // judge every line, store nothing
        AllOrNothing,   // store every line, or none when one is refused
        ValidOnly       // store the fine lines, save the refused ones beside the file
    };
    // Called for every line; `line.values` are what would be stored.
    using LineSeen = std::function<void(const ImportLine &line)>;
    // Bytes read of the file's size; false stops the import with nothing stored.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // Reads the heading line and matches it. Throws terral::Error for a file that cannot be read
    // as a spreadsheet (csv::Reader) or has no heading line.
    TableImport(Database &db, const Table &table, const QString &path);
    ~TableImport();
    TableImport(const TableImport &) = delete;
    TableImport &operator=(const TableImport &) = delete;

    const Table &table() const { return m_table; }
    const terral::csv::FileFormat &format() const;
    QString formatText() const;
    const QStringList &headings() const { return m_headings; }
    // For each heading, the column it fills; -1 for a heading left out.
    const QList<int> &matching() const { return m_matching; }
    // The person's own matching; a column taken by two headings keeps the first.
    void setMatching(const QList<int> &matching);
    // Columns a line must give: the file's NOT NULL columns and the columns that say what a row
    // belongs to (the plot of a plot or an occurrence, the season, plot and crop of a planting's
    // rows, a list's value).
    bool isRequired(int column) const;
    // What stops the import before any line is read: no heading matched, a required column
    // unmatched; empty when nothing does.
    QString matchingProblem() const;

    // Throws terral::Error when matchingProblem() is not empty, for a file that breaks off (an
    // unclosed quote, a line past the limit) and what the database refuses as a whole; nothing is
    // stored then.
    ImportSummary run(Mode mode, const LineSeen &seen = {}, const Progress &progress = {});
    // Where ValidOnly saves the refused lines: "<name>-recusadas.csv" beside the file.
    QString refusedFilePath() const;

private:
    class Judge;
    void judge(const QStringList &fields, ImportLine &line, Judge &judge);

    Database &m_db;
    const Table &m_table;
    std::unique_ptr<terral::csv::Reader> m_reader;
    QStringList m_headings;
    QList<int> m_matching;
    QList<bool> m_required;
    QList<int> m_widths;
};

} // namespace store
