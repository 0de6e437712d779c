// The administration commands as an administrator may run them: two at once on one base, cut in
// the middle by a kill, on a base another command holds; what they keep of what they replace; the
// server's password never kept nor shown. On a file, and on a server with OBSLEDGER_TEST_ENGINE.
#include "TestSupport.h"

#include "common/Settings.h"
#include "domain/BackupEngine.h"
#include "domain/ClinicCopy.h"
#include "domain/ServerBackup.h"
#include "store/Bulk.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

using namespace obs;
using obs::test::ProgramRun;
using obs::test::runAdmin;
using obs::test::TempClinic;

namespace {

QString fixture(const char* name) {
    return obs::test::legacyFixture(name);
}

// The acts of a base; -1 when it cannot be read as a whole base of the program.
qint64 actsOf(const QString& location) {
    StoredFigures f;
    return readStoredFigures(location, &f) ? f.acts : -1;
}

// What a folder holds, hidden files included.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A refusal in the clinic's words: exit 1, a French sentence saying nothing was done.
bool frenchRefusal(int code, const QString& err) {
    return code == 1 &&
           (err.contains(QStringLiteral("rien n'a été")) || err.contains(QStringLiteral("Rien n'a été")) ||
            err.contains(QStringLiteral("existe déjà")) || err.contains(QStringLiteral("n'a pas été modifié")));
}

} // namespace

class TestAdminCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void twoAtOnce_data();
    void twoAtOnce();
    void killedMidway_data();
    void killedMidway();
    void heldBaseRefused();
    void replacedBasesKept();
    void passwordsNeverKept_data();
    void passwordsNeverKept();
    void serverNoticesNotPrinted();
    void holdingsRefused_data();
    void holdingsRefused();
    void symbolicLinkDestination_data();
    void symbolicLinkDestination();

private:
    // The tool run with the temporary folder of the test's own, which must stay empty.
    QProcessEnvironment environment() const;
    QProcess* start(const QStringList& args);
    // The arguments of a command of the rows on the base `to`; empty when it does not apply there.
    QStringList command(const QString& name, const QString& to) const;

    QTemporaryDir m_sources;
    QString m_demo;     // a base of 400 acts
    QString m_register; // a base of the 40 acts of the small register
    QString m_tmp;      // TMPDIR of the commands
};

void TestAdminCommands::initTestCase() {
    QVERIFY(m_sources.isValid());
    m_demo = m_sources.filePath(QStringLiteral("demo.mdb"));
    m_register = m_sources.filePath(QStringLiteral("registre.mdb"));
    m_tmp = m_sources.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(m_tmp));
    QCOMPARE(runAdmin({QStringLiteral("init"), m_demo, QStringLiteral("--demo")}).code, 0);
    QCOMPARE(
        runAdmin({QStringLiteral("import"), fixture("small.mdb"), m_register, QStringLiteral("--garder-hors-limites")})
            .code,
        0);
    QCOMPARE(actsOf(m_demo), 400);
    QCOMPARE(actsOf(m_register), 40);
}

QProcessEnvironment TestAdminCommands::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), m_tmp);
    return env;
}

QProcess* TestAdminCommands::start(const QStringList& args) {
    auto* p = new QProcess(this);
    p->setProcessEnvironment(environment());
    p->start(obs::test::builtProgram(QStringLiteral("obsledger-admin")), args);
    return p;
}

QStringList TestAdminCommands::command(const QString& name, const QString& to) const {
    const bool server = isServerLocation(to);
    if (name == QLatin1String("init"))
        return server ? QStringList() : QStringList{QStringLiteral("init"), to, QStringLiteral("--demo")};
    if (name == QLatin1String("import"))
        return {QStringLiteral("import"), fixture("small.mdb"), to, QStringLiteral("--garder-hors-limites")};
    if (name == QLatin1String("copy"))
        return {QStringLiteral("copy"), m_demo, to};
    if (name == QLatin1String("copy-replace"))
        return {QStringLiteral("copy"), m_demo, to, QStringLiteral("--replace")};
    if (name == QLatin1String("import-replace"))
        return {QStringLiteral("import"), fixture("small.mdb"), to, QStringLiteral("--replace"),
                QStringLiteral("--garder-hors-limites")};
    return {};
}

void TestAdminCommands::twoAtOnce_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("import and import") << "import"
                                       << "import";
    QTest::newRow("import and init --demo") << "import"
                                            << "init";
    QTest::newRow("copy and copy") << "copy"
                                   << "copy";
    QTest::newRow("copy and import") << "copy"
                                     << "import";
}

