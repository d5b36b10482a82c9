#pragma once
#include <QString>
#include <QStringList>

// Every text that tells a person what went wrong, in one place. Portuguese, except the
// record machinery's own English texts, which stored habits and tests rely on.
// Each group belongs to the layer that raises it; add new texts to the group of their layer.
namespace terral::messages {

// ---- Any layer: a failure the program did not foresee (never the library's English text)
QString unexpectedFailure();
QString outOfMemory();

// ---- Database file and connection (store)
QString databaseBusy();
QString databaseDamaged(const QString &file);
QString databaseReadOnly(const QString &file);
QString databaseHasOtherNames(const QString &file, int others);
QString diskFull(const QString &file);
QString ioError(const QString &file);
QString readError(const QString &file);
QString duplicateEntry(const QString &list, const QString &value);
QString recordChangedElsewhere();
QString recordDeletedElsewhere();
// A post refused over a record another person changed: what was typed beside what is stored now,
// one line a field, and the offer to reload.
QString recordChangedTitle();
QString recordChangedField(const QString &label, const QString &typed, const QString &storedNow);
QString recordChangedChoice(const QStringList &fields);
QString textTooLong(const QString &field, int width);
// The list a list table holds, as the window names it ("culturas"); empty for other tables.
QString listName(const QString &table);
QString databaseRefused(const QString &detail);
QString tableNotReread(const QString &table, const QString &why);
QString databaseMissing(const QString &file);
QString databaseNotRegularFile(const QString &file);
QString databaseCannotOpen(const QString &file, const QString &why);
QString databaseIsAccess(const QString &file);
QString databaseNotSqlite(const QString &file);
// The first of a file's table problems (see tableMissing and the ones beside it), and how many more.
QString databaseTablesDiffer(const QString &file, const QStringList &problems);
// Triggers and views run code of their own on a post; the TERRAL schema has none.
QString foreignSchemaObjects(const QString &file, const QStringList &objects);
QString schemaTrigger(const QString &name);
QString schemaView(const QString &name);
QString strayWriteAheadLog(const QString &file, const QString &log);
QString strayJournal(const QString &file, const QString &journal);
QString recoveryNeedsWriting(const QString &file, const QString &journal);
QString databaseExists(const QString &file);
// A cooperative's server: host and database as the connection names them.
QString serverUnreachable(const QString &host, const QString &database);
QString serverDatabaseMissing(const QString &host, const QString &database);
QString serverLoginRefused(const QString &host, const QString &database);
QString serverRefused(const QString &host, const QString &database, const QString &detail);
QString serverNoPermission(const QString &host, const QString &database);
// Why a server database opens read-only: the user's role, a replica, the server's setting. The
// note goes in the window's title.
QString serverReaderOnly(const QString &host, const QString &database, const QString &user);
QString serverReplica(const QString &host, const QString &database);
QString serverReadOnlySetting(const QString &host, const QString &database);
QString serverReaderNote();
QString serverReplicaNote();
QString serverReadOnlySettingNote();
QString serverTitleReadOnly(const QString &database, const QString &note);
// The user and password typed in the login dialog were refused.
QString serverTypedLoginRefused(const QString &host, const QString &database);
// The server stopped answering in the middle of the work; the next action tries again.
QString serverNotResponding(const QString &host, const QString &database);
QString serverDiskFull(const QString &host, const QString &database);
QString serverNeedsTls(const QString &host, const QString &database);
QString serverPasswordInConnection();
QString serverConnectionInvalid(const QString &detail);
QString serverNotOurs(const QString &host, const QString &database, const QStringList &problems);
QString serverForeignObjects(const QString &host, const QString &database, const QStringList &objects);
QString serverHasTables(const QString &host, const QString &database);
QString serverEncoding(const QString &host, const QString &database, const QString &encoding);
QString serverVersion(const QString &host, const QString &version);
QString serverColumnType(const QString &table, const QString &column, const QString &found, const QString &wanted);
QString serverKeyMissing(const QString &table);
QString schemaRule(const QString &name);
QString migrationCountsDiffer(const QString &destination);
QString migrationContentsDiffer(const QString &destination);
QString migrationDone(const QString &source, const QString &destination);
QString serverCreated(const QString &database);
QString serverSound(const QString &database);
// terral-db usuario: the people of a server, members of the editor or the reader group.
QString usersNeedCreateRole(const QString &host, const QString &user);
QString usersUnknown(const QString &host, const QString &name);
QString usersNotOurs(const QString &host, const QString &name);
QString usersExists(const QString &host, const QString &name);
QString usersOwnsObjects(const QString &host, const QString &name);
QString usersCreated(const QString &name, const QString &role, const QString &host);
QString usersRoleSet(const QString &name, const QString &role);
QString usersRemoved(const QString &name, const QString &host);
QString usersGroupsMissing(const QString &host, const QString &groups);
QString passwordsDiffer();
QString passwordEmpty();
QString schemaPolicy(const QString &name);
QString databaseCannotCreate(const QString &file, const QString &why);

// ---- The earlier version's Access file, converted (oldfile)
// A Jet file where TERRAL's own is expected: what it is and how to bring it over.
QString oldFileFound(const QString &file, const QString &what);
QString oldFileCannotRead(const QString &file);
QString oldFileHasPassword(const QString &file);
QString oldFileEncoded(const QString &file);
QString oldFileTableUnreadable(const QString &file, const QString &table);
QString oldFileRowUnreadable(const QString &table, qint64 row);
// The one message a stopped conversion gives: where, and why (one of the reasons below).
QString oldFileValueRefused(const QString &table, const QString &column, qint64 row, const QString &reason);
QString oldFileColumnRefused(const QString &table, const QString &column, const QString &reason);
QString oldFileTypeCannotHold(const QString &type, const QString &kind);
QString oldFileTextTooWide(int length, int width);
QString oldFileUnreadableValue();
QString oldFileCountDiffers(const QString &table, qint64 read, qint64 written);
QString oldFileCheckFailed(const QString &file, const QString &problem);
QString oldFileNotJet(const QString &file);
// The window's question at start, and its progress window's title line.
QString oldFileConvertQuestion(const QString &file, const QString &what);
QString oldFileConverting();
// Progress and summary
QString oldFileProgress(const QString &table, qint64 rows);
QString oldFileConverted(const QString &source, const QString &destination);
QString oldFileKeptAs(const QString &kept);
QString oldFileFolderReadOnly(const QString &folder);
QString oldFileTableRows(const QString &table, qint64 rows);
QString oldFileCreatedEmpty(const QStringList &items);
QString oldFileNotConverted(const QStringList &items);

// ---- Record machinery (fixed English texts)
QString deleteRecordQuestion();  // "Delete record?"
QString confirmTitle();          // "Confirm"
QString fieldNeedsValue(const QString &field);
QString fieldNotFound(const QString &field);
QString tableFieldNotFound(const QString &table, const QString &field); // "TABLE: Field '...' not found"
QString cannotCreateFile(const QString &file, const QString &why);
QString notAValidDate(const QString &text);
QString notAValidNumber(const QString &text, const QString &field);
QString notAValidInteger(const QString &text, const QString &field);

// ---- Pages
QString pickerDateRefused(const QString &text); // "'%s' is not a valid date", as the date pair says
QString refusedRecordOnLeaving(const QString &page);
QString pictureUnknownExtension(const QString &plot, const QString &file, const QString &extension);
QString pictureCannotShow(const QString &plot, const QString &file, const QString &why);

// ---- Documents, search and reports
QString unknownSearchField(const QString &choice);
// A document's name taken by something that is not a plain file: what it is, then the refusal.
QString namedLink(const QString &target);
QString namedFifo();
QString namedSocket();
QString namedDevice();
QString documentNameTaken(const QString &file, const QString &what);
// An export of a search result that another program changed since the search.
QString resultChangedElsewhere(int rows);
// A report stopped by a number column whose text is no number (empty for a null or a stored NaN).
QString reportValueNotANumber(const QString &text, const QString &table, const QString &column,
                              const QString &season, const QString &plot, const QString &crop);
// The progress of a report's PDF: composed and paged first (the count not known yet), then painted.
QString pdfComposing();
QString pdfPageOf(int page, int pages);
// A document being written off the window's thread.
QString documentWriting(const QString &file);
// The same with the rows written so far, of `total` (0: not known).
QString documentRowsWriting(const QString &file, int done, int total);
// Where a document went once it is written, and what to do when no program opens it.
QString documentWrittenAt(const QString &path);
QString noProgramOpens(const QString &path);
// The manual or the website, when no program of the computer opens it.
QString nothingOpens(const QString &target);
QString folderNotOpened(const QString &folder);
// Season economics and the season copy
QString seasonCopyTargetMissing();
QString seasonCopySameSeason(const QString &season);
QString seasonCopyKeysExist(const QString &target, const QStringList &keys);
QString seasonCopyNothing(const QString &source);
QString seasonCopyYears(const QString &text);
QString seasonCopyDone(int plantings, int inputs, const QString &target);
QString seasonCopying(const QString &source, const QString &target);
// The cancelled inputs of the copied plantings, per kind (seeds, fertilisers, pesticides, diesel):
// what the preview and the outcome add; empty when there are none.
QString seasonCopyCancelled(const QList<int> &perKind, bool copied, bool done);
QString seasonCopyTargetShape(const QString &target, const QStringList &examples);
QString seasonCopyNoSource();
QString seasonUndoQuestion(const QString &target);
QString seasonUndoing(const QString &target);
QString seasonUndoNothing(const QString &target);
QString seasonUndoNoSource(const QString &target);
QString seasonUndoChanged(const QString &target, const QString &source, const QString &row);
QString seasonUndoMissing(const QString &target, const QString &source, const QString &row);
QString seasonUndoHarvest(const QString &target, const QString &source, const QString &row);
QString seasonUndoDone(int plantings, int inputs, const QString &target, const QString &source);
// terral-db otimizar
QString orderIndexesAdded(int added, const QString &where);
// Deleting a season from the seasons list while other tables still use it.
QString seasonDeleteQuestion(const QString &season, int plantings, int inputs, int harvests);

// ---- Spreadsheets imported into a table (core reads the file, store judges the lines)
QString importFileMissing(const QString &file);
QString importFileIsFolder(const QString &file);
QString importFileNotPlain(const QString &file);
QString importFileUnreadable(const QString &file, const QString &why);
QString importFileTooBig(const QString &file, qint64 bytes, qint64 limit);
QString importFileNotText(const QString &file);
QString importFileEmpty(const QString &file);
QString importQuoteNotClosed(int line);
QString importLineTooLong(int line, qint64 limit);
// How the file was saved: its separator and encoding, as the dialog and terral-db show it.
QString importFileFormat(QChar separator, const QString &encoding);
QString importNothingMatched(const QString &table);
QString importRequiredUnmatched(const QStringList &columns);
// A line's reasons; `heading` is the column as the file heads it.
QString importNotANumber(const QString &heading, const QString &text);
QString importNotAWholeNumber(const QString &heading, const QString &text);
QString importNotADate(const QString &heading, const QString &text);
QString importTooLong(const QString &heading, int width, int length);
QString importRequiredEmpty(const QString &heading);
QString importKeyExists(const QStringList &key);
QString importKeyRepeats(const QStringList &key, int line);
QString importTooManyFields(int fields, int headings);
QString importRowRefused(const QString &why);
// A warning, not a refusal: the pages take such a value too.
QString importUnknownReference(const QString &heading, const QString &value, const QString &list);
QString importLineFine();
QString importReasonHeading(); // the last column of the refused lines' file
// Outcomes
QString importStored(int stored, const QString &table);
QString importNothingStored(int refused);
QString importRefusedSaved(int refused, const QString &file);
QString importChecked(int lines, int fine, int refused, int warned);
QString importCancelled();

// ---- Command-line tools
// terral-db: checking a file
QString leftoverJournal(const QString &journal);
QString verifyInterrupted(const QString &file, const QString &journal);
QString interruptedNotChecked(const QString &file);
QString interruptedCopy(const QString &journal);
QString integrityProblem(const QString &line);
QString foreignTrigger(const QString &name);
QString foreignView(const QString &name);
QString tableMissing(const QString &table);
QString columnMissing(const QString &table, const QString &column, int position);
QString columnMisplaced(const QString &table, int position, const QString &expected, const QString &found);
QString verifySound(const QString &file);
QString verifySoundReadOnly(const QString &file);
QString verifyHasProblems(const QString &file);
// terral-db: copying a file
QString copyDestinationExists(const QString &file);
QString copyDestinationMissing();
QString copyFailed(const QString &file, const QString &why);
QString cannotCreateIn(const QString &folder);
QString copyDone(const QString &source, const QString &destination);
// terral-cli
QString unknownCommand(const QString &command);
QString unexpectedArgument(const QString &argument);
QString wrongUsage(const QString &parserError); // the parser's own text, then where to look
QString searchContextMissing(const QStringList &contexts);
QString unknownSearchContext(const QString &context, const QStringList &contexts);
QString searchFieldsOffered(const QStringList &fields);
QString searchFormatMissing();
QString searchTextWithoutField();
QString reportKindMissing();
QString unknownReportKind(const QString &kind, const QStringList &kinds);
QString economicsFormatMissing();
QString unknownEconomicsFormat(const QString &format);
QString unknownReportFormat(const QString &format);
QString outputMissing();
QString outputIsFolder(const QString &path);
// A filter that matched nothing: the document is written empty, and this is said on stderr.
QString searchNothingFound();
QString reportNothingFound();
QString economicsNothingFound();

// ---- Help and installation
QString manualMissing(const QString &file);

// ---- Farms: working folders, each with its database
QString farmWithoutDatabase(const QString &folder);
QString farmStartWithDemo(const QString &folder);
QString farmAlreadyThere(const QString &folder);
QString farmFolderNotMade(const QString &folder);
QString farmOpenElsewhere(const QString &folder);
QString serverBackupIsAdministrators(const QString &database);
// Backups of a farm and putting one back
QString backupDone(const QString &copy);
QString backupDueQuestion(const QString &lastBackup);
QString restoreQuestion(const QString &copy, const QString &kept);
QString restoreRefused(const QString &copy, const QStringList &problems);
QString restoreSameFile(const QString &copy);
QString restoreJournalBeside(const QString &database);
QString restoreFailed(const QString &copy, const QString &why);
QString restoreDone(const QString &copy, const QString &kept);

} // namespace terral::messages
