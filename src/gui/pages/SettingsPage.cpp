/*
 * Puts the nine settings sub-pages into a tab widget in the order of the SubPage enum. Each
 * sub-page's changed signal is passed on as this page's own, and the internet sub-page's
 * accessChanged is linked to the FTP and report sub-pages. Every tab switch goes through the
 * optional guard: shown_ records the last accepted tab, and a refused switch is turned back
 * without a second signal. applyTexts and load are passed to every sub-page through pages_.
 */
#include "gui/pages/SettingsPage.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "gui/settings/AgentSettingsPage.h"
#include "gui/settings/DiskSettingsPage.h"
#include "gui/settings/FtpSettingsPage.h"
#include "gui/settings/IgnoreListSettingsPage.h"
#include "gui/settings/ImmediateSettingsPage.h"
#include "gui/settings/InternetSettingsPage.h"
#include "gui/settings/MiscSettingsPage.h"
#include "gui/settings/ReportSettingsPage.h"
#include "gui/settings/SchedulerSettingsPage.h"

namespace arkwell::gui {

namespace {

// Tab caption of each sub-page: design caption and text number (-1: none).
struct SubPageCaption {
  const char* design;
  int text;
};
// The table is indexed by SubPage, so its order must match the enum and pages_. The NT-Service
// entry has -1 and always keeps its design caption.
constexpr SubPageCaption kCaptions[SettingsPage::kSubPageCount] = {
    {"NT-Service", -1}, {"Disk backup", 229}, {"FTP backup", 230},       {"Internet", 231},  {"Misc.", 232},
    {"Reports", 235},   {"Ignore", 286},      {"Immediate backup", 317}, {"Scheduler", 306},
};

}  // namespace

SettingsPage::SettingsPage(core::ProgramData& data, core::DialogService& dialogs, QWidget* parent) : Page(parent) {
  setObjectName(QStringLiteral("settingsPage"));
  title_ = new QLabel(this);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("settingsTabs"));
  agent_ = new AgentSettingsPage(data, dialogs, this);
  disk_ = new DiskSettingsPage(data, dialogs, this);
  ftp_ = new FtpSettingsPage(data, dialogs, this);
  internet_ = new InternetSettingsPage(data, dialogs, this);
  misc_ = new MiscSettingsPage(data, dialogs, this);
  reports_ = new ReportSettingsPage(data, dialogs, this);
  ignore_ = new IgnoreListSettingsPage(data, dialogs, this);
  immediate_ = new ImmediateSettingsPage(data, dialogs, this);
  scheduler_ = new SchedulerSettingsPage(data, dialogs, this);
  // Tab indices, kCaptions indices and the values from currentSubPage are all read as SubPage
  // values, so this order must stay the enum's order.
  pages_ = {agent_, disk_, ftp_, internet_, misc_, reports_, ignore_, immediate_, scheduler_};
  for (int i = 0; i < kSubPageCount; ++i) {
    tabs_->addTab(pages_[i], QString::fromLatin1(kCaptions[i].design));
    // Connecting a signal to a signal re-emits the sub-page's changed as this page's changed.
    connect(pages_[i], &SettingsSubPage::changed, this, &SettingsPage::changed);
  }
  // The internet choice hides what needs the internet on other sub-pages.
  connect(internet_, &InternetSettingsPage::accessChanged, ftp_, &FtpSettingsPage::setInternetAccess);
  connect(internet_, &InternetSettingsPage::accessChanged, reports_, &ReportSettingsPage::setInternetAccess);
  // QTabWidget reports currentChanged after the switch, so a refusal has to set the old index
  // back. For example, with shown_ at 1 and a click on tab 4, if guard(1, 4) returns false, tab 1
  // comes back, shown_ stays 1 and subPageChanged is not emitted.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int to) {
    if (to == shown_) return;
    if (guard_ && !guard_(shown_, to)) {
      // The blocker stops the restoring setCurrentIndex from raising currentChanged again and
      // re-entering this handler.
      const QSignalBlocker block(tabs_);
      tabs_->setCurrentIndex(shown_);
      return;
    }
    shown_ = to;
    emit subPageChanged(to);
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title_);
  layout->addWidget(tabs_, 1);
}

void SettingsPage::applyTexts(const text::TextTable& texts) {
  title_->setText(texts[11]);
  for (int i = 0; i < kSubPageCount; ++i) {
    // Entries with -1 are skipped, so the tab keeps its design caption, but the sub-page still
    // gets the texts.
    if (kCaptions[i].text >= 0) tabs_->setTabText(i, texts[kCaptions[i].text]);
    pages_[i]->applyTexts(texts);
  }
}

void SettingsPage::load() {
  for (SettingsSubPage* page : pages_) page->load();
}

int SettingsPage::currentSubPage() const {
  return shown_;
}

bool SettingsPage::setCurrentSubPage(int index) {
  // The switch goes through currentChanged and so through the guard. The result is true only if
  // shown_ ends at index, which also holds when index was already current.
  tabs_->setCurrentIndex(index);
  return shown_ == index;
}

void SettingsPage::setSubPageVisible(int index, bool visible) {
  // Hiding the current tab moves the selection to the first visible tab in enum order. That move
  // also goes through currentChanged, so shown_ and subPageChanged follow it. If no tab is
  // visible, nothing moves.
  tabs_->setTabVisible(index, visible);
  // A hidden tab must not stay the one shown.
  if (!visible && tabs_->currentIndex() == index) {
    for (int i = 0; i < kSubPageCount; ++i) {
      if (tabs_->isTabVisible(i)) {
        tabs_->setCurrentIndex(i);
        break;
      }
    }
  }
}

bool SettingsPage::isSubPageVisible(int index) const {
  return tabs_->isTabVisible(index);
}

}  // namespace arkwell::gui
