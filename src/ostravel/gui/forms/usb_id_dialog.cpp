/*
 * Lets the user edit two USB identifiers as text and accept them only while both pass validation.
 * Each text change runs `_revalidate`, which asks `problem` for the first complaint and sets the
 * Ok button and the reason line from that one answer, so the two agree. The texts live in the two
 * fields alone, and `values` reads them back as they stand.
 */
#include "ostravel/gui/forms/usb_id_dialog.h"

#include "ostravel/control/board_validation.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/room.h"
#include "ostravel/strings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostravel::forms {

namespace {

QString text(const char* catalogued)
{
    return QString::fromUtf8(catalogued);
}

}  // namespace

UsbIdDialog::UsbIdDialog(const QString& board, const std::optional<Pair>& current, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("usbIdDialog"));
    setWindowTitle(text(strings::USB_ID_DIALOG_TITLE));

    auto* intro = new QLabel(strings::fill(text(strings::USB_ID_DIALOG_INTRO), {{QStringLiteral("board"), board}}));
    // Plain text, so that a board name holding markup characters shows as it is.
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);

    // Eight characters, not four: a "0x" prefix or blanks around the digits fit, so the reason
    // line can name the mistake instead of the field swallowing it.
    _vendor = new QLineEdit(current ? current->first : QString());
    _vendor->setObjectName(QStringLiteral("vendorIdField"));
    _product = new QLineEdit(current ? current->second : QString());
    _product->setObjectName(QStringLiteral("productIdField"));
    for (QLineEdit* field : {_vendor, _product}) {
        field->setMaxLength(8);
        field->setFixedWidth(90);
        connect(field, &QLineEdit::textChanged, this, &UsbIdDialog::_revalidate);
    }

    auto* form = new QFormLayout;
    form->addRow(text(strings::USB_ID_VENDOR_LABEL), _vendor);
    form->addRow(text(strings::USB_ID_PRODUCT_LABEL), _product);

    _reason = new QLabel;
    _reason->setTextFormat(Qt::PlainText);
    _reason->setWordWrap(true);

    _buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Accepting checks nothing again; the disabled Ok button is what holds back bad identifiers.
    connect(_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(_reason);
    layout->addWidget(_buttons);

    // The fields were filled before `textChanged` was connected, so nothing has been checked yet;
    // this call does it, and it needs the label and the buttons made above.
    _revalidate();
    // The reason line comes and goes with the typing.
    gui::keep_room(this);
}

std::optional<QString> UsbIdDialog::problem() const
{
    // The vendor's complaint hides the product's: with both fields wrong only the vendor's is
    // named, and the product's appears once the vendor's text is valid. Absent means both passed.
    if (auto vendor = describe_usb_id_problem(_vendor->text(), text(strings::USB_ID_VENDOR)))
        return vendor;
    return describe_usb_id_problem(_product->text(), text(strings::USB_ID_PRODUCT));
}

UsbIdDialog::Pair UsbIdDialog::values() const
{
    return {_vendor->text(), _product->text()};
}

QPushButton* UsbIdDialog::ok_button() const
{
    return _buttons->button(QDialogButtonBox::Ok);
}

QString UsbIdDialog::reason_text() const
{
    return _reason->text();
}

void UsbIdDialog::_revalidate()
{
    const auto found = problem();
    ok_button()->setEnabled(!found);
    _reason->setText(found ? strings::fill(text(strings::UNAVAILABLE), {{QStringLiteral("reason"), *found}})
                           : QString());
    theme::style(_reason, QStringLiteral("color: ") + theme::colour(QStringLiteral("muted")) + QLatin1Char(';'));
}

}  // namespace ostravel::forms
