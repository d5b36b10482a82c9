#include "commands.h"
#include <cstdio>

int runRelatorio(const QStringList &)
{
    std::fputs("Ainda não disponível.\n", stderr);
    return 1;
}
