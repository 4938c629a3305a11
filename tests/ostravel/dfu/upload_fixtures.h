#pragma once
// What the upload tests share, in memory and over a pseudo-terminal: images, the test for an
// ended upload, and the board faults each with the sentence the upload must end in.

#include "ostravel/dfu/uploader.h"
#include "ostravel/strings.h"
#include "support/fake_smp_server.h"
#include "support/test_images.h"

#include <QtTest>

Q_DECLARE_METATYPE(ostravel::test::SmpFaultPlan)

namespace ostravel::test {

inline bool finished(const dfu::Upload& upload) { return upload.done() || upload.error().has_value(); }

inline SmpFaultPlan fault_plan(SmpFault fault, int from_write, std::optional<qint64> rc = std::nullopt,
                               QString reason = {}, int delay_ms = 0)
{
    SmpFaultPlan plan;
    plan.fault = fault;
    plan.from_write = from_write;
    plan.rc = rc;
    plan.reason = std::move(reason);
    plan.delay_ms = delay_ms;
    return plan;
}

// Adds the columns "plan" and "sentence" and one row per fault. `late_ms` is a delay longer
// than the upload's answer time-out.
inline void add_fault_rows(int late_ms)
{
    using strings::fill;
    QTest::addColumn<SmpFaultPlan>("plan");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("answers too late")
        << fault_plan(SmpFault::Slow, 3, {}, {}, late_ms) << QString(strings::UPLOAD_WRITE_TIMEOUT);
    QTest::newRow("goes silent") << fault_plan(SmpFault::Silent, 2) << QString(strings::UPLOAD_WRITE_TIMEOUT);
    QTest::newRow("streams console text instead of answering")
        << fault_plan(SmpFault::Babbles, 2) << QString(strings::UPLOAD_WRITE_TIMEOUT);
    QTest::newRow("version 1 error")
        << fault_plan(SmpFault::ErrorV1, 1, 2, "flash busy")
        << QString("the board refused the write: insufficient memory (SMP error 2, ENOMEM) — the "
                   "board said “flash busy”");
    QTest::newRow("version 2 error")
        << fault_plan(SmpFault::ErrorV2, 0, 9)
        << QString("the board refused the write: no free slot (SMP image error 9, NO_FREE_SLOT)");
    QTest::newRow("no offset, legacy code")
        << fault_plan(SmpFault::NoOffset, 2, -5)
        << fill(strings::UPLOAD_LEGACY_CODE, {{"code", "-5"}});
    QTest::newRow("no offset, code 0")
        << fault_plan(SmpFault::NoOffset, 2, 0) << QString(strings::UPLOAD_ANSWER_UNUSABLE);
    QTest::newRow("no offset, no code")
        << fault_plan(SmpFault::NoOffset, 2) << QString(strings::UPLOAD_ANSWER_UNUSABLE);
    QTest::newRow("wrong sequence")
        << fault_plan(SmpFault::WrongSequence, 2) << QString(strings::UPLOAD_OUT_OF_SEQUENCE);
    QTest::newRow("bad crc") << fault_plan(SmpFault::BadCrc, 2) << QString(strings::UPLOAD_NOT_UNDERSTOOD);
    QTest::newRow("hash does not match")
        << fault_plan(SmpFault::MatchFalse, 0) << QString(strings::UPLOAD_MISMATCH);
    QTest::newRow("stops reading")
        << fault_plan(SmpFault::StopReading, 2) << QString(strings::UPLOAD_STOPPED_ACCEPTING);
    QTest::newRow("hangs up") << fault_plan(SmpFault::HangUp, 2) << QString(strings::UPLOAD_CONNECTION_LOST);
}

}  // namespace ostravel::test
