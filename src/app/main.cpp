// The program's entry: hands the arguments to start-up and ends with the number it returns.

#include "ostravel/error.h"
#include "ostravel/gui/app/startup.h"
#include "ostravel/sessionlog/redact.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    try {
        return ostravel::app::main(argc, argv);
    } catch (...) {
        // A failure that ends the program: its report on standard error, masked as the record
        // would mask it, and the status of a failed run.
        for (const QString& line : ostravel::failure_report(std::current_exception()))
            std::fprintf(stderr, "%s\n", ostravel::redact(line).toLocal8Bit().constData());
        return 1;
    }
}
