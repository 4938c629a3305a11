#pragma once
// The board faults every upload test meets, each with the sentence the upload must end in.
// Shared by the in-memory tests and the ones over a pseudo-terminal.

#include "ostravel/strings.h"
#include "support/fake_smp_server.h"

#include <QtTest>

Q_DECLARE_METATYPE(ostravel::test::SmpFaultPlan)

namespace ostravel::test {

// Adds the columns "plan" and "sentence" and one row per fault. `late_ms` is a delay longer
// than the upload's answer time-out.
inline void add_fault_rows(int late_ms)
{
    using strings::fill;
    QTest::addColumn<SmpFaultPlan>("plan");
    QTest::addColumn<QString>("sentence");
    const auto plan = [](SmpFault fault, int from, std::optional<qint64> rc = std::nullopt,
                         QString reason = {}, qint64 group = 1, int delay = 0) {
        SmpFaultPlan p;
        p.fault = fault;
        p.from_write = from;
        p.rc = rc;
        p.reason = std::move(reason);
        p.group = group;
        p.delay_ms = delay;
        return p;
    };
    QTest::newRow("answers too late")
        << plan(SmpFault::Slow, 3, {}, {}, 1, late_ms) << QString(strings::UPLOAD_WRITE_TIMEOUT);
    QTest::newRow("goes silent") << plan(SmpFault::Silent, 2) << QString(strings::UPLOAD_WRITE_TIMEOUT);
    QTest::newRow("version 1 error")
        << plan(SmpFault::ErrorV1, 1, 2, "flash busy")
        << QString("the board refused the write: insufficient memory (SMP error 2, ENOMEM) — the "
                   "board said “flash busy”");
    QTest::newRow("version 2 error")
        << plan(SmpFault::ErrorV2, 0, 9)
        << QString("the board refused the write: no free slot (SMP image error 9, NO_FREE_SLOT)");
    QTest::newRow("no offset, legacy code")
        << plan(SmpFault::NoOffset, 2, -5)
        << fill(strings::UPLOAD_LEGACY_CODE, {{"code", "-5"}});
    QTest::newRow("no offset, code 0")
        << plan(SmpFault::NoOffset, 2, 0) << QString(strings::UPLOAD_ANSWER_UNUSABLE);
    QTest::newRow("no offset, no code")
        << plan(SmpFault::NoOffset, 2) << QString(strings::UPLOAD_ANSWER_UNUSABLE);
    QTest::newRow("wrong sequence")
        << plan(SmpFault::WrongSequence, 2) << QString(strings::UPLOAD_OUT_OF_SEQUENCE);
    QTest::newRow("bad crc") << plan(SmpFault::BadCrc, 2) << QString(strings::UPLOAD_NOT_UNDERSTOOD);
    QTest::newRow("hash does not match")
        << plan(SmpFault::MatchFalse, 0) << QString(strings::UPLOAD_MISMATCH);
    QTest::newRow("stops reading")
        << plan(SmpFault::StopReading, 2) << QString(strings::UPLOAD_STOPPED_ACCEPTING);
    QTest::newRow("hangs up") << plan(SmpFault::HangUp, 2) << QString(strings::UPLOAD_CONNECTION_LOST);
}

}  // namespace ostravel::test
