/*
 * Checks how the program finds its shipped directory, its documents and its own version. The
 * table-driven tests build a scratch Tree of files and links, put its paths into an Environment
 * and compare the answer with a path or text from the row. The last tests use
 * running_environment() instead, so they depend on how and where this test program was built.
 * Missing results are empty optionals, and the rows keep them apart from optionals that hold an
 * empty string.
 */
#include "ostravel/product.h"
#include "ostravel/versions.h"
#include "support/metatypes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace ostravel::product;
using Text = std::optional<QString>;
using Bytes = std::optional<QByteArray>;

namespace {

// QTest checks the type of a streamed value against its column, so a bare std::nullopt would not
// fit a Text column. This constant has the exact type.
const Text absent = std::nullopt;
// Stands for "do not create the file", as opposed to Bytes(""), which creates an empty one.
const Bytes none = std::nullopt;

// A scratch tree of files, directories and links, named relative to its canonical root.
class Tree
{
public:
    // The temporary directory may itself lie behind a link, as /var does on macOS. Resolving it
    // once here lets expected paths be compared as plain text with results that were made
    // canonical.
    Tree() : root_(QFileInfo(dir_.path()).canonicalFilePath()) {}

    QString path(const QString& relative) const { return root_ + u'/' + relative; }

    // Creates the parent directories first. A failed QVERIFY or QCOMPARE returns from this helper
    // alone: the test is marked as failed, but the calling function carries on.
    void write(const QString& relative, const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    void mkdir(const QString& relative) const { QVERIFY(QDir().mkpath(path(relative))); }
    // `link` points at `target` by an absolute path.
    void link(const QString& link, const QString& target) const
    {
        // The target need not exist, which is how the dangling link is made. The link's own name
        // must still be free, or creating it fails.
        QDir().mkpath(QFileInfo(path(link)).absolutePath());
        QVERIFY(QFile::link(path(target), path(link)));
    }

private:
    // Must stay declared before root_, whose initialiser reads its path. Its destructor deletes
    // the scratch tree, so the Tree has to outlive the checks that use it.
    QTemporaryDir dir_;
    QString root_;
};

// Both values are pasted in as raw TOML, so the caller supplies the quotes. That lets rows pass
// other types: 3 gives an integer and { x = "1" } an inline table.
QByteArray project(const QByteArray& name, const QByteArray& version)
{
    return "[build-system]\nrequires = []\n\n[project]\nname = " + name + "\nversion = " + version + "\n";
}

}  // namespace

class TestProduct : public QObject
{
    Q_OBJECT
private slots:
    void names()
    {
        QCOMPARE(QString(FILE_TOKEN), QStringLiteral("ZB310-Config-Tool"));
        QCOMPARE(QString(GUIDE_FILE), QStringLiteral("ZB310-Config-Tool-User-Guide.pdf"));
    }

