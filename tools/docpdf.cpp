// Build tool: turns one of the project's Markdown documents into the PDF that ships beside the
// program. Usage: ostravel_docpdf <input.md> <output.pdf>
//
// The document's first level-one heading becomes the PDF's title. Pages are A4 with 2 cm
// margins and page numbers. The text is set in the theme's typeface when its files are in
// the "fonts" folder beside this tool (the build puts them there), so the guide looks like
// the window it describes. Runs without a display.

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cstdio>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "ostravel_docpdf: %s\n", qPrintable(message));
    return 1;
}

// The text of the first "# " heading, or the file's base name when it has none.
QString title_of(const QString& markdown, const QString& path)
{
    const QRegularExpression heading(QStringLiteral("^#[ \\t]+(.+?)[ \\t#]*$"), QRegularExpression::MultilineOption);
    const auto match = heading.match(markdown);
    return match.hasMatch() ? match.captured(1) : QFileInfo(path).completeBaseName();
}

// Tables as a reader of the guide expects them: full width, thin rules, room inside the cells
// and a shaded heading row.
void style_tables(QTextFrame* frame)
{
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) {
            QTextTableFormat format = table->format();
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            format.setBorder(1);
            format.setBorderBrush(QColor(0x9a, 0xa1, 0xab));
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setBorderCollapse(true);
            format.setCellSpacing(0);
            format.setCellPadding(3);
            format.setHeaderRowCount(1);
            table->setFormat(format);
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(0, column);
                QTextCharFormat heading = cell.format();
                heading.setBackground(QColor(0xe8, 0xeb, 0xef));
                cell.setFormat(heading);
            }
        }
        style_tables(child);
    }
}

// Air above each heading, so that a section starts visibly apart from the one before.
void space_headings(QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level < 2)
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.setTopMargin(level == 2 ? 16 : 10);
        format.setBottomMargin(4);
        QTextCursor(block).setBlockFormat(format);
    }
}

// Registers the typeface files beside the tool; true when the family "Inter" can be used.
bool register_inter()
{
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    for (const QString& name : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name))
        QFontDatabase::addApplicationFont(fonts.filePath(name));
    return QFontDatabase::hasFamily(QStringLiteral("Inter"));
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return fail(QStringLiteral("usage: ostravel_docpdf <input.md> <output.pdf>"));
    const QString input = args.at(1);
    const QString output = args.at(2);

    QFile source(input);
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(input, source.errorString()));
    const QString markdown = QString::fromUtf8(source.readAll());

    QTextDocument document;
    if (register_inter())
        document.setDefaultFont(QFont(QStringLiteral("Inter"), 10));
    else
        document.setDefaultFont(QFont(QFont().family(), 10));
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    style_tables(document.rootFrame());
    space_headings(document);

    // Written beside the target first, so that a failed run never leaves half a PDF behind.
    QSaveFile target(output);
    if (!target.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(output, target.errorString()));
    {
        QPdfWriter writer(&target);
        writer.setTitle(title_of(markdown, input));
        writer.setCreator(QStringLiteral("ostravel_docpdf"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        // Margins and page numbers come from the document's own printing.
        document.print(&writer);
    }
    if (!target.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(output, target.errorString()));
    return 0;
}
