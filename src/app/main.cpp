#include "application.h"
#include "desktopservices.h"

int main(int argc, char *argv[])
{
    terral::Application app(argc, argv);
    terral::installDesktopServices();
    return terral::runProgram();
}
