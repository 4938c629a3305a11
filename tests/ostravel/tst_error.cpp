/*
 * Checks that an error records the exception being handled and any given cause when it is
 * constructed, and that failure_report() turns such a chain into lines of text with source
 * locations.
 */
#include "ostravel/error.h"

#include <QtTest>

using ostravel::Error;

namespace {

// Inherits the constructors unchanged; it exists so that the report has a second type name to
// show, printed without its namespace.
class ProbeError : public Error
{
    using Error::Error;
};

const QString FILE_NAME = QString::fromUtf8(__FILE__);

}  // namespace

class TestError : public QObject
{
    Q_OBJECT
private slots:
    // With no exception being handled, context and cause are both null. Inside the handler the
    // context is picked up without being passed, while the cause is the third argument.
    void links_are_taken_when_made()
    {
        const Error apart(OSTRAVEL_HERE, "apart");
        QVERIFY(!apart.context());
        QVERIFY(!apart.cause());
        QCOMPARE(QString::fromUtf8(apart.what()), QString("apart"));
        try {
            throw std::logic_error("handled");
        } catch (...) {
            const auto handled = std::current_exception();
            const Error inside(OSTRAVEL_HERE, QString::fromUtf8("caf\u00e9"), handled);
            QCOMPARE(inside.context(), handled);
            QCOMPARE(inside.cause(), handled);
            QCOMPARE(QString::fromUtf8(inside.what()), QString::fromUtf8("caf\u00e9"));
        }
    }

    void report_reads_the_whole_chain()
    {
        int cause_line = 0, handled_line = 0, caught_line = 0;
        std::exception_ptr failure;
        try {
            try {
                // Each __LINE__ + 1 must stay directly above the statement it measures; a line put
                // between them makes the expected location wrong.
                handled_line = __LINE__ + 1;
                OSTRAVEL_THROW(Error, "board went away  ");
            } catch (...) {
                // Made while the first failure is handled, so that failure is its context.
                cause_line = __LINE__ + 1;
                const auto wrapped = std::make_exception_ptr(ProbeError(OSTRAVEL_HERE, "lookup failed"));
                caught_line = __LINE__ + 1;
                OSTRAVEL_THROW(ProbeError, "redraw failed\nsecond line \t", wrapped);
            }
        } catch (...) {
            // The exception_ptr keeps the exception alive after the handler ends, so the report
            // can be made outside it.
            failure = std::current_exception();
        }
        const QString at = "  at " + FILE_NAME + ':';
        // The outer error has both a cause and a context, and the report follows the cause; the
        // first failure then appears once, as the context of that cause. Messages are split at
        // line breaks and lose trailing blanks.
        QCOMPARE(ostravel::failure_report(failure), QStringList({
                                                        "ProbeError: redraw failed",
                                                        "second line",
                                                        at + QString::number(caught_line),
                                                        "caused by:",
                                                        "ProbeError: lookup failed",
                                                        at + QString::number(cause_line),
                                                        "while handling:",
                                                        "Error: board went away",
                                                        at + QString::number(handled_line),
                                                    }));
        QCOMPARE(ostravel::failure_report(nullptr), QStringList());
        // Something that is not a std::exception has neither message nor location, so its type
        // name is all that is reported.
        QCOMPARE(ostravel::failure_report(std::make_exception_ptr(3)), QStringList({"int"}));
    }
};

QTEST_APPLESS_MAIN(TestError)
#include "tst_error.moc"
