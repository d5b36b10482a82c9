#pragma once
#include <QStringList>

// Each command gets its own arguments (the command word first) and returns the exit status.
int runPesquisa(const QStringList &arguments);
int runRelatorio(const QStringList &arguments);
// Needs fonts for its PDF: starts its own (window-free) GUI application.
int runEconomiaApplication(int argc, char **argv);
int runEconomia(const QStringList &arguments);
