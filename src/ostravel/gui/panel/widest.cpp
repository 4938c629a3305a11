/*
 * Sizes the board panel from its texts, without a board. Several functions gather the wordings one
 * line can show, fill in their placeholders with long sample values and let longest_text choose
 * among them. BoardPanelProbe then puts the winners into a real BoardPanel and reads its minimum
 * size for each role, and widest_panel_size hands the result on. Because the choice is made by
 * character count while the panel is measured in pixels, the size is only as good as the
 * candidates listed here: a new wording for one of these lines has to be added to its function.
 */
#include "ostravel/gui/panel/widest.h"

#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/panel/tables.h"
#include "ostravel/gui/widgets/flow.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/usb_texts.h"
#include "ostravel/status/vocabulary.h"
#include "ostravel/strings.h"
#include "ostravel/versions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QLayout>

#include <algorithm>

namespace ostravel::panel {

namespace {

QString text(const char* catalogued)
{
    return QString::fromUtf8(catalogued);
}

}  // namespace

QString longest_text(const QStringList& candidates)
{
    QString best;
    // Below any real length, so the first candidate is taken even when it is empty. An empty list
    // leaves a null string.
    qsizetype best_length = -1;
    for (const QString& candidate : candidates) {
        const qsizetype length = code_point_count(candidate);
        // Strictly greater, which keeps the earlier of equals: "ab", "cd", "xyz" have lengths 2, 2
        // and 3, so the choice goes from "ab" straight to "xyz".
        if (length > best_length) {
            best = candidate;
            best_length = length;
        }
    }
    return best;
}

QLabel* _box_caption(const QString& caption)
{
    // The caller has to place the label in a parented widget or delete it.
    auto* label = new QLabel(caption);
    label->setObjectName(QStringLiteral("boxCaption"));
    return label;
}

int _widest_caption(const QStringList& texts)
{
    // Never shown; it only lends its font metrics, which requires a QApplication to exist.
    const QLabel probe;
    int widest = 0;
    for (const QString& caption : texts)
        widest = std::max(widest, probe.fontMetrics().horizontalAdvance(caption));
    // A widest advance of 70 gives 78, and an empty list gives 8.
    return widest + 8;
}

QString widest_signal_word()
{
    QStringList candidates;
    for (const auto& [number, style] : SIGNAL_STYLE())
        candidates << style.word;
    for (const auto& [number, style] : SINK_SIGNAL_STYLE())
        candidates << style.word;
    // These words stand in neither table, so the loops above cannot find them.
    candidates << text(NOT_CONFIGURED) << text(NO_ANSWER_LINES) << UNSEEN_SIGNAL() << NOT_READ_SIGNAL()
               << NOT_JOINED_SIGNAL();
    return longest_text(candidates);
}

QString widest_usb_id_line()
{
    const BoardStatus unread;
    BoardStatus changed;
    // The largest values 16 bits can hold. The text and the raw pair are both set from them, so
    // the two parts of the status agree.
    const UsbIds most{0xFFFF, 0xFFFF};
    changed.usb_id.answered(format_usb_id(most), {});
    changed.usb_ids = most;
    return longest_text({describe_usb_id(versions::Firmware(), &unread), describe_usb_id(versions::Firmware(), &changed)});
}

QString widest_version_flag()
{
    QStringList words;
    // A sample that earns no flag adds no word; if neither did, the placeholder would be filled
    // with an empty string.
    for (const char* sample : {"not-a-version", "0.0.1"}) {
        if (const auto flag = versions::flag_reason(QString::fromLatin1(sample)))
            words << flag->flag;
    }
    return strings::fill(text(strings::VERSION_FLAG), {{QStringLiteral("word"), longest_text(words)}});
}

QString widest_update_brief()
{
    using strings::fill;
    // Used for both slots, whose names may differ in length. 100 is the longest a percentage gets.
    const auto writing = [](const char* core) {
        return fill(text(strings::UPDATE_BRIEF_WRITING),
                    {{QStringLiteral("core"), text(core)}, {QStringLiteral("percent"), QStringLiteral("100")}});
    };
    // Only the length of "45" matters: any other two-digit number would count the same.
    return longest_text({text(strings::UPDATE_BRIEF_ENTERING), text(strings::UPDATE_BRIEF_WATCHING),
                    writing(strings::UPDATE_APP_SLOT), writing(strings::UPDATE_NET_SLOT),
                    fill(text(strings::UPDATE_BRIEF_STORING), {{QStringLiteral("remaining"), QStringLiteral("45")}}),
                    text(strings::UPDATE_BRIEF_STILL_IN_DFU), text(strings::UPDATE_BRIEF_REPLUG),
                    text(strings::UPDATE_BRIEF_DONE), text(strings::UPDATE_BRIEF_FAILED)});
}

}  // namespace ostravel::panel

