// A test run in a desktop language (TOVRA_TEST_LOCALE, set where the test is registered):
// the application object has set the C library's locale from the environment, as in a
// session; a locale that is not installed would leave the C locale and pass the run without
// testing anything. Called by the test entry points once the application object exists.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tovra::test
{

inline bool TestLocaleInstalled()
{
    const char* wanted = std::getenv("TOVRA_TEST_LOCALE");
    if (!wanted)
        return true;
    const char* now = std::setlocale(LC_NUMERIC, nullptr);
    if (now && std::strcmp(now, wanted) == 0)
        return true;
    std::fprintf(stderr, "the locale %s is not installed (scripts/install-deps.sh)\n", wanted);
    return false;
}

} // namespace tovra::test
