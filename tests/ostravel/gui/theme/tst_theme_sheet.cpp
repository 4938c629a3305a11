/*
 * Checks the theme style sheets at three stages: the brace formatter, the names used in the
 * template, and the finished sheet of a theme. Short texts go straight through format_sheet; the
 * placeholders in CARD_QSS are compared by name with MQT_TOKENS; the qss of theme_for is cut up by
 * rules_of and compared with the expected selectors and with sample declarations. The sample rows
 * address a rule by its position in expected_selectors, counted from 1, so adding, dropping or
 * moving a selector shifts the numbers behind it and both places have to change together.
 */
#include "ostravel/gui/theme/theme.h"

#include <QRegularExpression>
#include <QtTest>

#include <stdexcept>

using namespace ostravel::theme;

namespace {

// One rule with its whitespace evened out, so that comparisons do not depend on how the template
// is indented or wrapped.
struct Rule {
    QString selector;
    QStringList declarations;
};

// Splits a formatted sheet into its rules; a brace inside a rule's body (a leftover
// placeholder or doubled brace) makes the split fail the test.
std::vector<Rule> rules_of(const QString& sheet)
{
    // A sheet that does not split cleanly yields an empty list, not the rules found so far.
    // Callers notice because they go on to compare the selectors or their count.
    std::vector<Rule> rules;
    const QStringList chunks = sheet.split(u'}');
    // A chunk ends at each closing brace, so the last chunk is what follows the final brace and is
    // not a rule: "a { x; } b { y; }" gives three chunks and two rules.
    for (qsizetype i = 0; i + 1 < chunks.size(); ++i) {
        const QStringList parts = chunks[i].split(u'{');
        // Exactly one opening brace gives two parts. A chunk without one gives a single part, and
        // a second one inside the body gives three.
        if (parts.size() != 2)
            return {};
        // simplified() also turns line breaks into single spaces, so a selector list written over
        // several lines matches its one-line form in expected_selectors.
        Rule rule{parts[0].simplified(), {}};
        for (const QString& d : parts[1].split(u';', Qt::SkipEmptyParts)) {
            // SkipEmptyParts drops empty pieces but keeps the whitespace between the last
            // semicolon and the closing brace, which would otherwise count as a declaration.
            if (!d.trimmed().isEmpty())
                rule.declarations << d.simplified() + u';';
        }
        rules.push_back(rule);
    }
    // Text after the final brace would be a rule that was never closed; only whitespace may stand
    // there.
    if (!chunks.last().trimmed().isEmpty())
        return {};
    return rules;
}

// The styling contract with the rest of the window: every selector, in the order that decides
// which of two equally specific rules wins.
const QStringList& expected_selectors()
{
    // Positions count from 1 where the value rows use them: "BoardPanel" is rule 6, the plain
    // danger button 39, "QLineEdit, QComboBox" 50.
    static const QStringList selectors = {
        "QMainWindow, QDialog, QMessageBox, QInputDialog", "QLabel", "QCheckBox", "QScrollArea",
        "QWidget#boardArea", "BoardPanel", "BoardPanel[offline=\"true\"]",
        "QFrame#deviceBox, QFrame#roleBox",
        "BoardPanel[offline=\"true\"] QFrame#deviceBox, BoardPanel[offline=\"true\"] QFrame#roleBox",
        "QLabel#boxCaption", "BoardPanel QDialog", "QLabel#pageTitle", "QWidget#sidebar",
        "QWidget#sidebarBody", "QScrollArea#sidebarScroll", "QScrollArea#sidebarScroll > QWidget",
        "QScrollArea#sidebarScroll > QWidget > QWidget", "QScrollArea#detailScroll",
        "QScrollArea#detailScroll > QWidget", "QScrollArea#detailScroll > QWidget > QWidget",
        "QLabel#sidebarHeading", "SidebarEntry", "SidebarEntry:hover", "SidebarEntry:focus",
        "SidebarEntry[selected=\"true\"]", "SidebarEntry QLabel#sidebarName",
        "SidebarEntry QLabel#sidebarSummary", "QWidget#statusChip", "QWidget#trafficStrip",
        "QStatusBar#statusBar", "QStatusBar#statusBar::item", "QStatusBar#statusBar QLabel",
        "QStatusBar#statusBar QToolButton", "QStatusBar#statusBar QToolButton:hover",
        "QSplitter#pageSplit::handle", "QSplitter#pageSplit::handle:vertical",
        "QWidget#trafficStrip QPlainTextEdit#trafficView", "QWidget#trafficStrip QCheckBox",
        "QPushButton[danger=\"true\"]", "QPushButton[danger=\"true\"]:hover",
        "QPushButton[danger=\"true\"]:disabled", "QPushButton", "QPushButton:hover",
        "QPushButton:pressed", "QPushButton:disabled", "QPushButton[accent=\"true\"]",
        "QPushButton[accent=\"true\"]:hover", "QPushButton[accent=\"true\"]:pressed",
        "QPushButton[accent=\"true\"]:disabled", "QLineEdit, QComboBox",
        "QLineEdit:focus, QComboBox:focus", "QLineEdit:disabled, QComboBox:disabled",
        "QCheckBox:disabled", "QComboBox QAbstractItemView", "QPlainTextEdit, QListWidget",
        "QMenuBar", "QMenuBar::item", "QMenuBar::item:selected", "QMenu", "QMenu::item",
        "QMenu::item:selected", "QToolTip", "QScrollBar:vertical", "QScrollBar:horizontal",
        "QScrollBar::handle", "QScrollBar::handle:vertical", "QScrollBar::handle:horizontal",
        "QScrollBar::add-line, QScrollBar::sub-line", "QScrollBar::add-page, QScrollBar::sub-page",
        "QWidget#titleBar", "QLabel#titleText",
        "QPushButton#windowMin, QPushButton#windowMax, QPushButton#windowClose",
        "QPushButton#windowMin:hover, QPushButton#windowMax:hover", "QPushButton#windowClose:hover",
        "QCheckBox::indicator", "QCheckBox::indicator:checked", "QCheckBox::indicator:disabled",
        "QCheckBox::indicator:checked:disabled", "QWidget#trafficStrip QCheckBox:disabled",
        "QComboBox::drop-down", "QComboBox::down-arrow",
    };
    return selectors;
}

// The selectors of a theme's sheet: the template's, then the theme's own rules.
QStringList selectors_of(const QString& key)
{
    // A copy: appending to it detaches it from the shared static list, which stays at its 81
    // entries for the other theme.
    QStringList selectors = expected_selectors();
    // The extra rule comes after the shared ones, so it is number 82 and leaves their numbers as
    // they are.
    if (key == "mqt")
        selectors << "QDialogButtonBox";
    return selectors;
}

}  // namespace

