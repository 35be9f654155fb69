#pragma once

#include "Cp1251.h"
#include "DirectoryEdit.h"
#include "FormatGrid.h"
#include "FullDisk.h"
#include "ScriptedDialogs.h"
#include "TemporaryUserFolders.h"
#include "URemTesting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

// The remote testing window of a test's suite: a test of two questions on a free loopback port,
// results in a temporary folder, every box scripted, and a clock and both timers' ticks that the
// test drives itself.
class RemoteWindowFixture
{
protected:
    // Two questions of a wrong and a right variant, none answered, in the test "Тест 1.2".
    static void fillTest(TozmTest &test)
    {
        test.setTestName(*toCp1251(QStringLiteral("Тест 1.2")));
        for (int i = 0; i < 2; ++i) {
            TQuest &quest = test.GetQuest(test.AddQuest());
            quest.SetText("Question");
            quest.AddAnswer("Wrong", 0);
            quest.AddAnswer("Right", 1);
            quest.SetChosen(-1);
        }
    }

    void openWindow()
    {
        using namespace std::chrono_literals;
        m_folders = std::make_unique<TemporaryUserFolders>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_results = std::make_unique<QTemporaryDir>();
        m_now = Moment() + 1000h;
        TozmTest test;
        fillTest(test);
        m_window = std::make_unique<TFRemTesting>(
            test, nullptr, RemoteTestingSetup { QHostAddress::LocalHost, 0, [this] { return m_now; }, 0 });
        m_window->findChild<QTimer *>(QStringLiteral("CircledTick"))->stop();
        m_window->findChild<DirectoryEdit *>(QStringLiteral("DE"))->setText(m_results->path());
        m_grid = m_window->findChild<TTEZFormatStringGrid *>(QStringLiteral("SGrid"));
        m_window->show();
    }

    // Fails the test when a scripted answer was left unused.
    void closeWindow()
    {
        m_window.reset();
        QVERIFY2(m_dialogs->allAnswersUsed(), "an answer was left unused");
        m_dialogs.reset();
        m_results.reset();
        m_folders.reset();
    }

    // The results folder and the recovery folder both on the full disk; false when a folder cannot be made.
    bool putResultsOn(const FullFileSystem &disk)
    {
        if (!QDir().mkpath(disk.filePath(QStringLiteral("results")))
            || !QDir().mkpath(disk.filePath(QStringLiteral("Ozmel")))
            || !QDir().mkpath(m_folders->documents())
            || !QFile::link(
                disk.filePath(QStringLiteral("Ozmel")), m_folders->documents() + QStringLiteral("/Ozmel")))
            return false;
        m_window->findChild<DirectoryEdit *>(QStringLiteral("DE"))
            ->setText(disk.filePath(QStringLiteral("results")));
        return true;
    }

    std::unique_ptr<TemporaryUserFolders> m_folders;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_results;
    std::unique_ptr<TFRemTesting> m_window;
    TTEZFormatStringGrid *m_grid = nullptr;
    Moment m_now;
};
