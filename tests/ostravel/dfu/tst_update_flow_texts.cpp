// What an update says of itself: its long and short progress texts in every state, the
// countdown of the mandatory wait, the question on closing over it, and the line of its report.

#include "ostravel/dfu/flow.h"
#include "flow_fixtures.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::dfu;
using namespace ostravel::test;

namespace {

const std::vector<BoardSeen> NONE;

// The points at which brought() can stop. Entering to Done follow the order in which a flow passes
// them, while Failed branches off right after Entering. AppAt51 and NetAt0 carry the percentage
// that the texts show there.
enum class Reach { Entering, Watching, AppAt51, NetAt0, Flashing, Replug, Done, Failed };

// A flow of `rig` brought to `reach`.
std::shared_ptr<UpdateFlow> brought(FlowRig& rig, Reach reach)
{
    // From here the flow is driven through one stage after another, returning as soon as the
    // wanted one is reached. A later stage therefore relies on all the steps before it, and their
    // order must not change.
    auto flow = rig.make();
    if (reach == Reach::Entering)
        return flow;
    // This branch has to come before rig.enter(), because a refusal can only answer the command
    // while it is still pending.
    if (reach == Reach::Failed) {
        rig.worker->answer({}, "ERROR");
        flow->step(NONE);
        return flow;
    }
    rig.enter(*flow);
    if (reach == Reach::Watching)
        return flow;
    rig.ports.push_back(dfu_port(DFU_DEVICE, KEY));
    flow->step(NONE);
    // No step follows before the return, so the 51% in the texts shows that the offset is read
    // from the upload when the text is asked for: 512 of 1000 is 51.2%, rounded down.
    rig.uploads.back()->at = 512;  // of 1000 bytes
    if (reach == Reach::AppAt51)
        return flow;
    // The step after this starts the second upload, so uploads.back() below means the network
    // core's upload and no longer this one.
    rig.uploads.back()->complete();
    flow->step(NONE);
    if (reach == Reach::NetAt0)
        return flow;
    rig.uploads.back()->complete();
    flow->step(NONE);
    if (reach == Reach::Flashing)
        return flow;
    // This takes the flow beyond the mandatory wait but gives it no board to judge, so it is left
    // waiting for the return.
    rig.end_flash_wait(*flow);
    if (reach == Reach::Replug)
        return flow;
    // A board with the flow's own key is back, and this single step finishes the update.
    flow->step({seen(KEY, "2.0")});
    return flow;
}

}  // namespace

// The macro needs global scope, so it stands after the unnamed namespace, whose names are still
// visible here.
Q_DECLARE_METATYPE(Reach)

class TestUpdateFlowTexts : public QObject
{
    Q_OBJECT
private slots:
    // The long text is absent once the flow is over, since the report takes its place. The short
    // one exists in every state, including done and failed.
    void each_state_has_its_texts_data()
    {
        QTest::addColumn<Reach>("reach");
        QTest::addColumn<std::optional<QString>>("progress");
        QTest::addColumn<QString>("brief");
        using P = std::optional<QString>;
        QTest::newRow("entering") << Reach::Entering << P("Firmware update: putting the board into DFU mode…")
                                  << "entering DFU mode…";
        QTest::newRow("watching")
            << Reach::Watching
            << P("Firmware update: waiting for the board to appear in DFU mode… Do not touch the USB cable.")
            << "waiting for DFU mode…";
        QTest::newRow("application core, rounded down")
            << Reach::AppAt51 << P("Firmware update: writing the application core — 51%. Do not touch the USB cable.")
            << "writing the application core — 51%";
        QTest::newRow("network core")
            << Reach::NetAt0 << P("Firmware update: writing the network core — 0%. Do not touch the USB cable.")
            << "writing the network core — 0%";
        // The clock has not moved since the wait began, so the full 45 s are left.
        QTest::newRow("flashing")
            << Reach::Flashing
            << P("Firmware update: the board is storing the new firmware (45s). Do not touch the USB cable.")
            << "storing the firmware (45 s)";
        QTest::newRow("returning, before its first step")
            << Reach::Replug << P(strings::UPDATE_REPLUG) << QString(strings::UPDATE_BRIEF_REPLUG);
        QTest::newRow("done") << Reach::Done << P() << "update done";
        QTest::newRow("failed") << Reach::Failed << P() << "⚠ update failed";
    }
    void each_state_has_its_texts()
    {
        QFETCH(Reach, reach);
        QFETCH(std::optional<QString>, progress);
        QFETCH(QString, brief);
        FlowRig rig;
        const auto flow = brought(rig, reach);
        QCOMPARE(flow->progress(), progress);
        QCOMPARE(flow->brief(), brief);
    }

