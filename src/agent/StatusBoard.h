#pragma once
// The agent's current status record, shared between the run on the worker
// thread (which fills it through its host) and the status link (which
// copies it into every reply). All access is under one mutex.
#include <functional>
#include <mutex>

#include "agent/StatusRecord.h"

namespace arkwell::agent {

class StatusBoard {
 public:
  AgentStatusRecord snapshot() const {
    const std::lock_guard lock(mutex_);
    return record_;
  }
  void update(const std::function<void(AgentStatusRecord&)>& change) {
    const std::lock_guard lock(mutex_);
    change(record_);
  }

 private:
  mutable std::mutex mutex_;
  AgentStatusRecord record_;
};

}  // namespace arkwell::agent
