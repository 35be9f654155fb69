#pragma once

#include "CallSite.h"
#include "Dialogs.h"

#include <QByteArray>
#include <QList>
#include <QQueue>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

class QTimer;

// A dialog provider for tests, declared in the test function. It installs itself for its lifetime,
// records every box and chooser that the code under test shows, and answers each from a queue. A box
// or chooser with no answer queued for it fails the running test and is answered as if it were
// cancelled; answers still queued when it goes fail the test too, as does a window that whenShown
// waited for and that never opened.
class ScriptedDialogs final : public Dialogs::Provider
{
public:
    enum class Kind { Message, OpenFile, SaveFile, OpenPicture, Directory, Font, Print };

    struct Shown
    {
        Kind kind;
        Dialogs::Message message; // for Kind::Message
        Dialogs::FileRequest request; // for the file and picture choosers; caption and start for Directory
        QWidget *parent = nullptr;
    };

    // An answer may be computed while the box is "open", so a test can act inside the nested loop.
    using MessageAnswer = std::function<Dialogs::Button(const Dialogs::Message &)>;

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    void answerMessage(Dialogs::Button button);
    void answerMessage(MessageAnswer answer);
    void answerFile(const QString &path); // the next open, save or picture chooser; empty: cancelled
    // The same, the filter given being the one chosen in it.
    void answerFile(const QString &path, const QString &chosenFilter);
    void answerDirectory(const QString &path);
    void answerFont(const std::optional<QFont> &font);
    // The next print chooser prints into this PDF file; empty: cancelled.
    void answerPrint(const QString &pdfPath);

    const QList<Shown> &shown() const { return m_shown; }
    QList<Dialogs::Message> messages() const;
    bool allAnswersUsed() const { return m_answers.isEmpty(); }
    void clear();

    // The provider of the running test, if it has one.
    static ScriptedDialogs *current();
    // Takes over a wait of whenShown for a window, which ends with this provider; a wait still
    // active then means that the window never opened.
    void addWindowWait(std::unique_ptr<QTimer> wait, const char *window, CallSite where);

    Dialogs::Button message(QWidget *parent, const Dialogs::Message &message) override;
    QString openFileName(QWidget *parent, const Dialogs::FileRequest &request) override;
    QString saveFileName(QWidget *parent, const Dialogs::FileRequest &request) override;
    QString openPictureName(QWidget *parent, const Dialogs::FileRequest &request) override;
    QString existingDirectory(QWidget *parent, const QString &caption, const QString &start) override;
    std::optional<QFont> font(QWidget *parent, const QFont &initial) override;
    bool print(QWidget *parent, QPrinter &printer) override;

private:
    struct PathAnswer
    {
        QString path;
        QString chosenFilter;
    };
    struct DirectoryAnswer
    {
        QString path;
    };
    struct PrintAnswer
    {
        QString pdfPath;
    };
    using Answer
        = std::variant<MessageAnswer, PathAnswer, DirectoryAnswer, std::optional<QFont>, PrintAnswer>;

    template<typename T> std::optional<T> take(const Shown &shown);
    QString file(Kind kind, QWidget *parent, const Dialogs::FileRequest &request);

    struct WindowWait
    {
        std::unique_ptr<QTimer> timer;
        QByteArray window;
        CallSite where;
    };

    void checkEverythingUsed() const;

    QList<Shown> m_shown;
    QQueue<Answer> m_answers;
    std::vector<WindowWait> m_windowWaits;
};
