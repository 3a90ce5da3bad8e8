#include "accessibility.h"
#include "window_support.h"

#include <QApplication>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

// The window's suites, one after another in one application, each as
// QTEST_MAIN would run it, with the same options. A first argument that
// names a suite runs that one alone: window_test StatusLineTest -v2.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    // As the program does, before any window.
    InstallAccessibleInterfaces();

    std::vector<detail::Suite> suites = detail::Suites();
    std::sort(suites.begin(), suites.end(),
              [](const detail::Suite& a, const detail::Suite& b) { return std::strcmp(a.name, b.name) < 0; });
    const auto named = std::find_if(suites.begin(), suites.end(), [&](const detail::Suite& suite) {
        return argc > 1 && std::strcmp(argv[1], suite.name) == 0;
    });
    if (named != suites.end()) {
        argv[1] = argv[0];
        return named->run(argc - 1, argv + 1);
    }
    const int failed =
        std::accumulate(suites.begin(), suites.end(), 0,
                        [&](int sum, const detail::Suite& suite) { return sum + suite.run(argc, argv); });
    return std::min(failed, 127);
}
