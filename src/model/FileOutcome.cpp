/*
 * Runs loading and saving through one wrapper that turns exceptions into error text, so callers
 * get a FileOutcome either way.
 */
#include "FileOutcome.h"

#include "TestLayout.h"

#include <QBuffer>

#include <exception>

namespace {

template<typename Operation> FileOutcome outcomeOf(Operation &&operation)
{
    FileOutcome outcome;
    try {
        // If the operation throws, the code stays rcOk and only the error text marks the failure,
        // which is why succeeded() checks both.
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

FileOutcome loadTestBytes(TozmTest &test, const QByteArray &fileBytes)
{
    return outcomeOf([&] {
        QBuffer buffer;
        buffer.setData(fileBytes);
        buffer.open(QIODevice::ReadOnly);
        test.Clear();
        return readTest(test, buffer, StringForm::Scrambled);
    });
}

FileOutcome saveTestFile(TozmTest &test, const QString &path)
{
    return outcomeOf([&] { return test.SaveToFile(path); });
}