    // Exact halves go to the even neighbour: 2.5 shows 2 but 3.5 shows 4, and 0.5 shows 0. Other
    // values go to the nearest whole number, and a negative remainder is held at 0.
    void the_countdown_rounds_half_to_even_and_stops_at_zero_data()
    {
        QTest::addColumn<double>("left");
        QTest::addColumn<int>("shown");
        QTest::newRow("2.5 s") << 2.5 << 2;
        QTest::newRow("3.5 s") << 3.5 << 4;
        QTest::newRow("44.6 s") << 44.6 << 45;
        QTest::newRow("0.5 s") << 0.5 << 0;
        QTest::newRow("at the deadline") << 0.0 << 0;
        QTest::newRow("past the deadline, not yet stepped") << -3.0 << 0;
    }
    void the_countdown_rounds_half_to_even_and_stops_at_zero()
    {
        QFETCH(double, left);
        QFETCH(int, shown);
        FlowRig rig;
        const auto flow = brought(rig, Reach::Flashing);
        // The clock is put where `left` seconds remain; for 2.5 it moves on by 42.5. No step
        // follows, so the flow is still in its wait even at or past the deadline, and the text
        // must cope with that.
        rig.now += FLASH_WAIT_SECONDS - left;
        QCOMPARE(*flow->progress(), strings::fill(strings::UPDATE_STORING, {{"remaining", QString::number(shown)}}));
        QCOMPARE(flow->brief(), strings::fill(strings::UPDATE_BRIEF_STORING, {{"remaining", QString::number(shown)}}));
    }

    // With zero bytes in total there is no fraction to compute, so the percentage must be 0
    // without dividing by the total. An empty file still counts as readable and its upload starts.
    void an_empty_image_shows_zero_percent()
    {
        FlowRig rig;
        // The file is emptied before the flow is made, because the flow reads it during
        // construction.
        FlowRig::write(rig.app_path, QByteArray());
        const auto flow = rig.make(rig.recovery_options());
        QCOMPARE(flow->brief(), QString("writing the application core — 0%"));
    }

    // The first paragraph depends on the state and on whether the board has a name; an empty name
    // is treated like none. Waiting for the return has a sentence of its own, and a finished flow
    // asks nothing.
    void the_question_on_closing_data()
    {
        QTest::addColumn<Reach>("reach");
        QTest::addColumn<std::optional<QString>>("board");
        QTest::addColumn<std::optional<QString>>("first");  // the first paragraph; absent: no question
        using P = std::optional<QString>;
        QTest::newRow("running, named") << Reach::AppAt51 << P("Desk (SER1)")
                                        << P("A firmware update of Desk (SER1) is still running.");
        QTest::newRow("running, no name") << Reach::Entering << P() << P("A firmware update is still running.");
        QTest::newRow("running, empty name") << Reach::Flashing << P("") << P("A firmware update is still running.");
        // The name looks like a placeholder itself and must come out letter for letter, so text
        // already filled in may not be searched for placeholders again.
        QTest::newRow("a name holding braces is not filled again")
            << Reach::Watching << P("{of}") << P("A firmware update of {of} is still running.");
        QTest::newRow("returning") << Reach::Replug << P("Desk (SER1)")
                                   << P("A firmware update of Desk (SER1) is waiting for its board to come back.");
        QTest::newRow("done") << Reach::Done << P("Desk") << P();
        QTest::newRow("failed") << Reach::Failed << P("Desk") << P();
    }
    void the_question_on_closing()
    {
        QFETCH(Reach, reach);
        QFETCH(std::optional<QString>, board);
        QFETCH(std::optional<QString>, first);
        FlowRig rig;
        const auto warning = brought(rig, reach)->abandon_warning(board);
        QCOMPARE(warning.has_value(), first.has_value());
        if (!warning)
            return;
        const QStringList paragraphs = warning->split("\n\n");
        QCOMPARE(paragraphs.size(), 2);
        QCOMPARE(paragraphs[0], *first);
        // The second paragraph is compared with the raw template, so it must not contain a
        // placeholder. Both templates need the blank line that separates their two paragraphs.
        const QString template_text = reach == Reach::Replug ? ABANDON_RETURN_WARNING : ABANDON_UPDATE_WARNING;
        QCOMPARE(paragraphs[1], template_text.split("\n\n")[1]);
    }

