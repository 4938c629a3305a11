#include "ostravel/sessionlog/capture.h"

#include "ostravel/sessionlog/sessionlog.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <algorithm>
#include <mutex>
#include <vector>

namespace ostravel {

namespace {

struct Route
{
    QByteArray name;
    std::shared_ptr<SessionLog> session;
};

// Lock order: Qt's category registry calls `filter` with its own lock held, and `filter` takes
// ours; so nothing here calls into the registry while holding ours.
struct Capture
{
    std::mutex lock;
    std::vector<Route> routes;
    QtMessageHandler previous_handler = nullptr;
    QLoggingCategory::CategoryFilter previous_filter = nullptr;
    bool installed = false;
};

// Never destroyed: a thread may still log while the program exits.
Capture& state()
{
    static Capture* capture = new Capture;
    return *capture;
}

// The route of the nearest captured category at or above `category`; call with the lock held.
const Route* route_for(const Capture& capture, const char* category)
{
    if (!category)
        return nullptr;
    const QByteArray name(category);
    const Route* best = nullptr;
    for (const Route& route : capture.routes) {
        const bool covers = name == route.name
            || (name.startsWith(route.name) && name.at(route.name.size()) == '.');
        if (covers && (!best || route.name.size() > best->name.size()))
            best = &route;
    }
    return best;
}

QString level_name(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("DEBUG");
    case QtInfoMsg:
        return QStringLiteral("INFO");
    case QtWarningMsg:
        return QStringLiteral("WARNING");
    case QtCriticalMsg:
        return QStringLiteral("ERROR");
    case QtFatalMsg:
        return QStringLiteral("CRITICAL");
    }
    return QStringLiteral("UNKNOWN");
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Capture& capture = state();
    QtMessageHandler previous = nullptr;
    std::shared_ptr<SessionLog> session;
    {
        std::lock_guard guard(capture.lock);
        previous = capture.previous_handler;
        if (const Route* route = route_for(capture, context.category))
            session = route->session;
    }
    if (!session) {
        if (previous)
            previous(type, context, message);
        return;
    }
    if (type == QtDebugMsg)
        return;
    try {
        session->event(QString::fromUtf8(context.category) + QLatin1Char(' ') + level_name(type)
                           + QStringLiteral(": ") + message,
                       QStringLiteral("lib"));
    } catch (...) {
        // A message that cannot be written is dropped; logging never fails its caller.
    }
}

void filter(QLoggingCategory* category)
{
    Capture& capture = state();
    QLoggingCategory::CategoryFilter previous = nullptr;
    bool captured = false;
    {
        std::lock_guard guard(capture.lock);
        previous = capture.previous_filter;
        captured = route_for(capture, category->categoryName()) != nullptr;
    }
    if (previous)
        previous(category);
    if (captured) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, true);
        category->setEnabled(QtWarningMsg, true);
        category->setEnabled(QtCriticalMsg, true);
    }
}

}  // namespace

QStringList library_log_channels()
{
    return {QStringLiteral("ostravel.dfu.smp"), QStringLiteral("ostravel.dfu.client"),
            QStringLiteral("ostravel.dfu")};
}

void capture_library_logging(std::shared_ptr<SessionLog> session, const QStringList& names)
{
    Capture& capture = state();
    bool first = false;
    {
        std::lock_guard guard(capture.lock);
        for (const QString& name : names) {
            const QByteArray key = name.toUtf8();
            auto it = std::find_if(capture.routes.begin(), capture.routes.end(),
                                   [&key](const Route& route) { return route.name == key; });
            if (it != capture.routes.end())
                it->session = session;
            else
                capture.routes.push_back({key, session});
        }
        first = !capture.installed;
        if (first) {
            capture.installed = true;
            // Swapped under our lock, so a message arriving meanwhile waits for the previous
            // handler to be known instead of being lost.
            capture.previous_handler = qInstallMessageHandler(handle);
        }
    }
    // Installing the filter applies it at once to every category that exists; installing it
    // again re-applies it after the routes changed.
    const QLoggingCategory::CategoryFilter previous = QLoggingCategory::installFilter(filter);
    if (first) {
        std::lock_guard guard(capture.lock);
        capture.previous_filter = previous;
    } else if (previous != filter) {
        // Another filter was installed over ours (and calls ours): keep it on top.
        QLoggingCategory::installFilter(previous);
    }
    if (first) {
        // Now that the previous filter is known, apply the whole chain to existing categories.
        QLoggingCategory::installFilter(filter);
    }
}

}  // namespace ostravel