// Two commands started together on one new (or empty) base, again and again: one fills it and is
// verified, the other refuses in French, and the base holds exactly the one's rows.
void TestAdminCommands::twoAtOnce() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    TempClinic clinic;
    const int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        // On a file, a new file each round; on a server, a new empty base.
        std::unique_ptr<obs::test::TempServerDatabase> fresh;
        if (clinic.onServer())
            fresh = std::make_unique<obs::test::TempServerDatabase>();
        const QString to = fresh ? fresh->conninfo() : clinic.file(QStringLiteral("nouvelle-%1.mdb").arg(round));
        const QStringList a = command(first, to), b = command(second, to);
        if (a.isEmpty() || b.isEmpty())
            QSKIP("init --demo makes a file only");
        QProcess* pa = start(a);
        QProcess* pb = start(b);
        QVERIFY(pa->waitForFinished(120000) && pb->waitForFinished(120000));
        const int ca = pa->exitCode(), cb = pb->exitCode();
        const QString ea = QString::fromUtf8(pa->readAllStandardError()),
                      eb = QString::fromUtf8(pb->readAllStandardError());
        QVERIFY2((ca == 0) != (cb == 0), qPrintable(QStringLiteral("%1 %2 / %3 %4").arg(ca).arg(ea).arg(cb).arg(eb)));
        const QString& loserErr = ca == 0 ? eb : ea;
        QVERIFY2(frenchRefusal(ca == 0 ? cb : ca, loserErr), qPrintable(loserErr));
        const QString winner = ca == 0 ? first : second;
        const qint64 expected = winner == QLatin1String("import") ? 40 : 400;
        QCOMPARE(actsOf(to), expected);
        if (!clinic.onServer())
            QCOMPARE(runAdmin({QStringLiteral("check"), to}).code, 0);
        delete pa;
        delete pb;
    }
    // Nothing half-made beside the bases, nothing in the temporary folder.
    if (!clinic.onServer()) {
        const QStringList left = entriesOf(clinic.dir()).filter(QStringLiteral(".partiel"));
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    }
    QVERIFY2(entriesOf(m_tmp).isEmpty(), qPrintable(entriesOf(m_tmp).join(u' ')));
}

void TestAdminCommands::killedMidway_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("signal");
    for (const char* name : {"init", "import", "copy", "copy-replace", "import-replace", "restore"})
        QTest::addRow("%s killed", name) << QString::fromLatin1(name) << int(SIGKILL);
    for (const char* name : {"import", "copy-replace"})
        QTest::addRow("%s stopped", name) << QString::fromLatin1(name) << int(SIGTERM);
}

