// The widest panel size holds a real board panel, with both its settings forms and in either
// role, while any of the longest texts a board can make it show stands in its place: every
// signal word, version flag, USB ID line and firmware-update brief, with the longest firmware
// version and the start reason beside them. Each text is tried in turn with the longest of the
// others, so a candidate left out of the measure shows up as a panel that does not fit.

#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/forms/listener_form.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/panel/tables.h"
#include "ostravel/gui/panel/widest.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/flow.h"
#include "ostravel/status/usb_texts.h"
#include "ostravel/strings.h"
#include "support/device_rows.h"

#include <QLabel>
#include <QLayout>
#include <QtTest>

#include <map>

using namespace ostravel;
using strings::fill;

namespace {

const QString KEY = QStringLiteral("A1B2C3");

QString text(const char* catalogued)
{
    return QString::fromUtf8(catalogued);
}

// Every text each place can show at its longest, by the object name of its label.
std::map<QString, QStringList> candidates()
{
    QStringList words;
    for (const auto& [number, style] : panel::SIGNAL_STYLE())
        words << style.word;
    for (const auto& [number, style] : panel::SINK_SIGNAL_STYLE())
        words << style.word;
    words << text(strings::NOT_CONFIGURED) << text(strings::NO_ANSWER_LINES) << panel::UNSEEN_SIGNAL()
          << panel::NOT_READ_SIGNAL() << panel::NOT_JOINED_SIGNAL();

    QStringList flags;
    for (const char* word : {strings::FLAG_UNREADABLE, strings::FLAG_OLDER})
        flags << fill(text(strings::VERSION_FLAG), {{"word", text(word)}});

    BoardStatus unread;
    BoardStatus changed;
    const UsbIds most{0xFFFF, 0xFFFF};
    changed.usb_id.answered(format_usb_id(most), {});
    changed.usb_ids = most;
    const QStringList usb{describe_usb_id(versions::Firmware(), &unread),
                          describe_usb_id(versions::Firmware(), &changed)};

    QStringList briefs{text(strings::UPDATE_BRIEF_ENTERING), text(strings::UPDATE_BRIEF_WATCHING),
                       fill(text(strings::UPDATE_BRIEF_STORING), {{"remaining", "45"}}),
                       text(strings::UPDATE_BRIEF_STILL_IN_DFU), text(strings::UPDATE_BRIEF_REPLUG),
                       text(strings::UPDATE_BRIEF_DONE), text(strings::UPDATE_BRIEF_FAILED)};
    for (const char* core : {strings::UPDATE_APP_SLOT, strings::UPDATE_NET_SLOT})
        briefs << fill(text(strings::UPDATE_BRIEF_WRITING), {{"core", text(core)}, {"percent", "100"}});

    return {{QStringLiteral("signalWord"), words},
            {QStringLiteral("versionFlag"), flags},
            {QStringLiteral("usbIdText"), usb},
            {QStringLiteral("updateBrief"), briefs},
            {QStringLiteral("firmwareText"), {panel::WIDEST_FIRMWARE_SAMPLE()}},
            {QStringLiteral("startReason"),
             {fill(text(strings::START_BLOCKED), {{"reason", text(strings::SETTINGS_BEING_READ)}})}}};
}

QString longest(const QStringList& texts)
{
    QString best;
    for (const QString& candidate : texts) {
        if (candidate.toUcs4().size() > best.toUcs4().size())
            best = candidate;
    }
    return best;
}

// Shows `shown` in the place named `place`.
void show_in(BoardPanel& panel, const QString& place, const QString& shown)
{
    if (place == QLatin1String("updateBrief")) {
        panel._show_update_brief(shown, shown, true);
        return;
    }
    auto* label = panel.findChild<QLabel*>(place);
    QVERIFY2(label, qPrintable(place));
    label->setText(shown);
    label->show();
}

}  // namespace

class TestPanelWidest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        theme::apply(QStringLiteral("mqt"));
        _widest = panel::widest_panel_size();
    }

    void a_panel_with_the_longest_texts_fits_data()
    {
        QTest::addColumn<bool>("listener");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("shown");
        for (const auto& [place, texts] : candidates()) {
            for (const QString& shown : texts) {
                for (const bool listener : {false, true})
                    QTest::addRow("%s, %s: %s", listener ? "sink" : "source", qPrintable(place), qPrintable(shown))
                        << listener << place << shown;
            }
        }
    }
    void a_panel_with_the_longest_texts_fits()
    {
        QFETCH(bool, listener);
        QFETCH(QString, place);
        QFETCH(QString, shown);
        BoardPanel panel(KEY);
        panel.attach_settings(new forms::ConfigDialog(KEY));
        panel.attach_listener_settings(new forms::ListenerForm(KEY));
        test::RowSpec spec;
        spec.key = KEY;
        spec.listener = listener;
        panel.update_from(test::device_row(spec));
        for (const auto& [other, texts] : candidates())
            show_in(panel, other, other == place ? shown : longest(texts));
        // Counted side by side, as the window's first size means them to stand.
        for (FlowLayout* flow : panel.findChildren<FlowLayout*>())
            flow->unwrapped = true;
        for (QWidget* widget : panel.findChildren<QWidget*>())
            widget->updateGeometry();
        for (QLayout* layout : panel.findChildren<QLayout*>())
            layout->invalidate();

        const QSize needed = panel.minimumSizeHint();
        QVERIFY2(needed.width() <= _widest.width() && needed.height() <= _widest.height(),
                 qPrintable(QStringLiteral("%1x%2 needed, %3x%4 measured")
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(_widest.width())
                                .arg(_widest.height())));
        if (place == QLatin1String("updateBrief")) {
            // Drawn whole, not cut short, at the bound the widest brief sets.
            QCOMPARE(panel.update_brief_drawn(), shown);
        }
    }

private:
    QSize _widest;
};

QTEST_MAIN(TestPanelWidest)
#include "tst_panel_widest.moc"