    // Rows: files to make, links to make ("link>target"), the executable, the expected directory.
    void shipped_dir_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("expected");
        // A directory not named MacOS is returned as it is.
        QTest::newRow("plain directory") << QStringList{"bin/tool"} << QStringList{} << "bin/tool" << "bin";
        // When the executable's directory is named MacOS, the answer is the Resources directory
        // beside it. Resources is not created here, so the path is derived without requiring that
        // it exist.
        QTest::newRow("application bundle")
            << QStringList{"X.app/Contents/MacOS/tool"} << QStringList{} << "X.app/Contents/MacOS/tool"
            << "X.app/Contents/Resources";
        // The link is resolved before the directory name is looked at: bin/tool becomes
        // X.app/Contents/MacOS/tool, and so Resources is chosen rather than bin.
        QTest::newRow("executable reached through a link")
            << QStringList{"X.app/Contents/MacOS/tool"} << QStringList{"bin/tool>X.app/Contents/MacOS/tool"}
            << "bin/tool" << "X.app/Contents/Resources";
        QTest::newRow("directory reached through a link")
            << QStringList{"X.app/Contents/MacOS/tool"} << QStringList{"opt>X.app/Contents/MacOS"}
            << "opt/tool" << "X.app/Contents/Resources";
        // The reverse case: the path given runs through MacOS, but the file really lies in real/,
        // so the bundle rule does not apply.
        QTest::newRow("link into a plain directory")
            << QStringList{"real/tool"} << QStringList{"X.app/Contents/MacOS/tool>real/tool"}
            << "X.app/Contents/MacOS/tool" << "real";
        // The name is compared with case, so macos counts as a plain directory.
        QTest::newRow("MacOS differing in case")
            << QStringList{"X.app/Contents/macos/tool"} << QStringList{} << "X.app/Contents/macos/tool"
            << "X.app/Contents/macos";
        // A path that cannot be resolved still gets an answer from its text. The row also shows
        // that the MacOS rule asks for neither a Contents directory nor an .app suffix.
        QTest::newRow("executable that does not exist")
            << QStringList{} << QStringList{} << "gone/MacOS/tool" << "gone/Resources";
        // No lib directory is created, so the result must not depend on walking through it.
        QTest::newRow("dot segments") << QStringList{"bin/tool"} << QStringList{} << "lib/../bin/./tool" << "bin";
    }
    void shipped_dir()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, links);
        QFETCH(QString, executable);
        QFETCH(QString, expected);
        Tree tree;
        // The literal is split because a hex escape takes as many hex digits as follow: in
        // "\x7fELF" the E would become part of the escape.
        for (const auto& file : files)
            tree.write(file, "\x7f" "ELF");
        // Splits at the first '>': "opt>X.app/Contents/MacOS" makes opt the link and the rest its
        // target. Files are written first, so the targets in these rows exist by now.
        for (const auto& link : links)
            tree.link(link.section(u'>', 0, 0), link.section(u'>', 1));
        Environment env;
        env.executable = tree.path(executable);
        // The namespace is spelled out because inside the class the plain name would find this
        // test slot first.
        QCOMPARE(ostravel::product::shipped_dir(env), tree.path(expected));
    }

    void version_from_pyproject_data()
    {
        QTest::addColumn<Bytes>("content");
        QTest::addColumn<Text>("expected");
        QTest::newRow("name and version") << Bytes(project("\"ostravel-gui-tool\"", "\"1.3.0\"")) << Text("1.3.0");
        QTest::newRow("literal strings") << Bytes(project("'ostravel-gui-tool'", "'1.3.0'")) << Text("1.3.0");
        // The blanks survive: this reader hands back the string untouched, whereas
        // version_from_file trims its text.
        QTest::newRow("version kept as written")
            << Bytes(project("\"ostravel-gui-tool\"", "\" 1.3.0-abcdef0 \"")) << Text(" 1.3.0-abcdef0 ");
        // An empty version is a present value, not absent. product_version depends on the
        // difference, since a present value ends its search.
        QTest::newRow("empty version") << Bytes(project("\"ostravel-gui-tool\"", "\"\"")) << Text("");
        // The distribution name must match exactly. Neither a change of case nor underscores in
        // place of hyphens, as in the next row, is accepted as the same project.
        QTest::newRow("name differs in case") << Bytes(project("\"Ostravel-GUI-Tool\"", "\"1.3.0\"")) << absent;
        QTest::newRow("name with underscores") << Bytes(project("\"ostravel_gui_tool\"", "\"1.3.0\"")) << absent;
        QTest::newRow("name not a string") << Bytes(project("3", "\"1.3.0\"")) << absent;
        QTest::newRow("version a number") << Bytes(project("\"ostravel-gui-tool\"", "1.3")) << absent;
        QTest::newRow("version an array") << Bytes(project("\"ostravel-gui-tool\"", "[\"1.3.0\"]")) << absent;
        QTest::newRow("version a table") << Bytes(project("\"ostravel-gui-tool\"", "{ x = \"1\" }")) << absent;
        QTest::newRow("no name") << Bytes("[project]\nversion = \"1.3.0\"\n") << absent;
        QTest::newRow("no version") << Bytes("[project]\nname = \"ostravel-gui-tool\"\n") << absent;
        QTest::newRow("no project table") << Bytes("[tool]\nname = \"ostravel-gui-tool\"\nversion = \"1\"\n") << absent;
        QTest::newRow("project not a table") << Bytes("project = \"ostravel-gui-tool\"\n") << absent;
        QTest::newRow("not TOML") << Bytes("[project\nname = \"ostravel-gui-tool\"\n") << absent;
        // The bad bytes sit in a TOML comment after an otherwise good project table, so the row
        // shows that the whole file is refused, not just a damaged value.
        QTest::newRow("not UTF-8")
            << Bytes(project("\"ostravel-gui-tool\"", "\"1.3.0\"") + "# \xff\xfe\n") << absent;
        QTest::newRow("empty file") << Bytes("") << absent;
        QTest::newRow("no file") << none << absent;
    }
    void version_from_pyproject()
    {
        QFETCH(Bytes, content);
        QFETCH(Text, expected);
        Tree tree;
        // Without content the file is not created, which gives the "no file" row a path that leads
        // nowhere.
        if (content)
            tree.write("pyproject.toml", *content);
        QCOMPARE(ostravel::product::version_from_pyproject(tree.path("pyproject.toml")), expected);
    }

    // The path exists but cannot be read as a file; the result is the same as for a missing one.
    void version_from_pyproject_of_a_directory()
    {
        Tree tree;
        tree.mkdir("pyproject.toml");
        QCOMPARE(ostravel::product::version_from_pyproject(tree.path("pyproject.toml")), absent);
    }

    void version_from_file_data()
    {
        QTest::addColumn<Bytes>("content");
        QTest::addColumn<Text>("expected");
        QTest::newRow("version and line break") << Bytes("1.3.0\n") << Text("1.3.0");
        QTest::newRow("blank line first") << Bytes("\n1.3.0\n") << Text("1.3.0");
        // White space goes from both ends, including the carriage return of a Windows line ending,
        // while a blank inside the text stays.
        QTest::newRow("blanks and tabs around") << Bytes(" \t1.3.0-abcdef0 \r\n") << Text("1.3.0-abcdef0");
        QTest::newRow("inner blank kept") << Bytes("1.3.0 beta\n") << Text("1.3.0 beta");
        // Nothing is left after trimming, so the result is absent rather than an empty string.
        // This lets product_version go on to its next source.
        QTest::newRow("white space only") << Bytes(" \n\t\n") << absent;
        QTest::newRow("empty") << Bytes("") << absent;
        // The byte c3 opens a two-byte UTF-8 sequence, but a line break follows it, so the text
        // cannot be decoded.
        QTest::newRow("not UTF-8") << Bytes("1.3.0\xc3\n") << absent;
        QTest::newRow("no file") << none << absent;
    }
    void version_from_file()
    {
        QFETCH(Bytes, content);
        QFETCH(Text, expected);
        Tree tree;
        if (content)
            tree.write("version.txt", *content);
        QCOMPARE(ostravel::product::version_from_file(tree.path("version.txt")), expected);
    }

    // The tree: the source root src/ (its pyproject.toml), the program app/bin/tool and its
    // version file app/bin/version.txt.
    void product_version_data()
    {
        QTest::addColumn<Bytes>("pyproject");
        QTest::addColumn<Bytes>("version_file");
        QTest::addColumn<QString>("root");
        QTest::addColumn<Text>("installed");
        QTest::addColumn<Text>("expected");
        // The three project files differ in one respect each: other has a name that is not
        // accepted, and empty has the right name with an empty version.
        const Bytes good = project("\"ostravel-gui-tool\"", "\"1.3.0\"");
        const Bytes other = project("\"ostravel_gui_tool\"", "\"1.3.0\"");
        const Bytes empty = project("\"ostravel-gui-tool\"", "\"\"");
        const Text installed = Text("0.9.0");
        // The three sources hold different numbers, so the result tells which one was used: 1.3.0
        // from the project file, 2.0.0 from the version file, 0.9.0 from the installed version.
        QTest::newRow("project file first") << good << Bytes("2.0.0\n") << "src" << installed << Text("1.3.0");
        QTest::newRow("root reached through a link") << good << none << "linked" << installed << Text("1.3.0");
        QTest::newRow("other distribution: version file")
            << other << Bytes("2.0.0\n") << "src" << installed << Text("2.0.0");
        // An empty version from a matching project file still ends the search, so 2.0.0 is not
        // reached.
        QTest::newRow("empty project version stops there") << empty << Bytes("2.0.0\n") << "src" << installed << Text("");
        // An empty root leaves source_root unset. The good project file is on disk all the same,
        // and the row shows that it is not looked for.
        QTest::newRow("installed build: version file")
            << good << Bytes("2.0.0\n") << QString() << installed << Text("2.0.0");
        QTest::newRow("root that does not exist") << none << Bytes("2.0.0\n") << "nowhere" << installed << Text("2.0.0");
        QTest::newRow("blank version file: installed") << none << Bytes(" \n") << "src" << installed << installed;
        QTest::newRow("nothing but the installed version") << none << none << "src" << installed << installed;
        QTest::newRow("nothing at all") << none << none << "src" << absent << absent;
    }
    void product_version()
    {
        QFETCH(Bytes, pyproject);
        QFETCH(Bytes, version_file);
        QFETCH(QString, root);
        QFETCH(Text, installed);
        QFETCH(Text, expected);
        Tree tree;
        // Also creates src itself, so the link made next has a real target even in rows without a
        // project file.
        tree.mkdir("src/ostravel");
        tree.link("linked", "src");
        tree.write("app/bin/tool", "\x7f" "ELF");
        if (pyproject)
            tree.write("src/pyproject.toml", *pyproject);
        if (version_file)
            tree.write("app/bin/version.txt", *version_file);
        Environment env;
        env.executable = tree.path("app/bin/tool");
        if (!root.isEmpty())
            env.source_root = tree.path(root);
        env.installed_version = installed;
        QCOMPARE(ostravel::product::product_version(env), expected);
    }

    void release_number_data()
    {
        QTest::addColumn<Text>("version");
        QTest::addColumn<Text>("expected");
        QTest::addColumn<Text>("pairing");
        const Text pairing130 = Text("for Ostravel firmware 1.3.0 and earlier");
        // pairing goes with expected: where a release number is found the sentence names it, and
        // where none is found the sentence is absent too.
        QTest::newRow("release") << Text("1.3.0") << Text("1.3.0") << pairing130;
        QTest::newRow("commit suffix") << Text("1.3.0-abcdef0") << Text("1.3.0") << pairing130;
        QTest::newRow("dirty commit suffix") << Text("1.3.0-1a2b3c4-dirty") << Text("1.3.0") << pairing130;
        // Together with the 7-digit rows above and the 6- and 41-digit rows below, this fixes the
        // accepted commit length at 7 to 40 digits.
        QTest::newRow("40-digit commit") << Text("1.3.0-" + QString(40, u'a')) << Text("1.3.0") << pairing130;
        QTest::newRow("zeros") << Text("0.0.0") << Text("0.0.0") << Text("for Ostravel firmware 0.0.0 and earlier");
        QTest::newRow("next major") << Text("2.0.0") << Text("2.0.0") << Text("for Ostravel firmware 2.0.0 and earlier");
        QTest::newRow("two numbers") << Text("1.3") << absent << absent;
        QTest::newRow("four numbers") << Text("1.3.0.1") << absent << absent;
        QTest::newRow("leading zero") << Text("01.3.0") << absent << absent;
        QTest::newRow("dirty without commit") << Text("1.3.0-dirty") << absent << absent;
        QTest::newRow("6-digit commit") << Text("1.3.0-abcdef") << absent << absent;
        QTest::newRow("41-digit commit") << Text("1.3.0-" + QString(41, u'a')) << absent << absent;
        QTest::newRow("upper-case commit") << Text("1.3.0-ABCDEF0") << absent << absent;
        QTest::newRow("leading blank") << Text(" 1.3.0") << absent << absent;
        QTest::newRow("leading letter") << Text("v1.3.0") << absent << absent;
        // A pattern whose end anchor tolerates a final line break would let this through, so the
        // row demands a match of the whole text.
        QTest::newRow("trailing line break") << Text("1.3.0\n") << absent << absent;
        // U+0663 is the Arabic-Indic digit three. Unicode-aware digit tests accept it, but a
        // release number takes ASCII digits.
        QTest::newRow("non-ASCII digit") << Text(QString::fromUtf16(u"1.3.\u0663")) << absent << absent;
        QTest::newRow("empty") << Text("") << absent << absent;
        QTest::newRow("absent") << absent << absent << absent;
    }
    void release_number()
    {
        QFETCH(Text, version);
        QFETCH(Text, expected);
        QFETCH(Text, pairing);
        QCOMPARE(ostravel::product::release_number(version), expected);
        QCOMPARE(firmware_pairing(version), pairing);
    }

    void shipped_file_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("found");
        QTest::newRow("regular file") << "file" << true;
        QTest::newRow("link to a file") << "link" << true;
        QTest::newRow("directory") << "directory" << false;
        QTest::newRow("dangling link") << "dangling" << false;
        QTest::newRow("missing") << "missing" << false;
    }
    void shipped_file()
    {
        QFETCH(QString, kind);
        QFETCH(bool, found);
        Tree tree;
        tree.write("X.app/Contents/MacOS/tool", "\x7f" "ELF");
        // The executable lies in MacOS, so the documents are looked for in Resources. The path is
        // relative to the tree and serves for both making and expecting the file.
        const QString doc = QStringLiteral("X.app/Contents/Resources/") + GUIDE_FILE;
        // The kind "missing" matches no branch and so creates nothing.
        if (kind == "file")
            tree.write(doc, "%PDF");
        else if (kind == "link") {
            tree.write("docs/guide.pdf", "%PDF");
            tree.link(doc, "docs/guide.pdf");
        }
        else if (kind == "directory")
            tree.mkdir(doc);
        else if (kind == "dangling")
            tree.link(doc, "docs/gone.pdf");
        Environment env;
        env.executable = tree.path("X.app/Contents/MacOS/tool");
        // For a link, the expected path is that of the link in Resources, not of docs/guide.pdf:
        // the directory is resolved, the document is not.
        QCOMPARE(guide_path(env), found ? Text(tree.path(doc)) : absent);
        QCOMPARE(ostravel::product::shipped_file(GUIDE_FILE, env), guide_path(env));
        // At this point the guide is the one document that may exist, so these two would be found
        // only if they shared its name.
        QCOMPARE(notices_path(env), absent);
        QCOMPARE(at_spec_path(env), absent);
    }

    // The counterpart of shipped_file: the two other documents exist and the guide does not, so a
    // mixed-up name shows in either direction.
    void documents_each_by_their_own_name()
    {
        Tree tree;
        tree.write("bin/tool", "\x7f" "ELF");
        tree.write(QStringLiteral("bin/") + NOTICES_FILE, "notices");
        tree.write(QStringLiteral("bin/") + AT_SPEC_FILE, "%PDF");
        Environment env;
        env.executable = tree.path("bin/tool");
        QCOMPARE(notices_path(env), Text(tree.path(QStringLiteral("bin/") + NOTICES_FILE)));
        QCOMPARE(at_spec_path(env), Text(tree.path(QStringLiteral("bin/") + AT_SPEC_FILE)));
        QCOMPARE(guide_path(env), absent);
    }

    void running_program()
    {
        const Environment env = running_environment();
        QCOMPARE(env.executable, QCoreApplication::applicationFilePath());
        // Without an argument the running program is used. Comparing with the plain canonical
        // directory holds as long as the test program does not itself lie in a directory named
        // MacOS.
        QCOMPARE(ostravel::product::shipped_dir(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());
    }

    // The build's version, the version file it writes beside every program and, in a
    // development build, the source tree's pyproject.toml must name the same version.
    void versions_of_this_build_agree()
    {
        const Environment env = running_environment();
        // Must come before the next line, which dereferences the optional.
        QVERIFY(env.installed_version);
        QVERIFY(!env.installed_version->isEmpty());
        const QString dir = ostravel::product::shipped_dir(env);
        QCOMPARE(ostravel::product::version_from_file(dir + QStringLiteral("/version.txt")), env.installed_version);
        // Without a source root there is no project file to compare, and the check is skipped.
        if (env.source_root) {
            QCOMPARE(ostravel::product::version_from_pyproject(*env.source_root + QStringLiteral("/pyproject.toml")),
                     env.installed_version);
        }
        QCOMPARE(ostravel::product::product_version(), env.installed_version);
    }

    // The About dialog pairs the tool with the firmware of its release number, so that number
    // must be the firmware the tool is validated against, whichever version source is read.
    void release_number_is_the_validated_firmware()
    {
        const auto& v = ostravel::versions::VALIDATED_FIRMWARE;
        const QString validated = QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.patch);
        const Environment env = running_environment();
        // release_number drops a commit suffix, so a build versioned 1.3.0-abcdef0 still has to
        // match 1.3.0 here.
        QCOMPARE(ostravel::product::release_number(env.installed_version), Text(validated));
        QCOMPARE(ostravel::product::release_number(ostravel::product::product_version()), Text(validated));
        QCOMPARE(firmware_pairing(ostravel::product::product_version()),
                 Text("for Ostravel firmware " + validated + " and earlier"));
    }
};

// Creates the QCoreApplication that applicationFilePath() needs, without a GUI. The .moc include
// that follows is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestProduct)
#include "tst_product.moc"
