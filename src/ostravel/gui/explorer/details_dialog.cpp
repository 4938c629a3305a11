// The Stream Explorer window's construction, controls, tree sizing and accessors; the refresh
// is in details_refresh.cpp.
#include "ostravel/gui/explorer/details_dialog.h"

#include "ostravel/gui/explorer/explored_rows.h"
#include "ostravel/gui/widgets/room.h"
#include "ostravel/strings.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ostravel::explorer {

namespace {

QLabel* board_text_label(QWidget* parent, bool selectable)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);  // board text shows as sent, never as markup
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Return and Enter press none of the window's buttons.
QPushButton* button(const QString& text, QWidget* parent)
{
    // Inside a `QDialog` a push button is auto-default from the start, so this has to be switched
    // off explicitly for each one.
    auto* pushed = new QPushButton(text, parent);
    pushed->setAutoDefault(false);
    pushed->setDefault(false);
    return pushed;
}

}  // namespace

// Builds the controls with empty labels and lists. Every widget gets this dialog as its parent,
// which owns and deletes it. `key` names what the window is about and goes out with each scan or
// explore request, so that the receiver can tell which window asked.
DetailsDialog::DetailsDialog(const QString& key, QWidget* parent) : QDialog(parent), key(key)
{
    setObjectName(QStringLiteral("streamExplorer"));
    setWindowTitle(QString(strings::DETAILS_TITLE));
    setModal(false);

    _state = board_text_label(this, false);
    _state->setObjectName(QStringLiteral("explorerState"));
    _board_name = board_text_label(this, true);
    _identity = board_text_label(this, true);
    _firmware = board_text_label(this, true);
    _firmware->setWordWrap(true);

    _scan = button(QString(strings::SCAN), this);
    _scan->setObjectName(QStringLiteral("explorerScan"));
    // `this->key` is the member, read at the time of the click; a plain `key` would name the
    // constructor's parameter, which is gone by then.
    connect(_scan, &QPushButton::clicked, this, [this] { emit scan_requested(this->key); });
    _operation = board_text_label(this, false);
    _operation->setObjectName(QStringLiteral("explorerOperation"));
    _operation->setWordWrap(true);
    // A hidden widget takes no room in its layout, so the button row starts without this line.
    _operation->hide();

    _found = new QListWidget(this);
    _found->setObjectName(QStringLiteral("explorerFound"));
    _found->setSelectionMode(QAbstractItemView::SingleSelection);
    _found->setToolTip(QString(strings::EXPLORER_FOUND_TIP));
    // The signal comes for a click, for `select_found` and, with row -1, when the list loses its
    // current row, so the answer shown follows the selection however it changes.
    connect(_found, &QListWidget::currentRowChanged, this, [this](int) { _render_selected_answer(); });
    // Room for four lines of text plus the frame above and below: with a line spacing of 16 and a
    // frame of 1 pixel that is 66 pixels.
    _found->setMinimumHeight(4 * _found->fontMetrics().lineSpacing() + 2 * _found->frameWidth());

    _explore = button(QString(strings::EXPLORE), this);
    _explore->setObjectName(QStringLiteral("explorerExplore"));
    connect(_explore, &QPushButton::clicked, this, &DetailsDialog::_emit_explore);

    _explored = new QTreeWidget(this);
    _explored->setObjectName(QStringLiteral("explorerTree"));
    _explored->setColumnCount(2);
    _explored->setHeaderLabels({QString(strings::EXPLORE_COLUMNS[0]), QString(strings::EXPLORE_COLUMNS[1])});
    _explored->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A stretched last column would fill the spare width; without it both columns keep the width
    // of their content, the same measure `_fit_explored` adds up.
    _explored->header()->setStretchLastSection(false);

    _copy = button(QString(strings::COPY), this);
    _copy->setObjectName(QStringLiteral("explorerCopy"));
    _copy->setToolTip(QString(strings::COPY_TIP));
    connect(_copy, &QPushButton::clicked, this, &DetailsDialog::_copy_explored);

    auto* layout = new QVBoxLayout(this);
    auto* board_row = new QHBoxLayout;
    board_row->addWidget(_state);
    board_row->addWidget(new QLabel(QString(strings::DETAILS_BOARD_LABEL), this));
    board_row->addWidget(_board_name);
    board_row->addWidget(_identity, 1);
    layout->addLayout(board_row);
    layout->addWidget(_firmware);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(_scan);
    buttons->addWidget(_explore);
    buttons->addWidget(_copy);
    buttons->addWidget(_operation, 1);
    layout->addLayout(buttons);
    // The list and the tree share spare height one to two; the rows above them have no stretch
    // factor and stay near their natural height.
    layout->addWidget(_found, 1);
    layout->addWidget(_explored, 2);
    // The tree, the operation line and the firmware lines change while the window is open.
    gui::keep_room(this);
}

