#pragma once
// The modal dialog in which the user types the USB vendor and product identifiers a board is to
// present. It opens filled with the identifiers it is given, checks both fields at every change
// with the validator the board controller applies again later, names the first problem (the
// vendor's before the product's) under the fields, and offers Ok only while both are valid.
// `values` gives the two texts exactly as typed; turning them into numbers, confirming and
// writing them are the caller's business. GUI thread only.

#include <QDialog>
#include <QString>

#include <optional>
#include <utility>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ostravel::forms {

class UsbIdDialog : public QDialog
{
    Q_OBJECT
public:
    using Pair = std::pair<QString, QString>;  // vendor, product

    // `board`: the board's name as the caller shows it (plain text here).
    explicit UsbIdDialog(const QString& board, const std::optional<Pair>& current = std::nullopt,
                         QWidget* parent = nullptr);

    std::optional<QString> problem() const;
    Pair values() const;
    QLineEdit* vendor_field() const { return _vendor; }
    QLineEdit* product_field() const { return _product; }
    QPushButton* ok_button() const;
    QString reason_text() const;

    void _revalidate();

private:
    QLineEdit* _vendor = nullptr;
    QLineEdit* _product = nullptr;
    QLabel* _reason = nullptr;
    QDialogButtonBox* _buttons = nullptr;
};

}  // namespace ostravel::forms
