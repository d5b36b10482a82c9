#pragma once
#include <QStringList>

// Each command gets its own arguments (the command word first) and returns the exit status.
int runPesquisa(const QStringList &arguments);
int runRelatorio(const QStringList &arguments);
int runEconomia(const QStringList &arguments);
