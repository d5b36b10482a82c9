#pragma once
#include <QStringList>

namespace terraldb {

// terral-db importar TABELA ARQUIVO [--simular] [--so-validas]: the arguments after "importar";
// returns the exit status.
int importar(const QStringList &arguments);

} // namespace terraldb
