/*
 * Turns an explore answer into a tree of label and value rows, then turns such a tree into
 * indented text or Qt items. The broadcast's own fields come first, followed by either its decoded
 * structure with a branch per subgroup or, without a structure, the raw answer lines. Both output
 * functions walk the finished rows recursively in the same order, so the copied text and the
 * displayed tree agree as long as both start from the same rows.
 */
#include "ostravel/gui/explorer/explored_rows.h"

#include "ostravel/gui/explorer/decoders.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/strings.h"

#include <QTreeWidgetItem>

#include <tuple>

namespace ostravel::explorer {

using strings::fill;

namespace {

QString quoted(const QString& board_text)
{
    return fill(strings::TREE_QUOTED, {{QStringLiteral("text"), shown_text(board_text)}});
}

// A subgroup with two locations at index 1 gives a row labelled with group 1 and a count of 2,
// holding the codec, the language and name if present, then streams 0 and 1. No locations at all
// uses the plural text with 0.
ExploreRow subgroup_row(const ExploredSubgroup& subgroup, int group)
{
    ExploreRow row{fill(strings::TREE_SUBGROUP, {{QStringLiteral("group"), QString::number(group)}}), {}, {}};
    const size_t streams = subgroup.locations.size();
    row.value = streams == 1 ? QString(strings::TREE_ONE_STREAM)
                             : fill(strings::TREE_STREAMS, {{QStringLiteral("count"), QString::number(streams)}});
    row.children.push_back({strings::TREE_CODEC, decode_codec(subgroup.codec), {}});
    if (subgroup.language)
        row.children.push_back({strings::TREE_LANGUAGE, decode_language(*subgroup.language), {}});
    if (subgroup.name)
        row.children.push_back({strings::TREE_NAME, quoted(*subgroup.name), {}});
    for (size_t s = 0; s < streams; ++s) {
        // A stream without a location still gets its row, shown as mono, so the numbering has no
        // gaps.
        const std::optional<qint64>& location = subgroup.locations[s];
        row.children.push_back({fill(strings::TREE_STREAM, {{QStringLiteral("stream"), QString::number(s)}}),
                                location ? decode_location(*location) : QString(strings::TREE_MONO),
                                {}});
    }
    return row;
}

}  // namespace

// Comparing the children vectors calls this operator again for each pair, so equality covers the
// whole subtree, including row order.
bool ExploreRow::operator==(const ExploreRow& other) const
{
    return std::tie(item, value, children) == std::tie(other.item, other.value, other.children);
}

ExploreRow explored_rows(const ExploreAnswer& answer)
{
    const Broadcast& subject = answer.subject;
    ExploreRow top{strings::TREE_BROADCAST, quoted(subject.name), {}};
    top.children.push_back({strings::TREE_SOURCE_ID, subject.source_id, {}});
    if (subject.encrypted)
        top.children.push_back({strings::TREE_ENCRYPTED, strings::TREE_YES, {}});
    if (subject.le_address) {
        // The address alone decides whether this row appears; a missing type or advertising set is
        // filled in as empty text.
        top.children.push_back({strings::TREE_ADDRESS,
                                fill(strings::TREE_ADDRESS_VALUE,
                                     {{QStringLiteral("address"), *subject.le_address},
                                      {QStringLiteral("kind"), subject.le_address_type.value_or(QString())},
                                      {QStringLiteral("advertising_set"), subject.adv_set_id.value_or(QString())}}),
                                {}});
    }
    // Without a structure the result ends here: a single row if the board's answer had no lines,
    // else the raw lines under one heading.
    if (!answer.structure) {
        if (answer.raw.empty()) {
            top.children.push_back({strings::TREE_NO_STRUCTURE, {}, {}});
        } else {
            ExploreRow unrecognised{strings::TREE_UNRECOGNISED, {}, {}};
            for (const QString& line : answer.raw)
                unrecognised.children.push_back({shown_text(line), {}, {}});
            top.children.push_back(std::move(unrecognised));
        }
        return top;
    }
    const ExploredStructure& structure = *answer.structure;
    top.children.push_back({strings::TREE_DELAY, decode_delay(structure.presentation_delay), {}});
    for (size_t g = 0; g < structure.subgroups.size(); ++g)
        top.children.push_back(subgroup_row(structure.subgroups[g], int(g)));
    return top;
}

QStringList rows_text(const ExploreRow& row, int depth)
{
    const QString text = row.value.isEmpty() ? row.item : row.item + QStringLiteral(": ") + row.value;
    // At depth 2 the line starts with 8 blanks. The recursion adds one entry per row, a count the
    // dialog uses to size the tree.
    QStringList lines{QString(4 * depth, QLatin1Char(' ')) + text};
    for (const ExploreRow& child : row.children)
        lines << rows_text(child, depth + 1);
    return lines;
}

// The caller owns the returned item until a tree takes it; the child items belong to their parent
// and are deleted with it.
QTreeWidgetItem* _tree_item(const ExploreRow& row)
{
    auto* item = new QTreeWidgetItem(QStringList{row.item, row.value});
    QList<QTreeWidgetItem*> children;
    children.reserve(qsizetype(row.children.size()));
    for (const ExploreRow& child : row.children)
        children << _tree_item(child);
    item->addChildren(children);
    return item;
}

}  // namespace ostravel::explorer