// A command cut at several moments: the base is untouched or whole; a command stopped by a
// signal leaves nothing, one killed leaves nothing in the temporary folder that the next run on
// the same base does not take away.
void TestAdminCommands::killedMidway() {
    QFETCH(QString, name);
    QFETCH(int, signal);
    TempClinic clinic;
    const bool replaces = name.endsWith(QLatin1String("replace")) || name == QLatin1String("restore");
    if (clinic.onServer() && !replaces)
        QSKIP("a new base is a file: run with the file engine");
    if (replaces) {
        // The clinic's base holds the small register's acts; what replaces it holds others.
        QString why;
        QVERIFY2(copyClinic(m_register, clinic.location(), true, &why), qPrintable(why));
    }
    const int delays[] = {50, 300, 800};
    for (int delay : delays) {
        const QString to = replaces ? clinic.location() : clinic.file(QStringLiteral("tuee-%1.mdb").arg(delay));
        QStringList args = command(name, to);
        if (name == QLatin1String("restore"))
            args = {QStringLiteral("restore"), m_sources.filePath(QStringLiteral("demo.mdb"))};
        if (args.isEmpty())
            QSKIP("init --demo makes a file only");
        const qint64 before = replaces ? actsOf(to) : -1;
        QProcess* p = start(args);
        QVERIFY(p->waitForStarted());
        QTest::qWait(delay);
        // Only a command still running: a pid of 0 would name the test's own process group.
        if (const qint64 pid = p->processId(); pid > 0)
            ::kill(pid_t(pid), signal);
        p->waitForFinished(60000);
        const bool ended = p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
        delete p;
        const qint64 after = actsOf(to);
        if (!replaces && !ended)
            QVERIFY2(!QFileInfo::exists(to) || after >= 0, qPrintable(to));
        if (replaces)
            QVERIFY2(after == before || after == 400 || after == 40,
                     qPrintable(QStringLiteral("%1 actes après, %2 avant").arg(after).arg(before)));
        if (signal == SIGTERM) {
            // The tools the command ran (mdbtools) end on their own once their reader is gone.
            QTRY_VERIFY2_WITH_TIMEOUT(entriesOf(m_tmp).isEmpty(), qPrintable(entriesOf(m_tmp).join(u' ')), 3000);
            QCOMPARE(entriesOf(clinic.dir()).filter(QStringLiteral(".partiel")), QStringList());
        }
        // Once left untouched for a while (another computer's file being written is not), what a
        // killed command left is cleared by the next run of it, which goes through.
        for (const QString& name : entriesOf(clinic.dir()).filter(QStringLiteral(".partiel"))) {
            QFile left(clinic.file(name));
            QVERIFY(left.open(QIODevice::ReadWrite));
            QVERIFY(left.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        }
        const ProgramRun again = runAdmin(args, environment());
        if (!replaces && !ended)
            QVERIFY2(again.code == 0 || QFileInfo::exists(to), qPrintable(again.err));
        QVERIFY2(entriesOf(m_tmp).isEmpty(), qPrintable(entriesOf(m_tmp).join(u' ')));
        QCOMPARE(entriesOf(clinic.dir()).filter(QStringLiteral(".partiel")), QStringList());
    }
}

// A base held by another command: the command waits, then refuses naming it, writing nothing.
void TestAdminCommands::heldBaseRefused() {
    TempClinic clinic;
    const QString to = clinic.onServer() ? clinic.location() : clinic.file(QStringLiteral("tenue.mdb"));
    Status s;
    const auto held = holdBase(to, QStringLiteral("« obsledger-admin essai »"), 1000, &s);
    QVERIFY2(held, qPrintable(s.message));
    QElapsedTimer clock;
    clock.start();
    const ProgramRun r = runAdmin(command(QStringLiteral("import"), to), environment());
    QCOMPARE(r.code, 1);
    QVERIFY(clock.elapsed() >= kFileLockWaitMs);
    QVERIFY2(r.err.contains(QStringLiteral("en cours d'utilisation par")), qPrintable(r.err));
    QVERIFY(r.err.contains(QStringLiteral("rien n'a été fait")));
    if (clinic.onServer()) {
        QVERIFY2(r.err.contains(QStringLiteral("\"obsledger-admin essai\"")), qPrintable(r.err));
        QCOMPARE(actsOf(to), 0);
    } else {
        QVERIFY2(r.err.contains(QStringLiteral("processus %1").arg(QCoreApplication::applicationPid())),
                 qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(to));
    }
}

// Each restore, copy --replace and import --replace keeps what it replaced under a name of its
// own, and says where.
void TestAdminCommands::replacedBasesKept() {
    TempClinic clinic;
    const QString to = clinic.location();
    QDir(clinic.dir()).mkpath(QStringLiteral("sauvegardes"));
    const QString backup = clinic.file(QStringLiteral("sauvegardes/OBSLEDGER.MDB"));
    QString why;
    QVERIFY2(copyClinic(m_register, backup, false, &why), qPrintable(why));
    QStringList kept;
    auto keptIn = [&](const ProgramRun& r) {
        const QString line = r.out.section(QStringLiteral("conservée"), 1).section(u'\n', 0, 0);
        const QString path = line.section(QStringLiteral(" dans "), 1).trimmed();
        QVERIFY2(r.code == 0 && QFileInfo::exists(path), qPrintable(r.out + r.err));
        QVERIFY(!kept.contains(path));
        kept << path;
    };
    const QList<QStringList> commands{{QStringLiteral("copy"), m_demo, to, QStringLiteral("--replace")},
                                      {QStringLiteral("restore"), backup},
                                      {QStringLiteral("restore"), backup},
                                      {QStringLiteral("copy"), m_demo, to, QStringLiteral("--replace")},
                                      command(QStringLiteral("import-replace"), to)};
    // The clinic's base first holds something to keep.
    QCOMPARE(runAdmin({QStringLiteral("copy"), m_register, to}, environment()).code, 0);
    const qint64 held[] = {40, 400, 40, 40, 400};
    for (int i = 0; i < commands.size(); ++i) {
        keptIn(runAdmin(commands[i], environment()));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(actsOf(kept.last()), held[i]);
    }
    // Every copy is still there.
    for (const QString& path : std::as_const(kept))
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
}

void TestAdminCommands::passwordsNeverKept_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("URI") << "postgresql://compta:s3cr3t@serveur/obsledger";
    QTest::newRow("URI with options") << "postgres://compta:s3cr3t@serveur:5432/obsledger?sslmode=verify-full";
    QTest::newRow("URI option") << "postgresql://serveur/obsledger?user=compta&password=s3cr3t";
    QTest::newRow("key/value") << "host=serveur dbname=obsledger password=s3cr3t";
    QTest::newRow("key/value spaced and quoted") << "host=serveur PASSWORD = 's3cr3t x' dbname=obsledger";
    QTest::newRow("URI with a typo") << "postgressql://compta:s3cr3t@serveur/obsledger";
    QTest::newRow("quote left open") << "host=serveur dbname=obsledger password='s3cr3t";
    QTest::newRow("bad port") << "host=serveur port=cinq dbname=obsledger password=s3cr3t";
}