    // A failure line is built from the message, then the board line after a dash, then the
    // recovery, and ends in one period. An empty part takes its dash or its lead-in words with it.
    void a_report_shows_as_one_line_data()
    {
        QTest::addColumn<UpdateReport>("report");
        QTest::addColumn<QString>("line");
        QTest::newRow("success") << UpdateReport{true, "The board is back and reports firmware 2.0", "", std::nullopt}
                                 << "Firmware update: done. The board is back and reports firmware 2.0";
        QTest::newRow("success, trailing blanks dropped")
            << UpdateReport{true, "Back. \n ", "", std::nullopt} << "Firmware update: done. Back.";
        // Nothing follows "done.", and the blank that would come before a message is dropped too.
        QTest::newRow("success, empty message") << UpdateReport{true, "", "", std::nullopt} << "Firmware update: done.";
        QTest::newRow("not back, with board and recovery")
            << UpdateReport{false, strings::UPDATE_NOT_BACK, strings::UPDATE_NOT_VERIFIED, QString(PUSHBUTTON_RECOVERY)}
            << QString("⚠ Firmware update failed: ") + strings::UPDATE_NOT_BACK + " — " + strings::UPDATE_NOT_VERIFIED
                   + ". To recover: " + PUSHBUTTON_RECOVERY + ".";
        QTest::newRow("periods at the end collapse into one")
            << UpdateReport{false, "it broke...", "", std::nullopt} << "⚠ Firmware update failed: it broke.";
        // The recovery is present but empty here, and must read the same as an absent one.
        QTest::newRow("empty recovery says nothing")
            << UpdateReport{false, "it broke", "left alone", QString()} << "⚠ Firmware update failed: it broke — left alone.";
        QTest::newRow("recovery without a board line")
            << UpdateReport{false, "it broke", "", QString("try again")}
            << "⚠ Firmware update failed: it broke. To recover: try again.";
        // All three parts hold names in braces. Filling them in one after another could replace
        // text inside a part already inserted, so they have to go in literally.
        QTest::newRow("placeholders in the message stay as they are")
            << UpdateReport{false, "{board} {line}", "{recovery}", QString("{line}")}
            << "⚠ Firmware update failed: {board} {line} — {recovery}. To recover: {line}.";
    }
    void a_report_shows_as_one_line()
    {
        QFETCH(UpdateReport, report);
        QFETCH(QString, line);
        QCOMPARE(report.display(), line);
    }

    void reports_are_equal_only_when_every_field_is()
    {
        const UpdateReport a{false, "m", "b", QString("r")};
        QVERIFY(a == (UpdateReport{false, "m", "b", QString("r")}));
        // An absent recovery and a present one make two reports unequal, even though display()
        // prints an absent and an empty one alike.
        QVERIFY(a != (UpdateReport{false, "m", "b", std::nullopt}));
        QVERIFY(a != (UpdateReport{false, "m", "b", QString("s")}));
        QVERIFY(a != (UpdateReport{true, "m", "b", QString("r")}));
    }
};

QTEST_GUILESS_MAIN(TestUpdateFlowTexts)
#include "tst_update_flow_texts.moc"
