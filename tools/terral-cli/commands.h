#pragma once
#include "store/database.h"
#include <QStringList>

// Each command gets its own arguments (the command word first) and returns the exit status.
int runPesquisa(const QStringList &arguments, const store::Location &location);
int runRelatorio(const QStringList &arguments, const store::Location &location);
int runEconomia(const QStringList &arguments, const store::Location &location);
