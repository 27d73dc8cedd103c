/*
 * Hands the command line to CDunixApp, whose result becomes the exit code.
 */
#include "app/dunixapp.h"

int main(int argc, char** argv)
{
    return tovra::CDunixApp().Run(argc, argv);
}