void TestAdminCommands::passwordsNeverKept() {
    QFETCH(QString, address);
    TempClinic clinic;
    const QString settings = Settings::fileFor(kSettingsApp);
    const ProgramRun set = runAdmin({QStringLiteral("set-server"), address});
    QCOMPARE(set.code, 2);
    QVERIFY2(set.err.contains(QStringLiteral("mot de passe")), qPrintable(set.err));
    QVERIFY(!set.err.contains(QStringLiteral("s3cr3t")));
    QFile file(settings);
    QVERIFY(!file.open(QIODevice::ReadOnly) || !file.readAll().contains("s3cr3t"));
    file.close();
    // Written in the settings by hand, it is still never shown.
    QVERIFY(Settings::setServer(address));
    const ProgramRun path = runAdmin({QStringLiteral("path")});
    QCOMPARE(path.code, 0);
    QVERIFY2(!path.out.contains(QStringLiteral("s3cr3t")) && !path.err.contains(QStringLiteral("s3cr3t")),
             qPrintable(path.out));
    QVERIFY2(path.out.contains(QStringLiteral("serveur")), qPrintable(path.out));
}

// What the server tells a session in passing (a notice, a warning when it is stopped at once) is
// not printed to the terminal in its English.
void TestAdminCommands::serverNoticesNotPrinted() {
    TempClinic clinic;
    if (!clinic.onServer())
        QSKIP("a server's notices");
    QProcess p;
    p.start(obs::test::builtProgram(QStringLiteral("obsledger-admin")), {QStringLiteral("sql"), clinic.location()});
    p.write("DROP TABLE IF EXISTS pas_de_table;\n");
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(!err.contains(QStringLiteral("NOTICE")), qPrintable(err));
}

void TestAdminCommands::holdingsRefused_data() {
    QTest::addColumn<QString>("held");
    QTest::newRow("reference entries only") << "items";
    QTest::newRow("acts only") << "actes";
}

// Without --replace, a base holding anything is refused, whichever command fills it.
void TestAdminCommands::holdingsRefused() {
    QFETCH(QString, held);
    TempClinic clinic;
    if (held == QLatin1String("items"))
        clinic.addMemo(1, QStringLiteral("MARTIN"));
    else
        clinic.addAct({{QStringLiteral("Nom"), QStringLiteral("DÉJÀ")}});
    BaseHoldings before;
    QVERIFY(readHoldings(clinic.location(), &before));
    for (const QString& name : {QStringLiteral("copy"), QStringLiteral("import")}) {
        const ProgramRun r = runAdmin(command(name, clinic.location()), environment());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("contient déjà")) && r.err.contains(QStringLiteral("--replace")),
                 qPrintable(r.err));
        BaseHoldings after;
        QVERIFY(readHoldings(clinic.location(), &after));
        QCOMPARE(after.acts, before.acts);
        QCOMPARE(after.entries, before.entries);
        QCOMPARE(after.journal, before.journal);
    }
}

void TestAdminCommands::symbolicLinkDestination_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("init") << "init";
    QTest::newRow("import") << "import";
    QTest::newRow("copy") << "copy";
}

// A destination named through a link that leads nowhere yet: the base is made where the link
// leads, with the rights of any other base, the link kept.
void TestAdminCommands::symbolicLinkDestination() {
    QFETCH(QString, name);
    TempClinic clinic;
    if (clinic.onServer())
        QSKIP("a file's link");
    QDir(clinic.dir()).mkpath(QStringLiteral("donnees"));
    const QString target = clinic.file(QStringLiteral("donnees/OBSLEDGER.mdb"));
    const QString link = clinic.file(QStringLiteral("lien.mdb"));
    QVERIFY(QFile::link(target, link));
    const ProgramRun r = runAdmin(command(name, link), environment());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(QFileInfo(link).isSymLink());
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QVERIFY(actsOf(target) > 0);
}

QTEST_MAIN(TestAdminCommands)
#include "test_admin_commands.moc"
