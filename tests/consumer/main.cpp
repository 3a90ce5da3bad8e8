// A program of someone else's that uses the installed core: prints the path
// form of each argument, or why there is none.
#include <morvane/conversion.h>

#include <cstdio>

int main(int argc, char** argv)
{
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const auto path = morvane::Convert(argv[i], morvane::Mode::PathForm);
        if (path) {
            std::printf("%s\n", path.value().c_str());
        } else {
            std::printf("no result: %s\n", morvane::Describe(path.reason()).data());
            status = 1;
        }
    }
    return status;
}
