/*
 * Collects what a run reports and puts it on the window at a limited rate. Setters store the
 * latest value per detail field, status pane and bar in pending slots and arm a single-shot timer;
 * refresh copies whatever is pending onto the widgets and empties the slots. Inside a run the
 * event loop does not turn, so pump calls refresh itself and then processEvents, both at most once
 * per kRefreshMs.
 */
#include "gui/RunDisplay.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "gui/DetailsPanel.h"

namespace arkwell::gui {

RunDisplay::RunDisplay(DetailsPanel& details, ProgressPanel& progress, const std::array<QLabel*, kStatusPanes>& panes,
                       QObject* parent)
    : QObject(parent), details_(details), progress_(progress), panes_(panes) {
  refreshTimer_.setSingleShot(true);
  refreshTimer_.setInterval(kRefreshMs);
  connect(&refreshTimer_, &QTimer::timeout, this, &RunDisplay::refresh);
}

void RunDisplay::changed() {
  pending_ = true;
  // The timer is not restarted while running, so a steady stream of changes still shows 50 ms
  // after the first one.
  if (!refreshTimer_.isActive()) refreshTimer_.start();
}

void RunDisplay::setDetail(core::DetailField field, const QString& value) {
  pendingDetails_[static_cast<int>(field)] = value;
  changed();
}

void RunDisplay::setProgress(int overallPercent, int detailPercent) {
  // A negative percent leaves that bar as it is; 130 is shown as 100.
  if (overallPercent >= 0) pendingOverall_ = std::min(overallPercent, 100);
  if (detailPercent >= 0) pendingDetail_ = std::min(detailPercent, 100);
  changed();
}

void RunDisplay::setStatusPane(int pane, const QString& text) {
  if (pane < 0 || pane >= kStatusPanes) return;
  pendingPanes_[pane] = text;
  changed();
}

void RunDisplay::pump() {
  if (sincePump_.isValid() && !sincePump_.hasExpired(kRefreshMs)) return;
  refresh();
  // Before the events run: a run started by one of them pumps at its own pace.
  sincePump_.start();
  QCoreApplication::processEvents();
}

void RunDisplay::refresh() {
  // Stopped first: the values go on now, so the armed timer has nothing left to do.
  refreshTimer_.stop();
  if (!pending_) return;
  pending_ = false;
  for (int field = 0; field < core::kDetailFieldCount; ++field) {
    std::optional<QString>& value = pendingDetails_[field];
    if (!value) continue;
    // The Result field lives on the progress panel; every other field goes to the details panel.
    if (static_cast<core::DetailField>(field) == core::DetailField::Result) {
      progress_.setResult(*value);
    } else {
      details_.setValue(static_cast<core::DetailField>(field), *value);
    }
    value.reset();
  }
  for (int pane = 0; pane < kStatusPanes; ++pane) {
    if (!pendingPanes_[pane]) continue;
    panes_[pane]->setText(*pendingPanes_[pane]);
    pendingPanes_[pane].reset();
  }
  if (pendingOverall_ >= 0) progress_.overallProgress()->setValue(pendingOverall_);
  if (pendingDetail_ >= 0) details_.jobProgress()->setValue(pendingDetail_);
  // -1 means no new bar value until a setter gives one.
  pendingOverall_ = pendingDetail_ = -1;
}

}  // namespace arkwell::gui
