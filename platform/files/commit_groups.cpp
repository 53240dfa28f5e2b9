/*
 * Keeps two process-wide registries behind the functions below. The Committer holds the owners
 * with open groups: the first Add starts a detached thread that wakes every quarter of
 * kCommitInterval, or waits unbounded while none are held, and asks each owner to end a due group,
 * forgetting those left with none. Peers maps each file identity to its instances, so that
 * EndPeerGroups can reach a busy owner's idle peers.
 */
#include "platform/files/commit_groups.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace files {
namespace {

class Committer {
 public:
  // Never destroyed: instances may close their groups during static destruction.
  static Committer& Get() {
    static Committer* committer = new Committer;
    return *committer;
  }

  void Add(CommitGroupOwner* owner) {
    std::lock_guard lock(mutex_);
    owners_.insert(owner);
    if (!started_) {
      started_ = true;
      // Started lazily on the first Add; started_, read under the mutex, keeps it to one thread
      // for the process's life.
      std::thread([this] { Run(); }).detach();
    }
    // Wakes the thread from its unbounded wait when owners_ was empty.
    wake_.notify_one();
  }

  void Remove(CommitGroupOwner* owner) {
    std::lock_guard lock(mutex_);
    owners_.erase(owner);
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (owners_.empty()) {
        wake_.wait(lock);
      } else {
        // With the 100 ms interval this polls every 25 ms, so a due group ends at most about 25 ms
        // late.
        wake_.wait_for(lock, kCommitInterval / 4);
      }
      for (auto it = owners_.begin(); it != owners_.end();) {
        // Called with mutex_ held, so an owner calling Add or Remove from here would block on it.
        it = (*it)->EndGroupIfIdle(true) ? owners_.erase(it) : std::next(it);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::set<CommitGroupOwner*> owners_;
  bool started_ = false;
};

class Peers {
 public:
  static Peers& Get() {
    // Never destroyed, for the same reason as the Committer.
    static Peers* peers = new Peers;
    return *peers;
  }

  std::mutex mutex;
  std::map<runtime::FileIdentity, std::set<CommitGroupOwner*>> by_file;
};

}  // namespace

void JoinPeers(const runtime::FileIdentity& file, CommitGroupOwner* owner) {
  Peers& peers = Peers::Get();
  std::lock_guard lock(peers.mutex);
  peers.by_file[file].insert(owner);
}

void LeavePeers(const runtime::FileIdentity& file, CommitGroupOwner* owner) {
  Peers& peers = Peers::Get();
  std::lock_guard lock(peers.mutex);
  auto it = peers.by_file.find(file);
  if (it == peers.by_file.end()) return;
  it->second.erase(owner);
  // Keeps by_file holding only files with live instances.
  if (it->second.empty()) peers.by_file.erase(it);
}

void EndPeerGroups(const runtime::FileIdentity& file, CommitGroupOwner* owner) {
  Peers& peers = Peers::Get();
  std::lock_guard lock(peers.mutex);
  auto it = peers.by_file.find(file);
  // A lone instance has no peers.
  if (it == peers.by_file.end() || it->second.size() < 2) return;
  for (CommitGroupOwner* peer : it->second) {
    if (peer != owner) peer->EndGroupIfIdle(false);
  }
}

void RegisterOpenGroup(CommitGroupOwner* owner) { Committer::Get().Add(owner); }
void UnregisterOpenGroup(CommitGroupOwner* owner) { Committer::Get().Remove(owner); }

}  // namespace files
