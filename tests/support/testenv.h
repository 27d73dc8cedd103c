// Paths the test registration hands every test.
#pragma once

#include <QString>
#include <QtGlobal>

namespace tovra::test
{

inline QString ProgramDir()
{
    return qEnvironmentVariable("TOVRA_PROGRAM_DIR");
}
inline QString TestBinaryDir()
{
    return qEnvironmentVariable("TOVRA_TEST_BINARY_DIR");
}
inline QString SourceDir()
{
    return qEnvironmentVariable("TOVRA_SOURCE_DIR");
}

} // namespace tovra::test
