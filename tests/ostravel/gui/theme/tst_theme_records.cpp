/*
 * Pins the contents of the theme records and token tables, and checks the functions that read
 * them. Record tests fetch a theme with theme_for and inspect it without putting it in force. The
 * colour tests call apply first, because colour and state_colour answer for the active theme,
 * which stays in force from one test to the next. The last test counts events to show when style
 * really sets a sheet.
 */
#include "ostravel/gui/theme/theme.h"

#include <QWidget>
#include <QtTest>

#include <stdexcept>

using namespace ostravel::theme;

namespace {

// Counts the style sheets a widget is given: each one reaches it as a StyleChange event.
class StyleChanges : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        // Returning false lets the event go on to the widget, so counting does not change how it
        // is styled.
        return false;
    }
};

// Keeps the order of the table, so comparing two results checks the order of the keys as well as
// their names.
QStringList keys_of(const NamedTexts& table)
{
    QStringList keys;
    for (const auto& entry : table)
        keys << entry.first;
    return keys;
}

}  // namespace

class TestThemeRecords : public QObject
{
    Q_OBJECT
private slots:
    void themes_in_order_under_their_keys()
    {
        const auto& all = themes();
        QCOMPARE(all.size(), size_t(3));
        QStringList keys, labels;
        for (const Theme& t : all) {
            keys << t.key;
            labels << t.label;
            // Compares addresses: theme_for must hand out the record held in themes() itself, not
            // an equal copy.
            QCOMPARE(&theme_for(t.key), &t);
        }
        QCOMPARE(keys, (QStringList{"native", "mqt", "mqt-light"}));
        QCOMPARE(labels, (QStringList{"Native", "MQT", "MQT Light"}));
        // Keys are matched with their case. "MQT" is a label, while the key is "mqt", so the
        // lookup throws.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, theme_for("MQT"));
    }

    // What a custom theme would override is empty or unset here. The colours table is still
    // filled, so colour() has an answer under this theme too, such as #4a4a4a for "muted".
    void native_record_keeps_the_platform_look()
    {
        const Theme& native = theme_for("native");
        QCOMPARE(native.colors, NATIVE_COLORS());
        QVERIFY(native.states.empty());
        QVERIFY(native.qss.isEmpty());
        QVERIFY(!native.palette);
        QVERIFY(!native.base_style);
        QVERIFY(!native.font_family);
        QCOMPARE(native.chrome, "native");
        QVERIFY(!native.animated);
        QVERIFY(!native.watermark);
    }

