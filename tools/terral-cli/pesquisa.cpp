#include "commands.h"
#include <cstdio>

int runPesquisa(const QStringList &)
{
    std::fputs("Ainda não disponível.\n", stderr);
    return 1;
}
