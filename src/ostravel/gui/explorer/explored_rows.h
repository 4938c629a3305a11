#pragma once
// An explored broadcast as a tree of labelled rows, built once from an explore answer and then
// either shown in the stream explorer's two-column tree or copied as indented plain text:
//
//   ExploreRow row = explored_rows(*answer);
//   tree->addTopLevelItem(_tree_item(row));      // the caller owns the item
//   QString text = rows_text(row).join('\n');    // four blanks per level
//
// Board text reaches the rows in two ways: names, raw answer lines and a language code the
// locale data does not know are escaped for showing; the identifier, the address fields and the
// codec text go in unchanged. Subgroups and streams are numbered from 0, as the board numbers
// them. Nothing here keeps state; GUI thread only.

#include "ostravel/control/configs.h"

#include <QString>
#include <QStringList>

#include <vector>

class QTreeWidgetItem;

namespace ostravel::explorer {

// The caps, in pixels, of the tree's minimum size when the window fits the tree to an answer.
inline constexpr int EXPLORED_MAX_WIDTH = 640;
inline constexpr int EXPLORED_MAX_HEIGHT = 360;

// One row: a label in the "Item" column, an optional value, and the rows below it in order.
struct ExploreRow {
    QString item;
    QString value;
    std::vector<ExploreRow> children;

    bool operator==(const ExploreRow& other) const;
    bool operator!=(const ExploreRow& other) const { return !(*this == other); }
};

// The whole answer as one top row, "Broadcast" with the quoted name.
ExploreRow explored_rows(const ExploreAnswer& answer);

// One line per row in pre-order: "item: value", or the item alone when the value is empty,
// indented by four blanks per level below `depth`. Lines are not trimmed.
QStringList rows_text(const ExploreRow& row, int depth = 0);

// A new item for the row with items for every row below it; no flags, tooltips or roles of its own.
QTreeWidgetItem* _tree_item(const ExploreRow& row);

}  // namespace ostravel::explorer
