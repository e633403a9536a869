#pragma once
// What a run shows in the window (detail values, the two bars, the status
// bar panes), collected as the run reports it and put on the widgets at a
// steady rate, and the run's letting events through at that same rate. A
// run raises events per file and per block; repainting and handling events
// for each of them made a run in the window many times slower than the same
// work on the command line.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <optional>

#include "core/RunHost.h"

class QLabel;

namespace arkwell::gui {

class DetailsPanel;
class ProgressPanel;

class RunDisplay : public QObject {
  Q_OBJECT
 public:
  static constexpr int kRefreshMs = 50;
  static constexpr int kStatusPanes = 4;

  RunDisplay(DetailsPanel& details, ProgressPanel& progress, const std::array<QLabel*, kStatusPanes>& panes,
             QObject* parent = nullptr);

  // Kept until the next refresh; the last value of each field wins. Outside
  // a run the refresh follows within kRefreshMs by itself.
  void setDetail(core::DetailField field, const QString& value);
  void setProgress(int overallPercent, int detailPercent);
  void setStatusPane(int pane, const QString& text);

  // From inside a run: refreshes and lets pending events run, but only when
  // kRefreshMs have passed since it last did (Abort is heard that soon).
  void pump();
  // Puts what was collected on the widgets now.
  void refresh();

 private:
  void changed();

  DetailsPanel& details_;
  ProgressPanel& progress_;
  std::array<QLabel*, kStatusPanes> panes_;
  std::array<std::optional<QString>, core::kDetailFieldCount> pendingDetails_{};
  std::array<std::optional<QString>, kStatusPanes> pendingPanes_{};
  int pendingOverall_ = -1;
  int pendingDetail_ = -1;
  bool pending_ = false;
  QTimer refreshTimer_;
  QElapsedTimer sincePump_;
};

}  // namespace arkwell::gui
