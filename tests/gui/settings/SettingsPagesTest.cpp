/*
 * Checks all nine settings sub-pages through their public control accessors, with a
 * ScriptedDialogs service that records every dialog and answers only what a test queued. The
 * checks cover four things: load() fills controls without raising any signal, user edits reach
 * ProgramData::settings and raise changed(), controls have their first-start values and ranges,
 * and show/enable rules hold between controls. It also covers relabelling from a TextTable, unique
 * object names and layout fit. Pages builds every page over one shared ProgramData under one host
 * widget, and ChangedSpies sums their changed() signals. Nearly every test builds fresh data,
 * dialogs and pages, so nothing carries over between tests. Pages are not wired to each other
 * unless a test connects them itself.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "ScriptedDialogs.h"
#include "core/Settings.h"
#include "gui/settings/AgentSettingsPage.h"
#include "gui/settings/DiskSettingsPage.h"
#include "gui/settings/FolderField.h"
#include "gui/settings/FtpSettingsPage.h"
#include "gui/settings/IgnoreListSettingsPage.h"
#include "gui/settings/ImmediateSettingsPage.h"
#include "gui/settings/InternetSettingsPage.h"
#include "gui/settings/MiscSettingsPage.h"
#include "gui/settings/ReportSettingsPage.h"
#include "gui/settings/RetentionGroup.h"
#include "gui/settings/SchedulerSettingsPage.h"
#include "support/TempDir.h"
#include "text/TextTable.h"

namespace arkwell::gui {
namespace {

using test::ScriptedDialogs;

// Every sub-page over one program data, as the settings page holds them.
struct Pages {
  // Each page gets &host as its Qt parent, so host owns and deletes all of them. This is valid
  // only because host is declared before the page pointers: members are initialised in declaration
  // order, not in the order of this list.
  Pages(core::ProgramData& data, core::DialogService& dialogs)
      : agent(new AgentSettingsPage(data, dialogs, &host)),
        disk(new DiskSettingsPage(data, dialogs, &host)),
        ftp(new FtpSettingsPage(data, dialogs, &host)),
        internet(new InternetSettingsPage(data, dialogs, &host)),
        misc(new MiscSettingsPage(data, dialogs, &host)),
        reports(new ReportSettingsPage(data, dialogs, &host)),
        ignore(new IgnoreListSettingsPage(data, dialogs, &host)),
        immediate(new ImmediateSettingsPage(data, dialogs, &host)),
        scheduler(new SchedulerSettingsPage(data, dialogs, &host)) {}

  // Fixed order of the pages, used by ChangedSpies, by the load loops and by the name and layout
  // tests. A page added to Pages but left out here escapes all of those checks.
  QList<SettingsSubPage*> all() const {
    return {agent, disk, ftp, internet, misc, reports, ignore, immediate, scheduler};
  }

  // Must stay declared above the page pointers so that it exists when the constructor passes its
  // address. No test shows it; it only owns the pages.
  QWidget host;
  // Non-owning pointers; host deletes the pages, except in the layout test, which reparents them
  // and deletes them itself.
  AgentSettingsPage* agent;
  DiskSettingsPage* disk;
  FtpSettingsPage* ftp;
  InternetSettingsPage* internet;
  MiscSettingsPage* misc;
  ReportSettingsPage* reports;
  IgnoreListSettingsPage* ignore;
  ImmediateSettingsPage* immediate;
  SchedulerSettingsPage* scheduler;
};

// Counts changed() of every page together.
struct ChangedSpies {
  // One spy per page, attached at construction, so only signals emitted afterwards are counted.
  // The load test therefore builds this after setLanguages so that call's own signals are
  // excluded.
  explicit ChangedSpies(const Pages& pages) {
    for (SettingsSubPage* page : pages.all())
      spies.push_back(std::make_unique<QSignalSpy>(page, &SettingsSubPage::changed));
  }
  // Total over all pages: two changed() from one page and one from another give 3. Tests compare
  // with 0 or with "at least 1", because one user action can emit several times; typing "mx" is
  // two key events.
  int count() const {
    int total = 0;
    for (const auto& spy : spies) total += spy->count();
    return total;
  }
  // QSignalSpy is a QObject and can be neither copied nor moved, so the vector holds owning
  // pointers.
  std::vector<std::unique_ptr<QSignalSpy>> spies;
};

// Sends real key events one character at a time, so pages react as to typing rather than to
// setText. The characters are inserted at the cursor, so a test clears an edit first when it
// already holds text.
void typeInto(QWidget* edit, const QString& text) {
  QTest::keyClicks(edit, text);
}

// Every field is given a value that differs from the first-start values checked elsewhere, for
// example disk 8/6 against 14/3, shutdown 120 against 5, and access 2 against direct access 1. A
// control that load() leaves untouched therefore fails its comparison.
core::Settings sampleSettings() {
  core::Settings s;
  s.ftpMaxDays = 21;
  s.ftpMinKeep = 4;
  // systemAccount is false here, so after load the account edit must come up enabled, as the last
  // expectation checks.
  s.debugMode = true;
  s.systemAccount = false;
  s.serviceAccount = "backupper";
  s.servicePassword = "secret";
  s.internetAccess = 2;
  s.proxyServer = "proxy.lan:3128";
  s.proxyUserId = "ann";
  s.proxyPassword = "pw";
  s.immediateTargetDir = "/srv/versions";
  s.immediateEvery = 7;
  s.immediateRemove = 600;
  s.reportsCreate = true;
  s.reportsFileDetails = true;
  s.reportsSave = true;
  s.reportsSaveDir = "/srv/reports";
  s.reportsRemoveDays = 30;
  s.diskMaxDays = 8;
  s.diskMinKeep = 6;
  s.shutdownDelay = 120;
  s.defaultDir = "\\\\nas\\backups";
  s.runBefore = "/usr/local/bin/before.sh";
  s.runAfter = "/usr/local/bin/after.sh";
  s.mailSend = true;
  s.mailSmtp = "smtp.lan";
  s.mailFrom = "backup@lan";
  // Two recipients, which the plain-text edit must show joined by a single newline.
  s.recipients = {"ann@lan", "bob@lan"};
  s.mailSubject = "Nightly";
  s.mailUser = "mailer";
  s.mailPassword = "mail-pw";
  s.mailRequireCheckedCertificate = true;
  s.language = "English";
  return s;
}

// Load must be silent: no changed(), languageChosen() or accessChanged(). The data must still
// equal sampleSettings() afterwards, so filling a control must not echo a value back into the
// settings.
TEST(SettingsPages, LoadFillsEveryControlWithoutMarkingChanged) {
  core::ProgramData data;
  ScriptedDialogs dialogs;
  Pages pages(data, dialogs);
  // The language list must exist before load can select "English". It is set before the spies
  // exist, so any signal it emits is not counted.
  pages.misc->setLanguages({"Nederlands", "English"}, "Nederlands");
  ChangedSpies changed(pages);
  QSignalSpy language(pages.misc, &MiscSettingsPage::languageChosen);
  QSignalSpy access(pages.internet, &InternetSettingsPage::accessChanged);

  // The data is filled only after the pages are built, so every control still holds its
  // first-start value until load() runs.
  data.settings = sampleSettings();
  // Given in one order but expected back sorted: ".bak" must come first in the list widget.
  data.ignoreList.setEntries({"\\cache\\", ".bak"});
  for (SettingsSubPage* page : pages.all()) page->load();

  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(language.count(), 0);
  EXPECT_EQ(access.count(), 0);
  const core::Settings& s = data.settings;
  EXPECT_EQ(s, sampleSettings()) << "loading must not write back into the data";

  // QVariant lets ints, bools and strings sit in one table. A const char* expectation becomes a
  // QString variant, so it compares equal to the QString read from a control.
  struct Expect {
    const char* control;
    QVariant shown;
    QVariant expected;
  };
  // All shown values are read once, right after load, so the table is a snapshot of the controls
  // in that state.
  const Expect expectations[] = {
      {"default target", pages.disk->defaultTargetField()->text(), s.defaultDir},
      {"run before", pages.disk->runBeforeEdit()->text(), s.runBefore},
      {"run after", pages.disk->runAfterEdit()->text(), s.runAfter},
      {"disk remove after", pages.disk->retentionGroup()->removeAfterSpin()->value(), 8},
      {"disk min keep", pages.disk->retentionGroup()->minKeepSpin()->value(), 6},
      {"ftp remove after", pages.ftp->retentionGroup()->removeAfterSpin()->value(), 21},
      {"ftp min keep", pages.ftp->retentionGroup()->minKeepSpin()->value(), 4},
      {"proxy choice", pages.internet->accessButton(2)->isChecked(), true},
      {"direct choice", pages.internet->accessButton(1)->isChecked(), false},
      {"proxy server", pages.internet->proxyServerEdit()->text(), s.proxyServer},
      {"proxy user", pages.internet->proxyUserEdit()->text(), s.proxyUserId},
      {"proxy password", pages.internet->proxyPasswordEdit()->text(), s.proxyPassword},
      {"language", pages.misc->languageBox()->currentText(), "English"},
      {"shutdown delay", pages.misc->shutdownDelaySpin()->value(), 120},
      {"create reports", pages.reports->createReportsCheck()->isChecked(), true},
      {"file details", pages.reports->fileDetailsCheck()->isChecked(), true},
      {"save reports", pages.reports->saveReportsCheck()->isChecked(), true},
      {"report folder", pages.reports->reportFolderField()->text(), s.reportsSaveDir},
      {"report days", pages.reports->removeDaysSpin()->value(), 30},
      {"send mail", pages.reports->sendMailCheck()->isChecked(), true},
      {"smtp", pages.reports->smtpEdit()->text(), s.mailSmtp},
      {"smtp user", pages.reports->smtpUserEdit()->text(), s.mailUser},
      {"smtp password", pages.reports->smtpPasswordEdit()->text(), s.mailPassword},
      {"smtp password hidden", pages.reports->smtpPasswordEdit()->echoMode() == QLineEdit::Password, true},
      {"checked certificate", pages.reports->checkedCertificateCheck()->isChecked(), true},
      {"from", pages.reports->fromEdit()->text(), s.mailFrom},
      {"to", pages.reports->recipientsEdit()->toPlainText(), "ann@lan\nbob@lan"},
      {"subject", pages.reports->subjectEdit()->text(), s.mailSubject},
      {"ignore list", pages.ignore->entryList()->count(), 2},
      {"first ignore entry", pages.ignore->entryList()->item(0)->text(), ".bak"},
      {"immediate target", pages.immediate->targetField()->text(), s.immediateTargetDir},
      {"immediate every", pages.immediate->everySpin()->value(), 7},
      {"immediate remove", pages.immediate->removeSpin()->value(), 600},
      {"debug mode", pages.agent->debugModeCheck()->isChecked(), true},
      {"system account", pages.agent->systemAccountCheck()->isChecked(), false},
      {"account", pages.agent->accountEdit()->text(), s.serviceAccount},
      {"account password", pages.agent->accountPasswordEdit()->text(), s.servicePassword},
      {"account enabled", pages.agent->accountEdit()->isEnabled(), true},
  };
  // The control name is streamed into the failure message, so a failing row can be identified.
  for (const Expect& e : expectations) EXPECT_EQ(e.shown, e.expected) << e.control;
}

// These are the values the constructors show before any load(). The edit test relies on the same
// defaults when it checks that untouched neighbours stay at 14 and 3.
TEST(SettingsPages, ControlsStartWithTheFirstStartValues) {
  core::ProgramData data;
  ScriptedDialogs dialogs;
  Pages pages(data, dialogs);
  EXPECT_TRUE(pages.internet->accessButton(1)->isChecked());
  // With direct access (button 1) checked, the proxy group starts hidden.
  EXPECT_TRUE(pages.internet->proxyGroup()->isHidden());
  EXPECT_EQ(pages.disk->retentionGroup()->removeAfterSpin()->value(), 14);
  EXPECT_EQ(pages.disk->retentionGroup()->minKeepSpin()->value(), 3);
  EXPECT_EQ(pages.immediate->everySpin()->value(), 5);
  EXPECT_EQ(pages.immediate->removeSpin()->value(), 1440);
  EXPECT_EQ(pages.reports->removeDaysSpin()->value(), 14);
  EXPECT_FALSE(pages.reports->reportFolderField()->isEnabled()) << "saving is off on a first start";
  EXPECT_EQ(pages.misc->shutdownDelaySpin()->value(), 5);
  EXPECT_TRUE(pages.agent->systemAccountCheck()->isChecked());
  EXPECT_FALSE(pages.agent->accountEdit()->isEnabled());
  // The list starts with the IgnoreList defaults even though no load() ran.
  EXPECT_EQ(pages.ignore->entryList()->count(), core::IgnoreList::defaultEntries().size());
}

// Each case edits one control and checks the field it belongs to and, where one exists, a
// neighbouring field that must stay unchanged. For example, typing into run before must leave
// runAfter empty, and changing the disk age must leave ftpMaxDays at its default 14. This catches
// a control wired to the wrong field.
TEST(SettingsPages, UserEditsGoIntoTheDataAndMarkChanged) {
  struct Case {
    const char* name;
    std::function<void(Pages&)> edit;
    std::function<bool(const core::Settings&)> stored;
  };
  const Case cases[] = {
      {"default target typed", [](Pages& p) { typeInto(p.disk->defaultTargetField()->lineEdit(), "/mnt/b"); },
       [](const core::Settings& s) { return s.defaultDir == "/mnt/b"; }},
      {"run before typed", [](Pages& p) { typeInto(p.disk->runBeforeEdit(), "pre.sh"); },
       [](const core::Settings& s) { return s.runBefore == "pre.sh" && s.runAfter.isEmpty(); }},
      {"run after typed", [](Pages& p) { typeInto(p.disk->runAfterEdit(), "post.sh"); },
       [](const core::Settings& s) { return s.runAfter == "post.sh" && s.runBefore.isEmpty(); }},
      {"disk age", [](Pages& p) { p.disk->retentionGroup()->removeAfterSpin()->setValue(40); },
       [](const core::Settings& s) { return s.diskMaxDays == 40 && s.ftpMaxDays == 14; }},
      {"disk minimum", [](Pages& p) { p.disk->retentionGroup()->minKeepSpin()->setValue(9); },
       [](const core::Settings& s) { return s.diskMinKeep == 9 && s.ftpMinKeep == 3; }},
      {"ftp age", [](Pages& p) { p.ftp->retentionGroup()->removeAfterSpin()->setValue(50); },
       [](const core::Settings& s) { return s.ftpMaxDays == 50 && s.diskMaxDays == 14; }},
      {"ftp minimum", [](Pages& p) { p.ftp->retentionGroup()->minKeepSpin()->setValue(0); },
       [](const core::Settings& s) { return s.ftpMinKeep == 0 && s.diskMinKeep == 3; }},
      {"no internet", [](Pages& p) { p.internet->accessButton(0)->click(); },
       [](const core::Settings& s) { return s.internetAccess == 0; }},
      {"via proxy", [](Pages& p) { p.internet->accessButton(2)->click(); },
       [](const core::Settings& s) { return s.internetAccess == 2; }},
      {"proxy server", [](Pages& p) { typeInto(p.internet->proxyServerEdit(), "px:8080"); },
       [](const core::Settings& s) { return s.proxyServer == "px:8080"; }},
      {"proxy user", [](Pages& p) { typeInto(p.internet->proxyUserEdit(), "u"); },
       [](const core::Settings& s) { return s.proxyUserId == "u"; }},
      {"proxy password", [](Pages& p) { typeInto(p.internet->proxyPasswordEdit(), "p"); },
       [](const core::Settings& s) { return s.proxyPassword == "p"; }},
      {"shutdown delay", [](Pages& p) { p.misc->shutdownDelaySpin()->setValue(60); },
       [](const core::Settings& s) { return s.shutdownDelay == 60; }},
      {"create reports", [](Pages& p) { p.reports->createReportsCheck()->click(); },
       [](const core::Settings& s) { return s.reportsCreate && !s.reportsFileDetails; }},
      {"file details", [](Pages& p) { p.reports->fileDetailsCheck()->click(); },
       [](const core::Settings& s) { return s.reportsFileDetails && !s.reportsCreate; }},
      {"save reports", [](Pages& p) { p.reports->saveReportsCheck()->click(); },
       [](const core::Settings& s) { return s.reportsSave; }},
      {"report days", [](Pages& p) { p.reports->removeDaysSpin()->setValue(3); },
       [](const core::Settings& s) { return s.reportsRemoveDays == 3; }},
      {"send mail", [](Pages& p) { p.reports->sendMailCheck()->click(); },
       [](const core::Settings& s) { return s.mailSend; }},
      {"checked certificate", [](Pages& p) { p.reports->checkedCertificateCheck()->click(); },
       [](const core::Settings& s) { return s.mailRequireCheckedCertificate && !s.mailSend; }},
      {"smtp", [](Pages& p) { typeInto(p.reports->smtpEdit(), "mx"); },
       [](const core::Settings& s) { return s.mailSmtp == "mx" && s.mailFrom.isEmpty(); }},
      {"smtp user", [](Pages& p) { typeInto(p.reports->smtpUserEdit(), "ann"); },
       [](const core::Settings& s) { return s.mailUser == "ann" && s.mailPassword.isEmpty(); }},
      {"smtp password", [](Pages& p) { typeInto(p.reports->smtpPasswordEdit(), "pw"); },
       [](const core::Settings& s) { return s.mailPassword == "pw" && s.mailUser.isEmpty(); }},
      {"from", [](Pages& p) { typeInto(p.reports->fromEdit(), "me@x"); },
       [](const core::Settings& s) { return s.mailFrom == "me@x" && s.mailSmtp.isEmpty(); }},
      {"subject", [](Pages& p) { typeInto(p.reports->subjectEdit(), "Hi"); },
       [](const core::Settings& s) { return s.mailSubject == "Hi"; }},
      {"immediate target", [](Pages& p) { typeInto(p.immediate->targetField()->lineEdit(), "/v"); },
       [](const core::Settings& s) { return s.immediateTargetDir == "/v"; }},
      {"immediate every", [](Pages& p) { p.immediate->everySpin()->setValue(2); },
       [](const core::Settings& s) { return s.immediateEvery == 2; }},
      {"immediate remove", [](Pages& p) { p.immediate->removeSpin()->setValue(10000); },
       [](const core::Settings& s) { return s.immediateRemove == 10000; }},
      {"debug mode", [](Pages& p) { p.agent->debugModeCheck()->click(); },
       [](const core::Settings& s) { return s.debugMode; }},
      {"system account off", [](Pages& p) { p.agent->systemAccountCheck()->click(); },
       [](const core::Settings& s) { return !s.systemAccount; }},
      {"account",
       [](Pages& p) {
         // The account edit is disabled while the system account is checked, and a disabled widget
         // ignores key events, so the check is cleared first. That click also sets systemAccount
         // to false in the data.
         p.agent->systemAccountCheck()->click();
         typeInto(p.agent->accountEdit(), "svc");
       },
       [](const core::Settings& s) { return s.serviceAccount == "svc" && s.servicePassword.isEmpty(); }},
      {"account password",
       [](Pages& p) {
         // Same order as the account case: the password edit only accepts typing once the system
         // account is unchecked.
         p.agent->systemAccountCheck()->click();
         typeInto(p.agent->accountPasswordEdit(), "pw");
       },
       [](const core::Settings& s) { return s.servicePassword == "pw" && s.serviceAccount.isEmpty(); }},
  };
  // Each case gets its own data, dialogs and pages, so earlier edits cannot satisfy a later
  // predicate. SCOPED_TRACE names the failing case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::ProgramData data;
    ScriptedDialogs dialogs;
    Pages pages(data, dialogs);
    ChangedSpies changed(pages);
    c.edit(pages);
    EXPECT_TRUE(c.stored(data.settings));
    // At least one, not exactly one, because keyClicks types character by character and each
    // character may emit.
    EXPECT_GE(changed.count(), 1);
    // A plain edit must open no dialog. Folder fields are typed into without Return or leaving
    // focus, so they must not yet try to create the folder.
    EXPECT_TRUE(dialogs.calls.empty());
  }
}

// Each spin box's bounds must match the range its setting may hold, so no value outside that range
// can be entered.
TEST(SettingsPages, SpinsAreLimitedToTheSettingRanges) {
  core::ProgramData data;
  ScriptedDialogs dialogs;
  Pages pages(data, dialogs);
  struct Range {
    const char* name;
    QSpinBox* spin;
    int minimum;
    int maximum;
  };
  const Range ranges[] = {
      {"disk age", pages.disk->retentionGroup()->removeAfterSpin(), 0, 1000},
      {"disk minimum", pages.disk->retentionGroup()->minKeepSpin(), 0, 365},
      {"ftp age", pages.ftp->retentionGroup()->removeAfterSpin(), 0, 1000},
      {"ftp minimum", pages.ftp->retentionGroup()->minKeepSpin(), 0, 365},
      {"shutdown delay", pages.misc->shutdownDelaySpin(), 5, 999999},
      {"report days", pages.reports->removeDaysSpin(), 1, 1000},
      {"immediate every", pages.immediate->everySpin(), 2, 1000},
      {"immediate remove", pages.immediate->removeSpin(), 10, 10000},
  };
  for (const Range& r : ranges) {
    EXPECT_EQ(r.spin->minimum(), r.minimum) << r.name;
    EXPECT_EQ(r.spin->maximum(), r.maximum) << r.name;
  }
}

// Works on a lone page with no parent, built on the stack over a two-entry list.
TEST(SettingsPages, IgnoreListInsertAndDeleteFollowTheListRules) {
  core::ProgramData data;
  data.ignoreList.setEntries({".bak", "\\temp\\"});
  ScriptedDialogs dialogs;
  IgnoreListSettingsPage page(data, dialogs);
  QSignalSpy changed(&page, &SettingsSubPage::changed);
  // Reads the list widget row by row, so its order can be compared with the data's order.
  auto shown = [&] {
    QStringList items;
    for (int i = 0; i < page.entryList()->count(); ++i) items << page.entryList()->item(i)->text();
    return items;
  };

  // Leading and trailing blanks are typed on purpose. The expectation below requires them to be
  // trimmed while the case is kept. It also requires a case-insensitive sort: ".OLD" lands between
  // ".bak" and "\temp\", whereas a case-sensitive order would put 'O' before 'b'.
  typeInto(page.entryEdit(), "  .OLD  ");
  page.insertButton()->click();
  EXPECT_EQ(data.ignoreList.entries(), QStringList({".bak", ".OLD", "\\temp\\"}));
  EXPECT_EQ(shown(), data.ignoreList.entries());
  // After insert, the new entry is both the current row and selected.
  EXPECT_EQ(page.entryList()->currentRow(), 1) << "the new entry is selected";
  EXPECT_TRUE(page.entryList()->item(1)->isSelected());
  EXPECT_EQ(changed.count(), 1);

  // Already present in another case, and blank: nothing happens.
  for (const char* refused : {"\\TEMP\\", "   "}) {
    // setText replaces whatever the edit holds after the insert. "\TEMP\" differs from an existing
    // entry only in case, and blanks trim to nothing. Both must be refused without emitting
    // changed().
    page.entryEdit()->setText(QString::fromLatin1(refused));
    page.insertButton()->click();
    EXPECT_EQ(shown(), QStringList({".bak", ".OLD", "\\temp\\"})) << refused;
  }
  EXPECT_EQ(changed.count(), 1);

  // Row 2 is "\temp\". The edit is emptied first so the assertion below can show that Delete puts
  // the removed text back into it.
  page.entryList()->setCurrentRow(2);
  page.entryEdit()->clear();
  page.deleteButton()->click();
  EXPECT_EQ(page.entryEdit()->text(), "\\temp\\") << "the removed entry comes back for editing";
  EXPECT_EQ(data.ignoreList.entries(), QStringList({".bak", ".OLD"}));
  EXPECT_EQ(shown(), data.ignoreList.entries());
  // The deletion is the second real change.
  EXPECT_EQ(changed.count(), 2);

  // Without a selection Delete does nothing.
  page.entryList()->clearSelection();
  // The current row and the selection are both cleared, so no item can be taken as the one to
  // delete.
  page.entryList()->setCurrentRow(-1);
  page.deleteButton()->click();
  EXPECT_EQ(data.ignoreList.entries().size(), 2);
  EXPECT_EQ(changed.count(), 2);
}

// The four dependent widgets follow saveReportsCheck in both directions, while createReportsCheck
// does not.
TEST(SettingsPages, SaveReportsEnablesTheFolderAndTheAgeControls) {
  core::ProgramData data;
  ScriptedDialogs dialogs;
  ReportSettingsPage page(data, dialogs);
  const QList<QWidget*> dependent = {page.reportFolderField(), page.removeDaysSpin(), page.removeDaysLabel(),
                                     page.removeDaysUnitLabel()};
  auto enabledStates = [&] {
    QList<bool> states;
    for (QWidget* w : dependent) states << w->isEnabled();
    return states;
  };
  // All four start disabled because reportsSave is off in fresh settings.
  EXPECT_EQ(enabledStates(), QList<bool>(4, false));
  page.saveReportsCheck()->click();
  EXPECT_EQ(enabledStates(), QList<bool>(4, true));
  EXPECT_TRUE(page.createReportsCheck()->isEnabled()) << "only the folder and age follow the check box";
  page.saveReportsCheck()->click();
  EXPECT_EQ(enabledStates(), QList<bool>(4, false));

  // Set in the data without a click, then loaded, to show load() applies the same enable rule as
  // the click.
  data.settings.reportsSave = true;
  page.load();
  EXPECT_EQ(enabledStates(), QList<bool>(4, true)) << "load applies the rule too";
}

// Pressing Return in the folder field creates the typed folder. When creation fails, an Error
// dialog names the path.
TEST(SettingsPages, ReportFolderIsCreatedWhenLeftAndNamedWhenThatFails) {
  test::TempDir dir;
  // A plain file is used as a parent, so any path below it cannot become a directory.
  test::writeFile(dir / "file", "x");
  core::ProgramData data;
  // Must be true before the page is built, otherwise the folder field starts disabled and ignores
  // typing.
  data.settings.reportsSave = true;
  ScriptedDialogs dialogs;
  ReportSettingsPage page(data, dialogs);
  QLineEdit* edit = page.reportFolderField()->lineEdit();

  // The path is two levels deep, so it only becomes a directory if missing parents are made too.
  const QString good = QString::fromStdString(dir / "reports/2024");
  typeInto(edit, good);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_TRUE(QFileInfo(good).isDir());
  EXPECT_EQ(data.settings.reportsSaveDir, good);
  // A successful creation must show nothing.
  EXPECT_TRUE(dialogs.calls.empty());

  const QString bad = QString::fromStdString(dir / "file/reports");
  // Cleared because typeInto appends to the text already there.
  edit->clear();
  typeInto(edit, bad);
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].icon, core::DialogIcon::Error);
  // The message is a fixed first line, a newline, then the path exactly as typed.
  EXPECT_EQ(dialogs.calls[0].text, "Could not create reports-directory\n" + bad);
}

// The disk page applies the same create-on-Return rule to the default target, with its own first
// line in the message.
TEST(SettingsPages, DefaultTargetIsCreatedWhenLeftWithItsOwnMessage) {
  test::TempDir dir;
  test::writeFile(dir / "file", "x");
  core::ProgramData data;
  ScriptedDialogs dialogs;
  DiskSettingsPage page(data, dialogs);
  QLineEdit* edit = page.defaultTargetField()->lineEdit();
  typeInto(edit, QString::fromStdString(dir / "file/target"));
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].text,
            "Could not create default backupdir\n" + QString::fromStdString(dir / "file/target"));
}

// Access choice 2 shows the proxy group; choice 0 hides the FTP server group and the mail group;
// choice 1 shows the server groups without the proxy.
TEST(SettingsPages, InternetChoiceShowsTheProxyFieldsAndTheServerAndMailGroups) {
  core::ProgramData data;
  ScriptedDialogs dialogs;
  Pages pages(data, dialogs);
  // Pages does not connect pages to each other, so the test wires accessChanged to the FTP and
  // report pages by hand.
  QObject::connect(pages.internet, &InternetSettingsPage::accessChanged, pages.ftp,
                   &FtpSettingsPage::setInternetAccess);
  QObject::connect(pages.internet, &InternetSettingsPage::accessChanged, pages.reports,
                   &ReportSettingsPage::setInternetAccess);
  QSignalSpy access(pages.internet, &InternetSettingsPage::accessChanged);
  struct Case {
    int choice;
    bool proxy;
    bool servers;
  };
  // The order 2, 0, 1 makes every click a real change from the previous state, so each click must
  // emit.
  for (const Case c : {Case{2, true, true}, Case{0, false, false}, Case{1, false, true}}) {
    SCOPED_TRACE(c.choice);
    pages.internet->accessButton(c.choice)->click();
    // takeLast removes the emission it reads. If each click emits exactly once, the spy is empty
    // again before the load step; an extra emission would make the isEmpty check below fail.
    EXPECT_EQ(access.takeLast().at(0).toInt(), c.choice);
    EXPECT_EQ(pages.internet->proxyGroup()->isHidden(), !c.proxy);
    EXPECT_EQ(pages.ftp->serverGroup()->isHidden(), !c.servers);
    EXPECT_EQ(pages.reports->mailGroup()->isHidden(), !c.servers);
  }

  // Loading a stored choice applies it on every page without a signal.
  data.settings.internetAccess = 0;
  for (SettingsSubPage* page : pages.all()) page->load();
  EXPECT_TRUE(access.isEmpty());
  EXPECT_TRUE(pages.internet->accessButton(0)->isChecked());
  EXPECT_TRUE(pages.ftp->serverGroup()->isHidden());
  EXPECT_TRUE(pages.reports->mailGroup()->isHidden());
  EXPECT_TRUE(pages.internet->proxyGroup()->isHidden());
  // Reloading only the internet page is enough to show its own proxy group again.
  data.settings.internetAccess = 2;
  pages.internet->load();
  EXPECT_FALSE(pages.internet->proxyGroup()->isHidden());
}

// Every caption and tooltip that applyTexts sets must come from its numbered text. The expected
// values read as "T" plus that number.
TEST(SettingsPages, ApplyTextsRelabelsFromTheTextNumbers) {
  test::TempDir dir;
  // Builds a language file with one section and "n=Tn" lines for every number up to kHighestText,
  // using CRLF endings. Number 342 is left out on purpose.
  std::string file = "[Nederlands]\r\n";
  for (int n = 0; n <= text::TextTable::kHighestText; ++n) {
    if (n != 342) file += std::to_string(n) + "=T" + std::to_string(n) + "\r\n";
  }
  test::writeFile(dir / "texts.lan", file);
  text::TextTable texts;
  // The table must load before any page can be relabelled; an empty third argument is passed.
  ASSERT_TRUE(texts.LoadTexts(QString::fromStdString(dir / "texts.lan"), text::TextTable::kHighestText, {}));

  core::ProgramData data;
  ScriptedDialogs dialogs;
  Pages pages(data, dialogs);
  struct Label {
    const char* control;
    std::function<QString()> read;
    QString design;
    QString translated;
  };
  // Each row holds the caption before relabelling and the one expected after. An empty design
  // caption means the control had no tooltip. The shutdown hint joins two texts with "\n\r". The
  // last row checks what the table yields for the absent number 342.
  const Label labels[] = {
      {"disk tab", [&] { return pages.disk->windowTitle(); }, "Disk backup", "T229"},
      {"default target hint", [&] { return pages.disk->defaultTargetField()->lineEdit()->toolTip(); }, "", "T181"},
      {"run before", [&] { return pages.disk->findChild<QLabel*>("runBeforeLabel")->text(); },
       "Run before FULL backup:", "T330"},
      {"disk minimum trailer", [&] { return pages.disk->findChild<QLabel*>("diskMinKeepBackupsLabel")->text(); },
       "backup(s) ", "T48"},
      {"disk age hint", [&] { return pages.disk->retentionGroup()->removeAfterSpin()->toolTip(); }, "", "T178"},
      {"ftp group", [&] { return pages.ftp->serverGroup()->title(); }, "FTP-settings", "T236"},
      {"ftp down arrow hint", [&] { return pages.ftp->downButton()->toolTip(); }, "", "T324"},
      {"ftp test", [&] { return pages.ftp->testConnectionButton()->text(); }, "Test connection", "T246"},
      {"proxy choice", [&] { return pages.internet->accessButton(2)->text(); }, "Via Proxyserver", "T250"},
      {"proxy group", [&] { return pages.internet->proxyGroup()->title(); }, "Proxy for http update:", "T251"},
      {"language hint", [&] { return pages.misc->languageBox()->toolTip(); }, "", "T180"},
      {"shutdown hint", [&] { return pages.misc->shutdownDelaySpin()->toolTip(); }, "", "T381\n\rT382"},
      {"save reports", [&] { return pages.reports->saveReportsCheck()->text(); }, "Save reports to:", "T274"},
      {"report age", [&] { return pages.reports->removeDaysLabel()->text(); }, "Remove reports older then", "T332"},
      {"test mail hint", [&] { return pages.reports->testMailButton()->toolTip(); }, "", "T188"},
      {"date suffix", [&] { return pages.reports->findChild<QLabel*>("subjectDateTimeLabel")->text(); }, "+ Date/time",
       "T53"},
      {"ignore insert", [&] { return pages.ignore->insertButton()->text(); }, "Insert", "T289"},
      {"immediate target hint", [&] { return pages.immediate->targetField()->lineEdit()->toolTip(); }, "", "T325"},
      {"immediate retention hint", [&] { return pages.immediate->removeSpin()->toolTip(); }, "", "T327"},
      {"add line", [&] { return pages.scheduler->addLineButton()->text(); }, "Add line", "T315"},
      {"install", [&] { return pages.agent->installButton()->text(); }, "Install Arkwell BackupService", "T339"},
      {"service settings (text missing)",
       [&] { return pages.agent->findChild<QGroupBox*>("agentSettingsGroup")->title(); },
       "Service settings:", "// missing text 342 //"},
  };
  // The design captions are checked first, which proves applyTexts actually changed each one.
  for (const Label& l : labels) EXPECT_EQ(l.read(), l.design) << "design caption of " << l.control;
  for (SettingsSubPage* page : pages.all()) page->applyTexts(texts);
  for (const Label& l : labels) EXPECT_EQ(l.read(), l.translated) << l.control;
}

// The recipients edit stores one trimmed address per non-blank line. The list survives
// saveSettings and loadSettings, then shows as newline-joined text on a new page.
TEST(SettingsPages, RecipientsRoundTripThroughTheSettingsFile) {
  test::TempDir dir;
  core::ProgramData data;
  ScriptedDialogs dialogs;
  ReportSettingsPage page(data, dialogs);
  QSignalSpy changed(&page, &SettingsSubPage::changed);

  // Contains an empty line, a whitespace-only line, a CRLF ending and a trailing newline. All of
  // these must reduce to exactly three addresses.
  page.recipientsEdit()->setPlainText("ann@lan\n\n   \nbob@lan\r\ncarl@lan\n");
  EXPECT_EQ(data.settings.recipients, QStringList({"ann@lan", "bob@lan", "carl@lan"}));
  EXPECT_GE(changed.count(), 1);

  const QString path = QString::fromStdString(dir / "settings.cfg");
  core::saveSettings(path, data.settings);
  core::ProgramData reread;
  // The third argument is a reports folder path inside the temp directory.
  ASSERT_TRUE(core::loadSettings(path, reread.settings, QString::fromStdString(dir / "Reports")));
  ReportSettingsPage again(reread, dialogs);
  // Re-displayed with plain "\n" separators and no trailing newline, whatever line endings were
  // typed originally.
  EXPECT_EQ(again.recipientsEdit()->toPlainText(), "ann@lan\nbob@lan\ncarl@lan");
}

// Browsing for a command proposes the current program: its folder becomes the initial folder and
// its base name the file name. Only a chosen file overwrites the setting.
TEST(SettingsPages, CommandBrowseStartsAtAnExistingProgramAndStoresTheChoice) {
  test::TempDir dir;
  test::writeFile(dir / "bin/pre.sh", "#!/bin/sh\n");
  core::ProgramData data;
  data.settings.runBefore = QString::fromStdString(dir / "bin/pre.sh");
  // Padded with blanks and naming no existing file, to check that trimming happens and that the
  // initial folder is left empty.
  data.settings.runAfter = "  not-there.sh ";
  ScriptedDialogs dialogs;
  DiskSettingsPage page(data, dialogs);
  QSignalSpy changed(&page, &SettingsSubPage::changed);

  // Queued before the click, since the page asks the dialog service synchronously.
  dialogs.fileAnswers.push_back(QStringLiteral("/opt/tools/new-pre.sh"));
  page.findChild<QToolButton*>("runBeforeBrowseButton")->click();
  ASSERT_EQ(dialogs.calls.size(), 1u);
  const auto& open = dialogs.calls[0];
  EXPECT_EQ(open.kind, ScriptedDialogs::Kind::ChooseFile);
  EXPECT_TRUE(open.open);
  // The dialog opens an existing file, with this title.
  EXPECT_EQ(open.title, "Select file");
  EXPECT_EQ(open.initialFolder, QString::fromStdString(dir / "bin"));
  EXPECT_EQ(open.text, "pre.sh");
  EXPECT_EQ(page.runBeforeEdit()->text(), "/opt/tools/new-pre.sh");
  EXPECT_EQ(data.settings.runBefore, "/opt/tools/new-pre.sh");
  EXPECT_EQ(changed.count(), 1);

  // No answer is queued, so the scripted service cancels. Neither the setting nor changed() may
  // move.
  page.findChild<QToolButton*>("runAfterBrowseButton")->click();  // cancelled
  ASSERT_EQ(dialogs.calls.size(), 2u);
  EXPECT_EQ(dialogs.calls[1].text, "not-there.sh");
  // No folder is proposed because the named program does not exist.
  EXPECT_TRUE(dialogs.calls[1].initialFolder.isEmpty());
  EXPECT_EQ(data.settings.runAfter, "  not-there.sh ");
  EXPECT_EQ(changed.count(), 1);
}

// Buttons whose action lives outside the page must only emit their own request signal. They must
// open no dialog and must not mark the settings changed.
TEST(SettingsPages, ButtonsWithoutBehaviourHereRaiseTheirSignals) {
  core::ProgramData data;
  ScriptedDialogs dialogs;
  Pages pages(data, dialogs);
  struct Case {
    const char* name;
    QAbstractButton* button;
    // Held by pointer because QSignalSpy cannot be copied. That also makes Case move-only, which
    // is why the loop below takes a non-const reference.
    std::unique_ptr<QSignalSpy> spy;
  };
  Case cases[] = {
      {"test run before", pages.disk->runBeforeTestButton(),
       std::make_unique<QSignalSpy>(pages.disk, &DiskSettingsPage::testRunBeforeRequested)},
      {"test run after", pages.disk->runAfterTestButton(),
       std::make_unique<QSignalSpy>(pages.disk, &DiskSettingsPage::testRunAfterRequested)},
      {"test mail", pages.reports->testMailButton(),
       std::make_unique<QSignalSpy>(pages.reports, &ReportSettingsPage::sendTestMailRequested)},
      {"add line", pages.scheduler->addLineButton(),
       std::make_unique<QSignalSpy>(pages.scheduler, &SchedulerSettingsPage::addLineRequested)},
      {"delete line", pages.scheduler->deleteLineButton(),
       std::make_unique<QSignalSpy>(pages.scheduler, &SchedulerSettingsPage::deleteLineRequested)},
      {"install", pages.agent->installButton(),
       std::make_unique<QSignalSpy>(pages.agent, &AgentSettingsPage::installRequested)},
      {"uninstall", pages.agent->uninstallButton(),
       std::make_unique<QSignalSpy>(pages.agent, &AgentSettingsPage::uninstallRequested)},
      {"start/stop", pages.agent->startStopButton(),
       std::make_unique<QSignalSpy>(pages.agent, &AgentSettingsPage::startStopRequested)},
  };
  // Built after the table, so only the clicks are counted.
  ChangedSpies changed(pages);
  for (Case& c : cases) {
    c.button->click();
    // After each click, exactly the clicked button's spy must hold one signal and every other spy
    // none. This catches a button wired to another request.
    for (const Case& other : cases)
      EXPECT_EQ(other.spy->count(), &other == &c ? 1 : 0) << c.name << " vs " << other.name;
    // Reset so this spy counts zero while the later buttons are checked.
    c.spy->clear();
  }
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(dialogs.calls.empty());
}

// The account and password edits are enabled only while the system account is unchecked. Their
// group stays hidden either way.
TEST(SettingsPages, AccountFieldsAreEnabledOnlyWithoutTheSystemAccount) {
  core::ProgramData data;
  ScriptedDialogs dialogs;
  AgentSettingsPage page(data, dialogs);
  auto accountEnabled = [&] { return page.accountEdit()->isEnabled() && page.accountPasswordEdit()->isEnabled(); };
  auto accountDisabled = [&] { return !page.accountEdit()->isEnabled() && !page.accountPasswordEdit()->isEnabled(); };
  // Disabled at first because systemAccount defaults to true.
  EXPECT_TRUE(accountDisabled());
  page.systemAccountCheck()->click();
  EXPECT_TRUE(accountEnabled());
  page.systemAccountCheck()->click();
  EXPECT_TRUE(accountDisabled());
  EXPECT_TRUE(page.accountGroup()->isHidden()) << "the account group is kept out of sight";
}

// Choosing a language stores it, emits languageChosen() with the name and marks the page changed.
// Filling the list emits nothing.
TEST(SettingsPages, PickingALanguageStoresItAndAsksForTheTexts) {
  core::ProgramData data;
  ScriptedDialogs dialogs;
  MiscSettingsPage page(data, dialogs);
  QSignalSpy changed(&page, &SettingsSubPage::changed);
  QSignalSpy chosen(&page, &MiscSettingsPage::languageChosen);
  // Called after the spies exist, so the zero count below proves setLanguages is silent.
  page.setLanguages({"English", "Nederlands", "Deutsch"}, "Nederlands");
  EXPECT_FALSE(page.languageBox()->isEditable());
  EXPECT_EQ(page.languageBox()->currentText(), "Nederlands");
  EXPECT_EQ(chosen.count(), 0);

  page.languageBox()->setFocus();
  // Down on a non-editable combo moves to the next item in the given order. From "Nederlands" that
  // is "Deutsch", which shows the box keeps the order it was given rather than sorting it.
  QTest::keyClick(page.languageBox(), Qt::Key_Down);
  EXPECT_EQ(page.languageBox()->currentText(), "Deutsch");
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toString(), "Deutsch");
  EXPECT_EQ(data.settings.language, "Deutsch");
  EXPECT_EQ(changed.count(), 1);

  // Disabling the language group also disables the box inside it.
  page.setLanguageBoxEnabled(false);
  EXPECT_FALSE(page.languageGroup()->isEnabled());
  EXPECT_FALSE(page.languageBox()->isEnabled());
}

// Parts that Qt builds inside its own widgets (the line edit of a spin box,
// the popup of a combo box, the scroll bars of a list) are not ours to name.
bool builtByQt(const QWidget* widget, const QWidget* page) {
  // Walks up from the widget's parent and stops at the page, so the page's own ancestors are never
  // looked at. For example, the line edit inside a QSpinBox has the spin box as parent and is
  // skipped. A QListWidget itself is still checked, but its scroll bars sit below a scroll area
  // and are skipped.
  for (const QWidget* parent = widget->parentWidget(); parent && parent != page; parent = parent->parentWidget()) {
    if (qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent) ||
        parent->inherits("QAbstractScrollArea")) {
      return true;
    }
  }
  return false;
}

// The window and the tests find the controls by name, so every control has
// one and no two sub-pages share one.
TEST(SettingsPages, EveryControlHasItsOwnName) {
  core::ProgramData data;
  ScriptedDialogs dialogs;
  Pages pages(data, dialogs);
  QSet<QString> names;
  for (SettingsSubPage* page : pages.all()) {
    // A page needs a name too; failure messages in this test and the layout test use it.
    EXPECT_FALSE(page->objectName().isEmpty());
    for (QWidget* w : page->findChildren<QWidget*>()) {
      // These are the widget kinds that count as named controls. Plain container widgets and
      // layouts' helper widgets are not checked.
      const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                           qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QAbstractItemView*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                           qobject_cast<QGroupBox*>(w) || qobject_cast<QLabel*>(w);
      if (!control || builtByQt(w, page)) continue;
      // The class name, the page and, for a label, its text are printed so the unnamed widget can
      // be found.
      EXPECT_FALSE(w->objectName().isEmpty())
          << w->metaObject()->className() << " on " << page->objectName().toStdString() << ": "
          << (qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text().toStdString() : "");
      // An unnamed control has already failed above, so it is not also reported as a shared name.
      if (w->objectName().isEmpty()) continue;
      // The set spans all pages, so a name reused on a different sub-page also fails.
      EXPECT_FALSE(names.contains(w->objectName())) << "shared name " << w->objectName().toStdString();
      names.insert(w->objectName());
    }
  }
  // Spot check that a control's name matches the one the window looks for.
  EXPECT_NE(pages.disk->findChild<QLineEdit*>("defaultTargetEdit"), nullptr);
}

// The settings page shows a sub-page in about 1000 by 480 pixels of a 1024 by
// 700 window: everything must fit there without squeezing or overlapping.
TEST(SettingsPages, EveryPageFitsTheWindowWithoutOverlaps) {
  // Each page must fit a 1000 by 480 area, both by its minimum size hint and once laid out. Within
  // the page, every group box and folder field, each visible direct child must lie inside its
  // container. No two such children may overlap, and labels and buttons must be at least their
  // minimum hint width.
  core::ProgramData data;
  data.settings.internetAccess = 2;  // every optional group shown
  // Enables the report folder and age controls, so the page is laid out in its save-reports state.
  data.settings.reportsSave = true;
  ScriptedDialogs dialogs;
  Pages pages(data, dialogs);
  const QSize room(1000, 480);
  for (SettingsSubPage* page : pages.all()) {
    SCOPED_TRACE(page->objectName().toStdString());
    // Reparenting to null makes the page a top-level window that can be shown and sized alone. It
    // also removes host's ownership, which is why every page is deleted by hand at the end.
    page->setParent(nullptr);
    const QSize minimum = page->minimumSizeHint();
    EXPECT_LE(minimum.width(), room.width());
    EXPECT_LE(minimum.height(), room.height());
    page->resize(room);
    page->show();
    // Waiting for exposure and then processing events lets the layouts run, so the geometries read
    // below are final.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    QCoreApplication::processEvents();
    // The page itself is appended so its direct children are checked too; other widgets are
    // filtered out just below.
    QList<QWidget*> containers = page->findChildren<QWidget*>();
    containers << page;
    for (QWidget* container : containers) {
      if (container != page && !qobject_cast<QGroupBox*>(container) && !qobject_cast<FolderField*>(container)) continue;
      QList<QWidget*> children;
      for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Visibility relative to the page excludes hidden children, such as a hidden proxy group,
        // from the fit and overlap checks.
        if (child->isVisibleTo(page)) children << child;
      }
      for (int i = 0; i < children.size(); ++i) {
        const QWidget* a = children[i];
        const std::string aName = a->objectName().toStdString();
        // The child's geometry is in the container's coordinates, so it must lie within the
        // container's own rect.
        EXPECT_TRUE(container->rect().contains(a->geometry())) << aName << " sticks out";
        if (qobject_cast<const QLabel*>(a) || qobject_cast<const QAbstractButton*>(a)) {
          EXPECT_GE(a->width(), a->minimumSizeHint().width()) << aName << " is cut";
        }
        // Each pair is checked once: 4 visible children give 6 comparisons.
        for (int j = i + 1; j < children.size(); ++j) {
          EXPECT_FALSE(a->geometry().intersects(children[j]->geometry()))
              << aName << " overlaps " << children[j]->objectName().toStdString();
        }
      }
    }
    // Hidden before the next page is shown, so only one top-level page is visible at a time.
    page->hide();
  }
  // These pages no longer belong to host, so they are deleted here. The Pages pointers dangle
  // afterwards, and nothing reads them again.
  for (SettingsSubPage* page : pages.all()) delete page;
}

}  // namespace
}  // namespace arkwell::gui
