#include "FileOutcome.h"

#include <exception>

namespace {

template<typename Operation> FileOutcome outcomeOf(Operation &&operation)
{
    FileOutcome outcome;
    try {
        outcome.code = operation();
    } catch (const TestFileError &error) {
        outcome.error = error.message();
    } catch (const std::exception &error) {
        outcome.error = QString::fromUtf8(error.what());
    }
    return outcome;
}

} // namespace

FileOutcome loadTestFile(TozmTest &test, const QString &path)
{
    return outcomeOf([&] { return test.LoadFromFile(path); });
}

FileOutcome saveTestFile(TozmTest &test, const QString &path)
{
    return outcomeOf([&] { return test.SaveToFile(path); });
}