// Relies on list row N standing for `_found_broadcasts[N]`, so both must be filled in the same
// order. No current row (-1), or a row past the end of the vector, gives no value. The broadcast
// is returned as a copy, which a later refresh of the vector does not touch.
std::optional<Broadcast> DetailsDialog::selected_found() const
{
    const int row = _found->currentRow();
    if (row < 0 || size_t(row) >= _found_broadcasts.size())
        return std::nullopt;
    return _found_broadcasts[size_t(row)];
}

// Takes the same path as a click on the row: the change of current row renders that row's answer.
// Selecting the row that is already current sends no signal, and -1 clears the selection.
void DetailsDialog::select_found(int row)
{
    _found->setCurrentRow(row);
}

// Without a selected broadcast the click does nothing, so a receiver of the signal always gets a
// real one.
void DetailsDialog::_emit_explore()
{
    if (const auto selected = selected_found())
        emit explore_requested(key, *selected);
}

void DetailsDialog::_copy_explored()
{
    QGuiApplication::clipboard()->setText(explored_text());
}

// Sets the tree's minimum size from its content, so the tree must be filled before the call.
// `rows` is the number of lines to make room for, each counted as high as the first. With a header
// of 24, ten rows of 18 and a frame of 1 pixel, the height is 24 + 180 + 2 = 206.
void DetailsDialog::_fit_explored(int rows)
{
    const int frame = 2 * _explored->frameWidth();
    const int bar = _explored->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, _explored);
    // The tree view keeps its column hint protected; the item view's public one dispatches to it.
    const QAbstractItemView* view = _explored;
    const int width = view->sizeHintForColumn(0) + view->sizeHintForColumn(1) + frame;
    const int height = _explored->header()->sizeHint().height() + rows * view->sizeHintForRow(0) + frame;
    const bool wide = width > EXPLORED_MAX_WIDTH;
    const bool tall = height > EXPLORED_MAX_HEIGHT;
    // A scroll bar takes its room from the other direction: an answer that is too tall gets a
    // vertical bar, so the width grows by `bar`, and one that is too wide adds to the height
    // likewise. The limits apply after that addition, so the minimum never exceeds them.
    _explored->setMinimumSize(std::min(width + (tall ? bar : 0), EXPLORED_MAX_WIDTH),
                              std::min(height + (wide ? bar : 0), EXPLORED_MAX_HEIGHT));
    // Along a side the answer fits, the tree is never smaller than its content, so no bar is
    // needed there. Left to decide for itself, the tree can keep both bars when it grows to its
    // content while showing: each bar takes the room that makes the other look needed.
    _explored->setHorizontalScrollBarPolicy(wide ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    _explored->setVerticalScrollBarPolicy(tall ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

QString DetailsDialog::identity_text() const
{
    return _identity->text();
}

QString DetailsDialog::board_name_text() const
{
    return _board_name->text();
}

QString DetailsDialog::state_text() const
{
    return _state->text();
}

QString DetailsDialog::firmware_text() const
{
    return _firmware->text();
}

// Gives the label's text even while the line itself is hidden.
QString DetailsDialog::operation_text() const
{
    return _operation->text();
}

// The style sheet set on this label alone; what it inherits from the window or the application is
// not included.
QString DetailsDialog::operation_style() const
{
    return _operation->styleSheet();
}

// The texts run from top to bottom, so an index into the result is also the row that
// `select_found` takes.
QStringList DetailsDialog::found_options() const
{
    QStringList options;
    for (int row = 0; row < _found->count(); ++row)
        options << _found->item(row)->text();
    return options;
}

QString DetailsDialog::explored_text() const
{
    // The text is built afresh from the stored answer and not read back from the tree, so what the
    // user folds or selects there makes no difference to it or to the copy on the clipboard.
    // Without an answer it is empty.
    if (!_shown_answer)
        return QString();
    return rows_text(explored_rows(*_shown_answer)).join(QLatin1Char('\n'));
}

}  // namespace ostravel::explorer