    void custom_records_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("muted");
        QTest::addColumn<int>("state_count");
        // The dark theme colours two states more than the light one. The rows of state_colours
        // show which: "unresponsive" and "unavailable" have a colour in mqt and fall back to the
        // caller's in mqt-light.
        QTest::newRow("dark") << "mqt" << "#262626" << "#9aa1ab" << 7;
        QTest::newRow("light") << "mqt-light" << "#f4f5f7" << "#57606a" << 5;
    }
    void custom_records()
    {
        QFETCH(QString, key);
        QFETCH(QString, window);
        QFETCH(QString, muted);
        QFETCH(int, state_count);
        const Theme& t = theme_for(key);
        QCOMPARE(t.base_style, QString("Fusion"));
        QCOMPARE(t.font_family, QString("Inter"));
        QCOMPARE(t.chrome, "custom");
        QVERIFY(t.animated);
        QVERIFY(t.watermark);
        QVERIFY(t.palette);
        QCOMPARE(lookup(*t.palette, "Window"), window);
        QCOMPARE(lookup(t.colors, "muted"), muted);
        // With the same keys in every colours table, a key that works under one theme cannot throw
        // under another.
        QCOMPARE(keys_of(t.colors), keys_of(NATIVE_COLORS()));
        QCOMPARE(int(t.states.size()), state_count);
        // Finds the window colour written out in the finished sheet, for example "background:
        // #262626;" for the dark theme.
        QVERIFY(t.qss.contains("background: " + window + ";"));
    }

    void token_tables_share_keys_and_end_with_window_bg()
    {
        const QStringList dark = keys_of(MQT_TOKENS());
        QCOMPARE(dark.size(), 27);
        // Both tables must list the same names in the same order, so a token added to one has to
        // be added to the other at the same place.
        QCOMPARE(dark, keys_of(MQT_LIGHT_TOKENS()));
        QCOMPARE(dark.first(), "window");
        QCOMPARE(dark.last(), "window_bg");
        QCOMPARE(lookup(MQT_TOKENS(), "window_bg"), QString("#262626"));
        QCOMPARE(lookup(MQT_LIGHT_TOKENS(), "window_bg"), QString("#f4f5f7"));
    }

    // Colours are listed by position, in the order of the roles that the test checks: the first is
    // Window, the eighth Highlight (#2582fc in both themes) and the last PlaceholderText.
    void palette_from_tables_data()
    {
        QTest::addColumn<NamedTexts>("tokens");
        QTest::addColumn<QStringList>("colours");
        QTest::newRow("dark") << MQT_TOKENS()
                              << QStringList{"#262626", "#e8eaed", "#1f1f1f", "#2f2f2f",
                                             "#e8eaed", "#343434", "#e8eaed", "#2582fc",
                                             "#ffffff", "#2f2f2f", "#e8eaed", "#6b7178"};
        QTest::newRow("light") << MQT_LIGHT_TOKENS()
                               << QStringList{"#f4f5f7", "#24292f", "#ffffff", "#ffffff",
                                              "#24292f", "#ffffff", "#24292f", "#2582fc",
                                              "#ffffff", "#ffffff", "#24292f", "#a3aab3"};
    }
    void palette_from_tables()
    {
        QFETCH(NamedTexts, tokens);
        QFETCH(QStringList, colours);
        const NamedTexts palette = _palette_from(tokens);
        // The role names and their order are settled first, since the colours below are compared
        // by position alone.
        QCOMPARE(keys_of(palette),
                 (QStringList{"Window", "WindowText", "Base", "AlternateBase", "Text", "Button",
                              "ButtonText", "Highlight", "HighlightedText", "ToolTipBase",
                              "ToolTipText", "PlaceholderText"}));
        QStringList got;
        for (const auto& entry : palette)
            got << entry.second;
        QCOMPARE(got, colours);
    }

    // A missing token must stop the palette from being built, not leave a role with an empty
    // colour. The token removed has to exist in the table, because erasing end() is undefined.
    void palette_from_a_table_missing_a_token_fails()
    {
        NamedTexts tokens = MQT_TOKENS();
        tokens.erase(std::find_if(tokens.begin(), tokens.end(),
                                  [](const auto& e) { return e.first == "disabled"; }));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, _palette_from(tokens));
    }

    void colours_of_the_active_theme_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("native muted") << "native" << "muted" << "#4a4a4a";
        QTest::newRow("mqt muted") << "mqt" << "muted" << "#9aa1ab";
        QTest::newRow("light unread") << "mqt-light" << "unread" << "#c4c9cf";
        QTest::newRow("mqt joined") << "mqt" << "joined" << "#4795ff";
    }
    void colours_of_the_active_theme()
    {
        QFETCH(QString, theme);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        apply(theme);
        QCOMPARE(colour(key), expected);
    }

    // colour() must throw for "accent" under every theme, native included, so that a wrong key
    // shows up at once. The rows come from themes(), so a theme added there is covered without an
    // edit here.
    void tokens_are_not_semantic_colours_data()
    {
        QTest::addColumn<QString>("theme");
        for (const Theme& t : themes())
            QTest::newRow(qPrintable(t.key)) << t.key;
    }
    void tokens_are_not_semantic_colours()
    {
        QFETCH(QString, theme);
        apply(theme);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, colour("accent"));
    }

    // #010203 is the fallback that the test passes in, and a row expecting it shows that the theme
    // has no colour for that state. Native has no states at all, so a real state and a made-up one
    // both end there.
    void state_colours_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("expected");
        QTest::newRow("native connected") << "native" << "connected" << "#010203";
        QTest::newRow("native unknown") << "native" << "nonsense" << "#010203";
        QTest::newRow("mqt connected") << "mqt" << "connected" << "#35c76a";
        QTest::newRow("mqt unresponsive") << "mqt" << "unresponsive" << "#ff6b66";
        QTest::newRow("mqt unavailable") << "mqt" << "unavailable" << "#ff6b66";
        QTest::newRow("mqt dfu") << "mqt" << "in DFU mode" << "#f0a63a";
        QTest::newRow("light unresponsive") << "mqt-light" << "unresponsive" << "#010203";
        QTest::newRow("light unavailable") << "mqt-light" << "unavailable" << "#010203";
        QTest::newRow("light disconnected") << "mqt-light" << "disconnected" << "#6b7078";
    }
    void state_colours()
    {
        QFETCH(QString, theme);
        QFETCH(QString, state);
        QFETCH(QString, expected);
        apply(theme);
        QCOMPARE(state_colour(state, "#010203"), expected);
    }

    void style_sets_only_a_changed_sheet_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("sets");
        QTest::newRow("same text twice") << "" << QStringList{"color: red;", "color: red;"} << 1;
        QTest::newRow("empty on none") << "" << QStringList{""} << 0;
        QTest::newRow("unchanged") << "color: red;" << QStringList{"color: red;"} << 0;
        // Going back to no sheet counts as a change too: none to red, red to blue and blue to none
        // make three.
        QTest::newRow("each change") << "" << QStringList{"color: red;", "color: blue;", ""} << 3;
    }
    void style_sets_only_a_changed_sheet()
    {
        QFETCH(QString, initial);
        QFETCH(QStringList, calls);
        QFETCH(int, sets);
        QWidget widget;
        // The first sheet goes on before the filter is installed, so its own event is not counted.
        widget.setStyleSheet(initial);
        // A polished widget takes a new sheet at once, with one StyleChange event.
        widget.ensurePolished();
        StyleChanges changes;
        widget.installEventFilter(&changes);
        for (const QString& css : calls)
            style(&widget, css);
        QCOMPARE(changes.count, sets);
        // The last text must be in place even when nothing was set, as in the unchanged row with
        // its count of 0.
        QCOMPARE(widget.styleSheet(), calls.last());
    }
};

QTEST_MAIN(TestThemeRecords)
#include "tst_theme_records.moc"