// Fills a throw-away panel with the widest texts and measures it in both roles.
class BoardPanelProbe
{
public:
    static QSize measure()
    {
        using namespace ostravel::panel;
        // The probe has no parent, so a return added before deleteLater below would leave it
        // allocated.
        auto* probe = new BoardPanel(QStringLiteral("probe"));
        probe->attach_settings(new ostravel::forms::ConfigDialog(QStringLiteral("probe")));

        probe->_signal_word->setText(widest_signal_word());
        probe->_version_flag->setText(widest_version_flag());
        // A layout gives hidden widgets no room, so the flag must count as shown. With its panel
        // never shown, nothing appears on screen.
        probe->_version_flag->show();
        probe->_usb_id->setText(widest_usb_id_line());
        probe->_firmware->setText(WIDEST_FIRMWARE_SAMPLE());
        probe->_show_update_brief(widest_update_brief(), QString(), true);
        probe->_start_reason->setText(
            ostravel::strings::fill(QString::fromUtf8(ostravel::strings::START_BLOCKED),
                                    {{QStringLiteral("reason"), QString::fromUtf8(ostravel::strings::SETTINGS_BEING_READ)}}));
        probe->_start_reason->show();
        // Counted side by side: the widest the facts can stand.
        for (FlowLayout* flow : probe->findChildren<FlowLayout*>())
            flow->unwrapped = true;

        // A control that belongs to one role must be in one of these lists, or it is measured in
        // both passes.
        const QWidgetList source_only{probe->_broadcast_name_caption, probe->_broadcast_name, probe->_start,
                                      probe->_stop, probe->_mode_caption, probe->_mode};
        const QWidgetList sink_only{probe->_scan,   probe->_found,      probe->_exact,  probe->_sink_code_caption,
                                    probe->_sink_code, probe->_sink_start, probe->_sink_stop, probe->_explore,
                                    probe->_stream_caption, probe->_stream};
        QSize widest;
        for (const bool sink : {false, true}) {
            for (QWidget* widget : source_only)
                widget->setVisible(!sink);
            for (QWidget* widget : sink_only)
                widget->setVisible(sink);
            // Every cached measure, not only the page layout's: a row and a box keep the size they
            // measured for the other role until they are invalidated themselves, and a probe that is
            // never shown is never laid out to clear them.
            for (QWidget* widget : probe->findChildren<QWidget*>())
                widget->updateGeometry();
            for (QLayout* layout : probe->findChildren<QLayout*>())
                layout->invalidate();
            probe->layout()->invalidate();
            // Width and height grow separately: 400 x 300 for one role and 380 x 340 for the other
            // give 400 x 340. The starting QSize is -1 x -1, so the first pass replaces it.
            widest = widest.expandedTo(probe->minimumSizeHint());
        }
        probe->deleteLater();
        return widest;
    }
};

namespace ostravel::panel {

QSize widest_panel_size()
{
    return BoardPanelProbe::measure();
}

}  // namespace ostravel::panel