// Qt Test fills a table from each slot ending in _data and runs the slot of the same name once per
// row; the column names must match those given to QFETCH.
class TestThemeSheet : public QObject
{
    Q_OBJECT
private slots:
    void formats_in_one_pass_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("token") << "a {{ color: {text}; }}" << "a { color: #e8eaed; }";
        // A doubled brace stands for one literal brace, which is how the template writes the
        // braces of the style rules themselves.
        QTest::newRow("doubled braces only") << "{{}}" << "{}";
        // The value of "brace" is itself "{text}". A second pass over the result would turn it
        // into "#e8eaed", so this row fails if values are scanned again.
        QTest::newRow("inserted value not rescanned") << "{brace}" << "{text}";
        // Three braces in a row read as a literal brace next to a placeholder: "{{" gives "{",
        // "{text}" gives the value, "}}" gives "}".
        QTest::newRow("token beside doubled brace") << "{{{text}}}" << "{#e8eaed}";
        QTest::newRow("no braces") << "plain" << "plain";
    }
    void formats_in_one_pass()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(format_sheet(text, {{"text", "#e8eaed"}, {"brace", "{text}"}}), expected);
    }

    void rejects_what_would_leave_a_brace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("missing_token");
        // A well-formed placeholder whose name is not in the table is a failed lookup, while the
        // rows marked false have braces that do not pair up. The two kinds throw different
        // exceptions.
        QTest::newRow("unknown token") << "a {{ color: {txet}; }}" << true;
        // The empty name is looked up like any other and is not found, so this counts as a missing
        // token, not as a brace error.
        QTest::newRow("empty placeholder") << "{}" << true;
        QTest::newRow("single closing brace") << "a {{ color: red; }" << false;
        QTest::newRow("lone closing brace") << "}" << false;
        QTest::newRow("unclosed placeholder") << "color: {text" << false;
        // An opening brace inside a placeholder is an error, even though the inner "{text}" would
        // be valid by itself.
        QTest::newRow("nested placeholder") << "{te{text}xt}" << false;
    }
    void rejects_what_would_leave_a_brace()
    {
        QFETCH(QString, text);
        QFETCH(bool, missing_token);
        const NamedTexts tokens = {{"text", "#e8eaed"}};
        if (missing_token)
            QVERIFY_THROWS_EXCEPTION(std::out_of_range, format_sheet(text, tokens));
        else
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, format_sheet(text, tokens));
    }

    void template_names_every_token_but_window()
    {
        QSet<QString> named;
        // The lookarounds skip doubled braces, so "{{ color: {text}; }}" yields "text" alone. They
        // also skip a placeholder that directly touches another brace, and the name may hold only
        // lower-case letters and underscores; a token used solely in such a form would be reported
        // as not named.
        const QRegularExpression placeholder(QStringLiteral("(?<!\\{)\\{([a-z_]+)\\}(?!\\})"));
        for (const auto& m : placeholder.globalMatch(CARD_QSS()))
            named.insert(m.captured(1));
        QSet<QString> expected;
        for (const auto& [token, value] : MQT_TOKENS()) {
            if (token != "window")
                expected.insert(token);
        }
        // Pins the number as well, since a token removed from both the template and the table
        // would still leave the two sets equal.
        QCOMPARE(expected.size(), 26);
        QCOMPARE(named, expected);
    }

    void sheets_hold_every_rule_in_order_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("dark") << "mqt";
        QTest::newRow("light") << "mqt-light";
    }
    void sheets_hold_every_rule_in_order()
    {
        QFETCH(QString, key);
        const std::vector<Rule> rules = rules_of(theme_for(key).qss);
        // The rule numbers in the value rows rest on this length; a change here is the sign to
        // recount them.
        QCOMPARE(expected_selectors().size(), 81);
        QStringList selectors;
        for (const Rule& r : rules)
            selectors << r.selector;
        QCOMPARE(selectors, selectors_of(key));
        QVERIFY(!theme_for(key).qss.contains(u'{' + QString("window_bg")));
    }

    void rules_carry_their_values_data()
    {
        QTest::addColumn<QString>("key");
        // Counted from 1 along selectors_of(key), not from 0.
        QTest::addColumn<int>("rule");
        QTest::addColumn<QStringList>("declarations");
        QTest::newRow("dark window") << "mqt" << 1 << QStringList{"background: #262626;"};
        QTest::newRow("light window") << "mqt-light" << 1 << QStringList{"background: #f4f5f7;"};
        QTest::newRow("dark card")
            << "mqt" << 6
            << QStringList{"background: #2f2f2f;", "border: 1px solid #3d3d3d;",
                           "border-radius: 10px;", "padding: 4px;"};
        QTest::newRow("light offline card")
            << "mqt-light" << 7
            << QStringList{"background: #eef0f2;", "border: 1px dashed #dfe2e6;"};
        QTest::newRow("dark danger")
            << "mqt" << 39
            << QStringList{"background: #d64545;", "color: #ffffff;", "border: none;",
                           "font-weight: 600;", "padding: 5px 13px;"};
        // Rule 39 has no border and a padding of 5px 13px; here a 1px border comes with 4px 12px.
        // Both add up to 5 and 13 pixels a side, so a button keeps its size when it is disabled.
        QTest::newRow("dark disabled danger")
            << "mqt" << 41
            << QStringList{"background: #303030;", "color: #6b7178;", "border: 1px solid #3d3d3d;",
                           "font-weight: 400;", "padding: 4px 12px;"};
        QTest::newRow("light disabled accent")
            << "mqt-light" << 49
            << QStringList{"background: #f2f3f5;", "color: #a3aab3;", "border: 1px solid #dfe2e6;",
                           "font-weight: 400;", "padding: 4px 12px;"};
        QTest::newRow("dark fields")
            << "mqt" << 50
            << QStringList{"background: #1f1f1f;", "color: #e8eaed;", "border: 1px solid #3d3d3d;",
                           "border-radius: 6px;", "padding: 3px 8px;",
                           "selection-background-color: #2582fc;", "selection-color: #ffffff;"};
        QTest::newRow("light status bar")
            << "mqt-light" << 30
            << QStringList{"background: #f4f5f7;", "border-top: 1px solid #dfe2e6;"};
        QTest::newRow("close hover literal")
            << "mqt-light" << 74 << QStringList{"background: #e81123;", "color: #ffffff;"};
        // Number 82 exists for "mqt" alone; under "mqt-light" the same number would lie past the
        // last rule.
        QTest::newRow("dark dialog icons")
            << "mqt" << 82
            << QStringList{"dialog-close-icon: url(:/ostravel/sheet/dark-close.png);",
                           "dialog-cancel-icon: url(:/ostravel/sheet/dark-cancel.png);"};
    }
    void rules_carry_their_values()
    {
        QFETCH(QString, key);
        QFETCH(int, rule);
        QFETCH(QStringList, declarations);
        const std::vector<Rule> rules = rules_of(theme_for(key).qss);
        // Must come before the indexing: a failed comparison leaves the slot, so an empty list
        // from rules_of never reaches the access below.
        QCOMPARE(qsizetype(rules.size()), selectors_of(key).size());
        QCOMPARE(rules[size_t(rule - 1)].declarations, declarations);
    }
};

// The test class is declared in a .cpp file, so the output of moc is included below it, where the
// class is already complete.
QTEST_MAIN(TestThemeSheet)
#include "tst_theme_sheet.moc"
