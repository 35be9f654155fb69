/*
 * Starts a browser process with a throwaway profile and talks to it in JSON over a WebSocket. The
 * constructor only launches it; open() must return true before anything is evaluated, because it
 * finds the debugging port, then the page's own socket address, and connects. After that call()
 * sends numbered commands and waits for the reply with the same number, and the script, reload and
 * screenshot methods are built on it. Waiting runs the event loop, so replies arrive while a
 * method blocks.
 */
#pragma once

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebSocket>
#include <unistd.h>

// Debian's Chromium without a window, driven through its DevTools protocol: opens one page, runs
// script in it and reads back what the script gives.
class HeadlessBrowser
{
public:
    static QString executable() { return QStandardPaths::findExecutable(QStringLiteral("chromium")); }

    explicit HeadlessBrowser(const QUrl &page, QSize window = { 1024, 768 })
    {
        // The destructor removes the folder itself, with retries, which the automatic removal
        // would not do.
        m_profile.setAutoRemove(false);
        // Port 0 lets the browser choose a free port, so parallel runs do not collide. It writes
        // the choice into the profile folder, where open() reads it.
        QStringList arguments { QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
            QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
            QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
            QStringLiteral("--disable-sync"), QStringLiteral("--remote-debugging-port=0"),
            QStringLiteral("--window-size=%1,%2").arg(window.width()).arg(window.height()),
            QStringLiteral("--user-data-dir=") + m_profile.path() };
        // Chromium refuses to run as root with its sandbox.
        if (geteuid() == 0)
            arguments.append(QStringLiteral("--no-sandbox"));
        arguments.append(page.toString());
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(executable(), arguments);
    }

    ~HeadlessBrowser()
    {
        m_devTools.close();
        m_process.terminate();
        // The browser gets five seconds to end by itself before it is killed. The wait after that
        // collects the killed process; for one that has already ended it returns at once.
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
        // The browser's helper processes may still write into the profile for a moment.
        const QString profile = m_profile.path();
        if (!QTest::qWaitFor([&] { return QDir(profile).removeRecursively(); }, 5000))
            qWarning("the browser profile %s stays behind", qPrintable(profile));
    }

    // Connects to the page's DevTools; false when the browser did not come up.
    bool open()
    {
        QFile portFile(m_profile.filePath(QStringLiteral("DevToolsActivePort")));
        // The file can exist before its content is written, hence the check of the size too.
        if (!QTest::qWaitFor([&] { return portFile.exists() && portFile.size() > 0; }, 30000))
            return false;
        portFile.open(QIODevice::ReadOnly);
        const QByteArray port = portFile.readLine().trimmed();
        QString target;
        QNetworkAccessManager network;
        // The port may answer before the page is listed, so each round asks again until a target
        // of type "page" turns up. The inner event loop holds a round until its reply is complete.
        const bool found = QTest::qWaitFor(
            [&] {
                QNetworkReply *reply = network.get(QNetworkRequest(
                    QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(QString::fromLatin1(port)))));
                QEventLoop loop;
                QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
                loop.exec();
                const QJsonArray targets = QJsonDocument::fromJson(reply->readAll()).array();
                reply->deleteLater();
                for (const QJsonValue &entry : targets) {
                    if (entry[QStringLiteral("type")].toString() == QStringLiteral("page"))
                        target = entry[QStringLiteral("webSocketDebuggerUrl")].toString();
                }
                return !target.isEmpty();
            },
            30000);
        if (!found)
            return false;
        QObject::connect(
            &m_devTools, &QWebSocket::textMessageReceived, &m_devTools, [this](const QString &text) {
                const QJsonObject reply = QJsonDocument::fromJson(text.toUtf8()).object();
                // Only replies carry an id; the events that the browser sends by itself have none
                // and are dropped.
                if (reply.contains(QStringLiteral("id")))
                    m_replies.insert(reply[QStringLiteral("id")].toInt(), reply);
            });
        m_devTools.open(QUrl(target));
        return QTest::qWaitFor([this] { return m_devTools.state() == QAbstractSocket::ConnectedState; });
    }

    QJsonObject call(const QString &method, const QJsonObject &params = {})
    {
        const int id = ++m_lastId;
        m_devTools.sendTextMessage(QString::fromUtf8(QJsonDocument(
            QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("method"), method },
                { QStringLiteral("params"), params } }).toJson(QJsonDocument::Compact)));
        // Without a reply in 15 seconds the caller gets an empty object, the same as for a reply
        // that has no "result". take() removes the reply, so the hash does not grow with each
        // command.
        if (!QTest::qWaitFor([&] { return m_replies.contains(id); }, 15000))
            return {};
        return m_replies.take(id)[QStringLiteral("result")].toObject();
    }

    // The value of a script expression in the page.
    QJsonValue evaluate(const QString &expression)
    {
        // The value sits two levels deep, as in {"result": {"type": "number", "value": 3}}.
        // returnByValue asks for objects and arrays as JSON instead of a handle to them. An
        // expression that gives undefined has no value field, so the caller gets an undefined
        // QJsonValue.
        return call(QStringLiteral("Runtime.evaluate"),
            { { QStringLiteral("expression"), expression },
                { QStringLiteral("returnByValue"),
                    true } })[QStringLiteral("result")][QStringLiteral("value")];
    }
    // Evaluates the expression again and again until it gives a real boolean true: toBool() takes
    // numbers and strings as false, so write a comparison or a negation. The timeout is looked at
    // between evaluations, not during one.
    bool waitUntil(const QString &expression, int timeout = 15000)
    {
        return QTest::qWaitFor([&] { return evaluate(expression).toBool(); }, timeout);
    }
    QString text(const QString &elementId)
    {
        return evaluate(QStringLiteral("document.getElementById('%1').textContent").arg(elementId))
            .toString();
    }
    // Does not itself wait for the new page to be ready; callers follow it with waitUntil().
    void reload() { call(QStringLiteral("Page.reload")); }
    // A PNG of what the page shows.
    QByteArray screenshot()
    {
        return QByteArray::fromBase64(
            call(QStringLiteral("Page.captureScreenshot"))[QStringLiteral("data")].toString().toLatin1());
    }

private:
    QTemporaryDir m_profile;
    QProcess m_process;
    QWebSocket m_devTools;
    QHash<int, QJsonObject> m_replies;
    int m_lastId = 0;
};
