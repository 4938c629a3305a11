// Every standard button the program's dialogs show carries an icon that can be seen on it in
// every theme: the icon's mark stands out at least 3:1 from the button behind it (the contrast
// ratio of relative luminances), as any mark that is not text must.

#include "ostravel/gui/forms/usb_id_dialog.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/about.h"

#include "support/contrast.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace ostravel;
using ostravel::test::contrast;

namespace {

constexpr double MARK_FLOOR = 3.0;
// A mark counts as seen when this many of its pixels stand out, not when one stray
// anti-aliased pixel does.
constexpr int MARK_PIXELS = 10;

// Under X without a desktop the platform asks for icons on dialog buttons, and that is where
// users see them; the offscreen platform never asks. This style gives the platform's answer, and
// leaves everything else to the style the themes install.
class IconsAskedStyle : public QProxyStyle
{
public:
    IconsAskedStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

// Puts the theme in force as a user under X has it. A theme installs its style by name, so the
// asking style goes in after it; the style sheet, if any, stays on top of it.
void apply_with_icons_asked(const QString& key)
{
    theme::apply(key);
    QApplication::setStyle(new IconsAskedStyle);
}

// What the icon on `button` looks like against the button: the grab of the button as it is,
// compared with a grab where the icon is swapped for a blank one of the same size, so that text
// and frame stay put and only the icon's own pixels differ.
struct Mark {
    int pixels = 0;     // how many pixels the icon paints
    double reached = 0; // the contrast its MARK_PIXELS strongest pixels all reach
    QColor behind;      // the button's colour where the icon is strongest
};

Mark mark_of(QPushButton* button)
{
    const QImage shown = button->grab().toImage();
    const QIcon icon = button->icon();
    QPixmap blank(button->iconSize());
    blank.fill(Qt::transparent);
    button->setIcon(QIcon(blank));
    const QImage bare = button->grab().toImage();
    button->setIcon(icon);

    std::vector<std::pair<double, QColor>> ratios;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) != bare.pixel(x, y))
                ratios.emplace_back(contrast(shown.pixelColor(x, y), bare.pixelColor(x, y)), bare.pixelColor(x, y));
        }
    }
    Mark mark;
    mark.pixels = int(ratios.size());
    if (ratios.empty())
        return mark;
    std::sort(ratios.begin(), ratios.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    mark.behind = ratios.front().second;
    mark.reached = ratios[size_t(std::min<int>(MARK_PIXELS, mark.pixels) - 1)].first;
    return mark;
}

// The dialogs of the program that show standard buttons, each made under the theme in force.
enum class Dialog { About, UsbId, Question, Notice, Choice };

std::unique_ptr<QDialog> make(Dialog which)
{
    switch (which) {
    case Dialog::About:
        return std::make_unique<window::AboutDialog>(nullptr, [](const QString&) { return true; });
    case Dialog::UsbId:
        return std::make_unique<forms::UsbIdDialog>("Board", forms::UsbIdDialog::Pair{"2FE3", "0001"});
    case Dialog::Question:
        return std::make_unique<QMessageBox>(QMessageBox::Question, "Confirm", "Remove the board?",
                                             QMessageBox::Yes | QMessageBox::No);
    case Dialog::Notice:
        return std::make_unique<QMessageBox>(QMessageBox::Information, "Saved", "The session was saved.",
                                             QMessageBox::Ok);
    case Dialog::Choice:
        return std::make_unique<QMessageBox>(QMessageBox::Information, "Update", "Choose the image file.",
                                             QMessageBox::Ok | QMessageBox::Cancel);
    }
    return nullptr;
}

QPushButton* button_of(QDialog* dialog, int standard)
{
    if (auto* box = qobject_cast<QMessageBox*>(dialog))
        return qobject_cast<QPushButton*>(box->button(QMessageBox::StandardButton(standard)));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    return buttons ? buttons->button(QDialogButtonBox::StandardButton(standard)) : nullptr;
}

}  // namespace

Q_DECLARE_METATYPE(Dialog)

class TestThemeDialogIcons : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { theme::apply(QStringLiteral("native")); }

    void icons_stand_out_from_their_buttons_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Dialog>("dialog");
        QTest::addColumn<int>("standard");
        const struct {
            const char* name;
            Dialog dialog;
            int standard;
        } buttons[] = {
            {"About Close", Dialog::About, QDialogButtonBox::Close},
            {"USB identifiers Ok", Dialog::UsbId, QDialogButtonBox::Ok},
            {"USB identifiers Cancel", Dialog::UsbId, QDialogButtonBox::Cancel},
            {"question Yes", Dialog::Question, QMessageBox::Yes},
            {"question No", Dialog::Question, QMessageBox::No},
            {"notice Ok", Dialog::Notice, QMessageBox::Ok},
            {"choice Ok", Dialog::Choice, QMessageBox::Ok},
            {"choice Cancel", Dialog::Choice, QMessageBox::Cancel},
        };
        for (const char* key : {"mqt", "mqt-light", "native"}) {
            for (const auto& b : buttons)
                QTest::addRow("%s, %s", key, b.name) << QString(key) << b.dialog << b.standard;
        }
    }
    void icons_stand_out_from_their_buttons()
    {
        QFETCH(QString, key);
        QFETCH(Dialog, dialog);
        QFETCH(int, standard);
        apply_with_icons_asked(key);
        const std::unique_ptr<QDialog> shown = make(dialog);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        QPushButton* button = button_of(shown.get(), standard);
        QVERIFY(button && button->isVisible() && button->isEnabled());

        const QString dir = qEnvironmentVariable("OSTRAVEL_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(", ", "-").replace(' ', '-');
            QVERIFY(shown->grab().save(QDir(dir).filePath("dialog-icon-" + name + ".png")));
        }

        const Mark mark = mark_of(button);
        QVERIFY2(mark.pixels >= MARK_PIXELS, qPrintable(QStringLiteral("%1 icon pixels").arg(mark.pixels)));
        QVERIFY2(mark.reached >= MARK_FLOOR,
                 qPrintable(QStringLiteral("%1:1 against %2").arg(mark.reached, 0, 'f', 2).arg(mark.behind.name())));
    }
};

QTEST_MAIN(TestThemeDialogIcons)
#include "tst_theme_dialog_icons.moc"
